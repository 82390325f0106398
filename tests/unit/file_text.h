#pragma once
// Plain file access for tests that look at what the stores left on disk.

#include <filesystem>
#include <fstream>
#include <string>

#include "base/file_io.h"

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The file's bytes, or the error in angle brackets.
inline std::string read_text(const std::filesystem::path& path) {
    auto content = file_io::read_all(path);
    return content ? *content : std::string("<").append(content.error().display()).append(">");
}
