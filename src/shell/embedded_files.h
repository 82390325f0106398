#pragma once
// The page files linked into the program, Brotli-compressed at build time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct EmbeddedFile {
    std::string_view key;         // absolute path, such as "/index.html"
    std::string_view compressed;  // Brotli stream
    std::size_t size;             // bytes once decompressed
};

// The table written by the build (tools/embed_files.cpp).
const std::vector<EmbeddedFile>& embedded_files();

// The decompressed bytes of the file under the key, or nothing for an unknown key
// or a damaged stream.
std::optional<std::string> read_embedded_file(const std::vector<EmbeddedFile>& files, std::string_view key);

// The store key for a request path: "" and "/" name the page document.
std::string embedded_key_for_path(std::string_view path);

// The content type of a file by its extension.
std::string_view content_type_for(std::string_view key);

}  // namespace shell
