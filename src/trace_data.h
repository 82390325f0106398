#pragma once
// Recordings of traces and the trace files they are exported to.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models.h"

// One recorded point: [time in ms since the Unix epoch, value].
using TracePoint = std::pair<std::int64_t, double>;

struct TraceData {
    std::optional<std::int64_t> last_ts;  // time of the newest sample
    std::optional<std::int64_t> ref_a;    // reference cursors, absent when not set
    std::optional<std::int64_t> ref_b;
    // Keyed like the samples: a graph variable's alias, or its id when it has none; oldest first.
    std::map<std::string, std::vector<TracePoint>> buffers;
    bool operator==(const TraceData&) const = default;
};

// The content of a ".trc" file: a recording with the graph variables, no source settings.
struct TraceFile {
    std::uint32_t version = 1;
    std::string name;
    std::int64_t exported_at = 0;
    std::vector<Variable> variables;
    TraceData data;
    bool operator==(const TraceFile&) const = default;
};
