#include "stores/trace_data.h"

#include "base/file_io.h"
#include "base/logging.h"
#include "json/json_file.h"

std::filesystem::path TraceDataStore::file_for(const Uuid& trace_id) const {
    return directory_ / (trace_id.to_string() + ".json");
}

Result<void> TraceDataStore::save(const Uuid& trace_id, const TraceData& data) const {
    return json_file::write(file_for(trace_id), data);
}

Result<std::optional<TraceData>> TraceDataStore::load(const Uuid& trace_id) const {
    auto content = file_io::read_all(file_for(trace_id));
    if (!content) {
        if (file_io::is_not_found(content.error())) return std::optional<TraceData>();
        return std::move(content).error();
    }
    auto data = json::from_text<TraceData>(*content);
    if (!data) {
        logging::target("korvanqx_lib::trace_data")
            ->warn("corrupted trace data file for {}: {}", trace_id.to_string(), data.error().text());
        return std::optional<TraceData>();
    }
    return std::optional<TraceData>(std::move(*data));
}

Result<void> TraceDataStore::remove(const Uuid& trace_id) const {
    return file_io::remove_if_exists(file_for(trace_id));
}

Result<void> write_trace_file(const std::filesystem::path& path, const TraceFile& file) {
    return json_file::write(path, file);
}

Result<TraceFile> read_trace_file(const std::filesystem::path& path) {
    return json_file::read<TraceFile>(path);
}
