/*
 * Keeps each trace's recording as a JSON file in the store's directory, named after the trace id,
 * and saves, loads and removes it there. load is read_text followed by parse: read_text turns a
 * missing file into none, and parse turns text that does not read as TraceData into none after
 * logging a warning. The ".trc" functions read and write a caller-given path directly.
 */
#include "stores/trace_data.h"

#include "base/file_io.h"
#include "base/logging.h"
#include "json/json_file.h"

std::filesystem::path TraceDataStore::file_for(const Uuid& trace_id) const {
    // save, load, read_text and remove all reach the file through this, so each id maps to exactly
    // one file name.
    return directory_ / (trace_id.to_string() + ".json");
}

Result<void> TraceDataStore::save(const Uuid& trace_id, const TraceData& data) const {
    return json_file::write(file_for(trace_id), data);
}

Result<std::optional<TraceData>> TraceDataStore::load(const Uuid& trace_id) const {
    Result<std::optional<std::string>> text = read_text(trace_id);
    if (!text) return std::move(text).error();
    if (!*text) return std::optional<TraceData>();
    return parse(trace_id, **text);
}

Result<std::optional<std::string>> TraceDataStore::read_text(const Uuid& trace_id) const {
    auto content = file_io::read_all(file_for(trace_id));
    if (!content) {
        // A missing file means the trace has no recording, so it gives none rather than an error.
        if (file_io::is_not_found(content.error())) return std::optional<std::string>();
        return std::move(content).error();
    }
    return std::optional<std::string>(std::move(*content));
}

std::optional<TraceData> TraceDataStore::parse(const Uuid& trace_id, std::string_view text) {
    auto data = json::from_text<TraceData>(text);
    if (!data) {
        // The file is neither removed nor rewritten here; the caller only sees none.
        logging::target("korvanqx_lib::trace_data")
            ->warn("corrupted trace data file for {}: {}", trace_id.to_string(), data.error().text());
        return std::nullopt;
    }
    return std::move(*data);
}

Result<void> TraceDataStore::remove(const Uuid& trace_id) const {
    return file_io::remove_if_exists(file_for(trace_id));
}

Result<void> write_trace_file(const std::filesystem::path& path, const TraceFile& file) {
    return json_file::write(path, file);
}

Result<TraceFile> read_trace_file(const std::filesystem::path& path) { return json_file::read<TraceFile>(path); }
