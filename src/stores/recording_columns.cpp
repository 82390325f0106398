#include "stores/recording_columns.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using recording_wire::Points;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One pass over the text. Every method answers false as soon as the text leaves the
// plain shape; the caller then hands the whole text to the general reader.
class ColumnsReader {
public:
    explicit ColumnsReader(std::string_view text) : text_(text) {}

    std::optional<RecordingColumns> read() {
        RecordingColumns columns;
        if (!fields(columns) || !sorted(columns.series)) return std::nullopt;
        skip_space();
        if (at_ != text_.size()) return std::nullopt;
        return columns;
    }

private:
    // The four fields, each once, in any order.
    bool fields(RecordingColumns& columns) {
        static constexpr std::array<std::string_view, 4> names{"lastTs", "refA", "refB", "buffers"};
        static constexpr std::array times{&RecordingColumns::last_ts, &RecordingColumns::ref_a,
                                          &RecordingColumns::ref_b};
        std::array<bool, names.size()> seen{};
        if (!take('{')) return false;
        do {
            std::string_view name;
            if (!key(name) || !take(':')) return false;
            const auto field = static_cast<std::size_t>(std::ranges::find(names, name) - names.begin());
            if (field == names.size() || seen[field]) return false;
            seen[field] = true;
            if (!(field < times.size() ? nullable_time(columns.*times[field]) : buffers(columns.series))) return false;
        } while (take(','));
        return std::ranges::all_of(seen, std::identity{}) && take('}');
    }

    // Each key's point list is found first and read on a thread of its own: a full
    // recording is several lists of megabytes each.
    bool buffers(std::vector<std::pair<std::string, Points>>& series) {
        if (!take('{')) return false;
        if (take('}')) return true;
        std::vector<ListText> lists;
        do {
            std::string_view name;
            if (!key(name) || !take(':')) return false;
            const ListText list = list_text();
            if (list.text.empty()) return false;
            series.emplace_back(std::string(name), Points{});
            lists.push_back(list);
        } while (take(','));
        return take('}') && read_lists(lists, series);
    }

    struct ListText {
        std::string_view text;
        std::size_t pairs = 0;  // as many as the list holds when it is one
    };

    // From a list's '[' to the ']' that closes it: the first ']' that follows the opening
    // '[' or a pair's ']' with nothing but white space between. Whether the text between
    // is a list of points, the list's own reading decides.
    ListText list_text() {
        skip_space();
        const std::size_t start = at_;
        if (at_ == text_.size() || text_[at_] != '[') return {};
        std::size_t pairs = 0;
        for (std::size_t bracket = at_;;) {
            at_ = bracket + 1;
            skip_space();
            if (at_ < text_.size() && text_[at_] == ']') break;
            const void* next = std::memchr(text_.data() + at_, ']', text_.size() - at_);
            if (next == nullptr) return {};
            bracket = static_cast<std::size_t>(static_cast<const char*>(next) - text_.data());
            ++pairs;
        }
        ++at_;
        return {text_.substr(start, at_ - start), pairs};
    }

    static bool read_lists(const std::vector<ListText>& lists, std::vector<std::pair<std::string, Points>>& series) {
        std::vector<char> read(lists.size(), 0);
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i = next++; i < lists.size(); i = next++)
                read[i] = static_cast<char>(ColumnsReader(lists[i].text).whole_list(series[i].second, lists[i].pairs));
        };
        const std::size_t helpers =
            std::min<std::size_t>(lists.size(), std::max(1u, std::thread::hardware_concurrency())) - 1;
        {
            std::vector<std::jthread> threads;
            for (std::size_t h = 0; h < helpers; ++h) threads.emplace_back(work);
            work();
        }
        return std::ranges::all_of(read, [](char done) { return done != 0; });
    }

    bool whole_list(Points& points, std::size_t pairs) {
        // A pair takes five characters at least; a text that is no list counts more brackets.
        const std::size_t room = std::min(pairs, text_.size() / 5);
        points.times.reserve(room);
        points.values.reserve(room);
        return point_list(points) && at_ == text_.size();
    }

    bool point_list(Points& points) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            std::int64_t time = 0;
            double value = 0;
            if (!take('[') || !integer(time) || !take(',') || !number(value) || !take(']')) return false;
            points.times.push_back(time);
            points.values.push_back(value);
        } while (take(','));
        return take(']');
    }

    bool nullable_time(std::optional<std::int64_t>& out) {
        skip_space();
        if (text_.substr(at_, 4) == "null") {
            at_ += 4;
            out.reset();
            return true;
        }
        std::int64_t time = 0;
        if (!integer(time)) return false;
        out = time;
        return true;
    }

    // A key without escapes or bytes beyond ASCII, whose text is then the key itself.
    bool key(std::string_view& out) {
        if (!take('"')) return false;
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++at_;
        }
        if (at_ == text_.size()) return false;
        out = text_.substr(start, at_ - start);
        ++at_;
        return true;
    }

    bool integer(std::int64_t& out) {
        bool integral = false;
        const std::string_view span = number_text(integral);
        // "-0" reads as a float in JSON, which no time is.
        if (span.empty() || !integral || span == "-0") return false;
        const auto [end, error] = std::from_chars(span.data(), span.data() + span.size(), out);
        return error == std::errc() && end == span.data() + span.size();
    }

    bool number(double& out) {
        bool integral = false;
        const std::string_view span = number_text(integral);
        if (span.empty()) return false;
        const auto [end, error] = std::from_chars(span.data(), span.data() + span.size(), out);
        return error == std::errc() && end == span.data() + span.size();
    }

    // The text of one number in JSON's grammar, or empty.
    std::string_view number_text(bool& integral) {
        skip_space();
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else if (!digits()) {
            return {};
        }
        integral = true;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            integral = false;
            if (!digits()) return {};
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            integral = false;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) return {};
        }
        return text_.substr(start, at_ - start);
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
        return at_ > start;
    }

    bool take(char expected) {
        skip_space();
        if (at_ == text_.size() || text_[at_] != expected) return false;
        ++at_;
        return true;
    }

    void skip_space() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return;
            ++at_;
        }
    }

    // In key order like the buffers' map; a key given twice is left to the general reader.
    static bool sorted(std::vector<std::pair<std::string, Points>>& series) {
        std::ranges::sort(series, {}, &std::pair<std::string, Points>::first);
        return std::ranges::adjacent_find(series, {}, &std::pair<std::string, Points>::first) == series.end();
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<RecordingColumns> read_columns_directly(std::string_view text) { return ColumnsReader(text).read(); }

RecordingColumns columns_of(const TraceData& data) {
    RecordingColumns columns{data.last_ts, data.ref_a, data.ref_b, {}};
    for (const auto& [key, pairs] : data.buffers) {
        Points points;
        points.times.reserve(pairs.size());
        points.values.reserve(pairs.size());
        for (const auto& [time, value] : pairs) {
            points.times.push_back(time);
            points.values.push_back(value);
        }
        columns.series.emplace_back(key, std::move(points));
    }
    return columns;
}

Result<std::optional<RecordingColumns>> load_columns(const TraceDataStore& store, const Uuid& trace_id) {
    Result<std::optional<std::string>> text = store.read_text(trace_id);
    if (!text) return std::move(text).error();
    if (!*text) return std::optional<RecordingColumns>();
    if (std::optional<RecordingColumns> columns = read_columns_directly(**text)) return columns;
    std::optional<TraceData> data = TraceDataStore::parse(trace_id, **text);
    if (!data) return std::optional<RecordingColumns>();
    return std::optional<RecordingColumns>(columns_of(*data));
}
