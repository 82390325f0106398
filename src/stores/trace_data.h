#pragma once
// Recordings of traces and the trace files they are exported to.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/json.h"
#include "models/models.h"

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

// The three times are not defaulted: the array form needs all four elements.
constexpr auto json_schema(json::Tag<TraceData>) {
    return json::record<TraceData>("TraceData", json::nullable("lastTs", &TraceData::last_ts),
                                   json::nullable("refA", &TraceData::ref_a), json::nullable("refB", &TraceData::ref_b),
                                   json::required("buffers", &TraceData::buffers));
}

// The content of a ".trc" file: a recording with the graph variables, no source settings.
struct TraceFile {
    std::uint32_t version = 1;
    std::string name;
    std::int64_t exported_at = 0;
    std::vector<Variable> variables;
    TraceData data;
    bool operator==(const TraceFile&) const = default;
};

constexpr auto json_schema(json::Tag<TraceFile>) {
    return json::record<TraceFile>(
        "TraceFile", json::required("version", &TraceFile::version), json::required("name", &TraceFile::name),
        json::required("exportedAt", &TraceFile::exported_at), json::required("variables", &TraceFile::variables),
        json::required("data", &TraceFile::data));
}

// The recordings, one file "{trace id}.json" per trace in the "trace-data" directory.
class TraceDataStore {
public:
    // The directory must exist already; the store only remembers it.
    explicit TraceDataStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

    [[nodiscard]] Result<void> save(const Uuid& trace_id, const TraceData& data) const;
    // None when the trace has no recording, or when its file does not read as one
    // (then with a warning, and the file stays as it is).
    [[nodiscard]] Result<std::optional<TraceData>> load(const Uuid& trace_id) const;
    // The two steps of load: the file's text (none when the trace has no recording), and
    // the recording in it (none, with a warning, when it does not read as one).
    [[nodiscard]] Result<std::optional<std::string>> read_text(const Uuid& trace_id) const;
    static std::optional<TraceData> parse(const Uuid& trace_id, std::string_view text);
    // Removes the trace's recording; a trace without one is no error.
    [[nodiscard]] Result<void> remove(const Uuid& trace_id) const;

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path file_for(const Uuid& trace_id) const;

private:
    std::filesystem::path directory_;
};

// A user-chosen ".trc" file.
[[nodiscard]] Result<void> write_trace_file(const std::filesystem::path& path, const TraceFile& file);
[[nodiscard]] Result<TraceFile> read_trace_file(const std::filesystem::path& path);
