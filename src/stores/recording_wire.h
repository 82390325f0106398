#pragma once
// The binary form in which the page and the core carry recordings, so that no number
// passes through text: a little-endian u32 with the byte length of a compact JSON header,
// the header, zero bytes up to a multiple of 8, then for each series of the header its
// times and then its values, all little-endian f64. The times open with their form: 0
// and then `count` times, or R > 0 and then R runs of evenly spaced times, each a first
// time, a step and a length; a recording at a steady rate thus carries almost nothing but
// its values. The values are `count` f64; a missing value (null in a recording's JSON) is
// NaN.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/uuid.h"
#include "json/json.h"

namespace recording_wire {

// One variable key of a recording. Indexes count every point the recording ever
// appended under the key: `start` is the index of the first point it still holds,
// `from` that of the first point carried here.
struct SeriesHead {
    std::string key;
    std::string id;  // the series' identity on the page: a new recording has new ids
    std::int64_t start = 0;
    std::int64_t from = 0;
    std::uint64_t count = 0;
    bool operator==(const SeriesHead&) const = default;
};

struct Head {
    std::optional<Uuid> trace_id;
    std::optional<std::int64_t> last_ts;
    std::optional<std::int64_t> ref_a;
    std::optional<std::int64_t> ref_b;
    std::vector<SeriesHead> series;
    bool operator==(const Head&) const = default;
};

struct Points {
    std::vector<std::int64_t> times;
    std::vector<double> values;
    bool operator==(const Points&) const = default;
};

struct Message {
    Head head;
    std::vector<Points> points;  // one per series of the head, in its order
};

constexpr auto json_schema(json::Tag<SeriesHead>) {
    return json::record<SeriesHead>(
        "SeriesHead", json::required("key", &SeriesHead::key), json::defaulted("id", &SeriesHead::id),
        json::defaulted("start", &SeriesHead::start), json::defaulted("from", &SeriesHead::from),
        json::required("count", &SeriesHead::count));
}

constexpr auto json_schema(json::Tag<Head>) {
    return json::record<Head>("Head", json::optional("traceId", &Head::trace_id),
                              json::nullable("lastTs", &Head::last_ts), json::nullable("refA", &Head::ref_a),
                              json::nullable("refB", &Head::ref_b), json::defaulted("series", &Head::series));
}

[[nodiscard]] Result<Message> decode(std::string_view bytes);
// points holds one entry per series of the head; each series' count is its size.
std::string encode(const Head& head, const std::vector<const Points*>& points);

}  // namespace recording_wire
