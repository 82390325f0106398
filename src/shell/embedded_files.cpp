/*
 * Serves the build-time file table. A key is found by linear search, and its Brotli stream is
 * decompressed in one call into a buffer of the recorded size. Request paths and file extensions
 * are mapped to store keys and content types.
 */
#include "shell/embedded_files.h"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace shell {

std::optional<std::string> read_embedded_file(const std::vector<EmbeddedFile>& files, std::string_view key) {
    const auto file = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.key == key; });
    if (file == files.end()) return std::nullopt;
    // The buffer has exactly the recorded size, so a stream that would decode to more fails
    // instead of growing it, and one that decodes to less fails the size check.
    std::string bytes(file->size, '\0');
    size_t decoded_size = bytes.size();
    const auto status =
        BrotliDecoderDecompress(file->compressed.size(), reinterpret_cast<const uint8_t*>(file->compressed.data()),
                                &decoded_size, reinterpret_cast<uint8_t*>(bytes.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file->size) return std::nullopt;
    return bytes;
}

std::string embedded_key_for_path(std::string_view path) {
    if (path.empty() || path == "/") return "/index.html";
    // "app.js" becomes "/app.js"; a path that already starts with a slash is kept as it is.
    if (path.front() != '/') return std::string("/").append(path);
    return std::string(path);
}

std::string_view content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain"},
    }};
    // Matching is by case-sensitive suffix, so "logo.PNG" finds no entry and falls through to the
    // octet-stream default.
    for (const auto& [extension, type] : types) {
        if (key.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

}  // namespace shell
