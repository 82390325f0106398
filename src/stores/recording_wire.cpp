/*
 * Encodes and decodes the binary form of a recording: a 32-bit head length, the head as JSON,
 * padding to an 8-byte boundary, then per series of the head, in its order, one f64 form word, the
 * times and the values. Form 0 means the times follow one by one; any other form counts runs of
 * three f64s, which encode picks only when they are smaller. decode checks every count against the
 * message's length and every time for a whole number within 2^53.
 */
#include "stores/recording_wire.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/large_buffer.h"

namespace recording_wire {
namespace {

static_assert(std::endian::native == std::endian::little, "the wire form is the host's little-endian layout");

constexpr std::size_t length_size = sizeof(std::uint32_t);

// Rounds up to a multiple of 8: a 37-byte head after the 4-byte length gives 41, padded to 48.
std::size_t padded(std::size_t size) { return (size + 7) / 8 * 8; }

AppError invalid(const std::string& cause) { return AppError::other("invalid recording data: " + cause); }

// Times are whole milliseconds; as f64 they are exact up to 2^53.
constexpr double time_limit = 9007199254740992.0;

bool to_time(double value, std::int64_t& out) {
    // The negated range test also rejects NaN; a fraction such as 1.5 fails the trunc test.
    if (!(value >= -time_limit && value <= time_limit) || std::trunc(value) != value) return false;
    out = static_cast<std::int64_t>(value);
    return true;
}

// Whether first + steps * step stays an exact millisecond; the estimate in f64 keeps the
// exact sum from overflowing.
bool within_limit(std::int64_t first, std::int64_t step, std::int64_t steps) {
    const double estimate = static_cast<double>(first) + static_cast<double>(steps) * static_cast<double>(step);
    // The estimate bounds steps * step before the exact product is formed, so the int64 sum below
    // cannot overflow; only then is the exact last time checked against the limit.
    if (!(std::abs(estimate) <= 2 * time_limit)) return false;
    const std::int64_t last = first + steps * step;
    return last >= -static_cast<std::int64_t>(time_limit) && last <= static_cast<std::int64_t>(time_limit);
}

// Evenly spaced times: first, first + step, ... (length of them).
struct Run {
    std::int64_t first = 0;
    std::int64_t step = 0;
    std::int64_t length = 0;
};
constexpr std::size_t run_fields = 3;

// The runs of the times, or none when they would not be smaller than the times themselves.
std::vector<Run> runs_of(const std::vector<std::int64_t>& times) {
    constexpr auto limit = static_cast<std::int64_t>(time_limit);
    // A time beyond 2^53 makes the times go as they are.
    if (std::ranges::any_of(times, [](std::int64_t time) { return time < -limit || time > limit; })) return {};
    std::vector<Run> runs;
    for (std::size_t i = 0; i < times.size();) {
        // The last time has no successor, so its run gets step 0.
        Run run{times[i], i + 1 < times.size() ? times[i + 1] - times[i] : 0, 1};
        // Such a step cannot travel exactly; the times then go as they are.
        if (run.step < -limit || run.step > limit) return {};
        // A run grows while the next time equals first + length * step: times 10, 20, 30, 35 give
        // {10, 10, 3} and then {35, 0, 1}.
        while (i + static_cast<std::size_t>(run.length) < times.size() &&
               times[i + static_cast<std::size_t>(run.length)] == run.first + run.length * run.step)
            ++run.length;
        i += static_cast<std::size_t>(run.length);
        runs.push_back(run);
        // Runs are given up once they take as many f64s as the raw times: the four times above
        // give two runs, six f64s, so they go raw, while a thousand evenly spaced times give one
        // run of three; no times at all also go raw.
        if (runs.size() * run_fields >= times.size()) return {};
    }
    return runs;
}

// Reads f64s from the message, refusing to run past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes, std::size_t offset) : bytes_(bytes), offset_(offset) {}

