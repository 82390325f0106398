#include "stores/recording_wire.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace recording_wire {
namespace {

static_assert(std::endian::native == std::endian::little, "the wire form is the host's little-endian layout");

constexpr std::size_t length_size = sizeof(std::uint32_t);

std::size_t padded(std::size_t size) { return (size + 7) / 8 * 8; }

AppError invalid(const std::string& cause) { return AppError::other("invalid recording data: " + cause); }

// Times are whole milliseconds; as f64 they are exact up to 2^53.
bool to_time(double value, std::int64_t& out) {
    constexpr double limit = 9007199254740992.0;
    if (!(value >= -limit && value <= limit) || std::trunc(value) != value) return false;
    out = static_cast<std::int64_t>(value);
    return true;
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
    std::size_t offset = padded(length_size + head_size);
    for (const SeriesHead& series : message.head.series) {
        const std::size_t size = series.count * sizeof(double);
        if (series.count > bytes.size() / sizeof(double) || offset > bytes.size() ||
            bytes.size() - offset < 2 * size)
            return invalid("the points of \"" + series.key + "\" are cut short");
        Points& points = message.points.emplace_back();
        std::vector<double> times(series.count);
        points.values.resize(series.count);
        // An empty series has no data pointers, which memcpy may not be given.
        if (size > 0) {
            std::memcpy(times.data(), bytes.data() + offset, size);
            std::memcpy(points.values.data(), bytes.data() + offset + size, size);
        }
        offset += 2 * size;
        points.times.resize(series.count);
        for (std::size_t i = 0; i < times.size(); ++i)
            if (!to_time(times[i], points.times[i]))
                return invalid("a time of \"" + series.key + "\" is no whole number of milliseconds");
    }
    if (offset < bytes.size()) return invalid("bytes after the last series");
    return message;
}

std::string encode(const Head& head, const std::vector<const Points*>& points) {
    const std::string head_text = json::to_compact(head);
    const auto head_size = static_cast<std::uint32_t>(head_text.size());
    std::size_t size = padded(length_size + head_text.size());
    for (const Points* series : points) size += 2 * series->times.size() * sizeof(double);
    std::string bytes(size, '\0');
    std::memcpy(bytes.data(), &head_size, length_size);
    std::memcpy(bytes.data() + length_size, head_text.data(), head_text.size());
    char* out = bytes.data() + padded(length_size + head_text.size());
    for (const Points* series : points) {
        for (const std::int64_t time : series->times) {
            const auto value = static_cast<double>(time);
            std::memcpy(out, &value, sizeof value);
            out += sizeof value;
        }
        if (series->values.empty()) continue;
        std::memcpy(out, series->values.data(), series->values.size() * sizeof(double));
        out += series->values.size() * sizeof(double);
    }
    return bytes;
}

}  // namespace recording_wire
