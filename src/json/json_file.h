#pragma once
// Records kept as JSON files: read whole, written pretty through the crash-safe write.

#include <filesystem>

#include "base/file_io.h"
#include "base/result.h"
#include "json/json.h"

namespace json_file {

// A failure to read the file is Io, content that does not read as T is Json.
template <class T>
[[nodiscard]] Result<T> read(const std::filesystem::path& path) {
    auto content = file_io::read_all(path);
    if (!content) return std::move(content).error();
    return json::from_text<T>(*content);
}

template <class T>
[[nodiscard]] Result<void> write(const std::filesystem::path& path, const T& value) {
    return file_io::write_atomically(path,
                                     [&value](const file_io::ContentSink& sink) { json::write_pretty(value, sink); });
}

}  // namespace json_file