    bool take(std::size_t count, double* out) {
        // Dividing the room instead of multiplying count keeps a huge count from overflowing; the
        // first test keeps the subtraction from wrapping.
        if (offset_ > bytes_.size() || count > (bytes_.size() - offset_) / sizeof(double)) return false;
        // An empty series has no data pointers, which memcpy may not be given.
        if (count > 0) std::memcpy(out, bytes_.data() + offset_, count * sizeof(double));
        offset_ += count * sizeof(double);
        return true;
    }
    bool at_end() const { return offset_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t offset_;
};

bool read_times(Reader& reader, std::uint64_t count, std::vector<std::int64_t>& times) {
    double form = 0;
    if (!reader.take(1, &form)) return false;
    if (form == 0) {
        std::vector<double> raw(count);
        if (!reader.take(count, raw.data())) return false;
        times.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            if (!to_time(raw[i], times[i])) return false;
        return true;
    }
    std::int64_t run_count = 0;
    // Every run holds at least one time, so more runs than times cannot be valid.
    if (!to_time(form, run_count) || run_count < 1 || static_cast<std::uint64_t>(run_count) > count) return false;
    std::vector<double> fields(static_cast<std::size_t>(run_count) * run_fields);
    if (!reader.take(fields.size(), fields.data())) return false;
    times.reserve(count);
    for (std::size_t r = 0; r < fields.size(); r += run_fields) {
        Run run;
        // Each run must fit in the times still missing, and within_limit checks its last time,
        // first + (length - 1) * step.
        if (!to_time(fields[r], run.first) || !to_time(fields[r + 1], run.step) ||
            !to_time(fields[r + 2], run.length) || run.length < 1 ||
            static_cast<std::uint64_t>(run.length) > count - times.size() ||
            !within_limit(run.first, run.step, run.length - 1))
            return false;
        for (std::int64_t k = 0; k < run.length; ++k) times.push_back(run.first + k * run.step);
    }
    return times.size() == count;
}

void put(char*& out, double value) {
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

}  // namespace

Result<Message> decode(std::string_view bytes) {
    std::uint32_t head_size = 0;
    if (bytes.size() < length_size) return invalid("no header");
    std::memcpy(&head_size, bytes.data(), length_size);
    if (bytes.size() - length_size < head_size) return invalid("the header is cut short");
    Result<Head> head = json::from_text<Head>(bytes.substr(length_size, head_size));
    if (!head) return invalid(head.error().text());
    Message message{std::move(*head), {}};
    Reader reader(bytes, padded(length_size + head_size));
    for (const SeriesHead& series : message.head.series) {
        Points& points = message.points.emplace_back();
        // A count above the message's whole number of f64s is refused before read_times allocates
        // for it.
        if (series.count > bytes.size() / sizeof(double))
            return invalid("the points of \"" + series.key + "\" are cut short");
        if (!read_times(reader, series.count, points.times))
            return invalid("the times of \"" + series.key + "\" are cut short or no whole numbers of milliseconds");
        points.values.resize(series.count);
        if (!reader.take(series.count, points.values.data()))
            return invalid("the points of \"" + series.key + "\" are cut short");
    }
    if (!reader.at_end()) return invalid("bytes after the last series");
    return message;
}

std::string encode(const Head& head, const std::vector<const Points*>& points) {
    const std::string head_text = json::to_compact(head);
    const auto head_size = static_cast<std::uint32_t>(head_text.size());
    std::vector<std::vector<Run>> runs;
    std::size_t size = padded(length_size + head_text.size());
    for (const Points* series : points) {
        runs.push_back(runs_of(series->times));
        // Each series takes one form word, then either the raw times or three f64s per run, then
        // its values.
        const std::size_t times = runs.back().empty() ? series->times.size() : runs.back().size() * run_fields;
        size += (1 + times + series->values.size()) * sizeof(double);
    }
    // A full recording's reply runs to megabytes, which fault in far faster as huge pages.
    std::string bytes;
    reserve_large(bytes, size);
    // resize zero-fills, so the padding after the head goes out as zeros.
    bytes.resize(size);
    std::memcpy(bytes.data(), &head_size, length_size);
    std::memcpy(bytes.data() + length_size, head_text.data(), head_text.size());
    char* out = bytes.data() + padded(length_size + head_text.size());
    for (std::size_t s = 0; s < points.size(); ++s) {
        const Points& series = *points[s];
        // The form word is 0 exactly when runs_of gave up, matching what read_times expects.
        put(out, static_cast<double>(runs[s].size()));
        if (runs[s].empty()) {
            for (const std::int64_t time : series.times) put(out, static_cast<double>(time));
        }
        for (const Run& run : runs[s]) {
            put(out, static_cast<double>(run.first));
            put(out, static_cast<double>(run.step));
            put(out, static_cast<double>(run.length));
        }
        // Skipped when empty for the same reason as in Reader::take: no data pointer may reach
        // memcpy.
        if (series.values.empty()) continue;
        std::memcpy(out, series.values.data(), series.values.size() * sizeof(double));
        out += series.values.size() * sizeof(double);
    }
    return bytes;
}

}  // namespace recording_wire
