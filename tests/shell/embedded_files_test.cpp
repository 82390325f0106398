// The embedded page files: lookup, decompression and content types.
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "shell/embedded_files.h"

namespace {

// Brotli-compresses input into a buffer sized to the encoder's worst case, then cuts it to the
// byte count the encoder writes back through size.
std::string compress(const std::string& input) {
    std::string output(BrotliEncoderMaxCompressedSize(input.size()), '\0');
    size_t size = output.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                          reinterpret_cast<const uint8_t*>(input.data()), &size,
                          reinterpret_cast<uint8_t*>(output.data()));
    output.resize(size);
    return output;
}

const std::string page = "<!doctype html><title>KorvanQX</title>" + std::string(5000, ' ');
const std::string script = "console.log('page');";
const std::string packed_page = compress(page);
const std::string packed_script = compress(script);
// The first half of the page's stream is listed below with the full page size. The stream is
// incomplete, so read_embedded_file has to refuse it instead of returning partial text.
const std::string damaged = packed_page.substr(0, packed_page.size() / 2);

}  // namespace

// The program links the built page; this binary links these files instead.
const std::vector<shell::EmbeddedFile>& shell::embedded_files() {
    // Each entry holds its key, the compressed bytes and the uncompressed size. Keys start with a
    // slash, so a lookup of a key without one finds nothing.
    static const std::vector<EmbeddedFile> files = {
        {"/index.html", packed_page, page.size()},
        {"/assets/index-x.js", packed_script, script.size()},
        {"/broken.css", damaged, page.size()},
    };
    return files;
}

TEST(EmbeddedFiles, DecompressesKnownKeysAndRefusesTheRest) {
    const auto& files = shell::embedded_files();
    EXPECT_EQ(shell::read_embedded_file(files, "/index.html"), page);
    EXPECT_EQ(shell::read_embedded_file(files, "/assets/index-x.js"), script);
    EXPECT_EQ(shell::read_embedded_file(files, "/missing.js"), std::nullopt);
    EXPECT_EQ(shell::read_embedded_file(files, "index.html"), std::nullopt);
    EXPECT_EQ(shell::read_embedded_file(files, "/broken.css"), std::nullopt) << "a damaged stream is no file";
}

// An empty or root path maps to /index.html, and a path missing its leading slash gets one:
// "index.html" becomes "/index.html".
TEST(EmbeddedFiles, RequestPathsBecomeKeys) {
    EXPECT_EQ(shell::embedded_key_for_path(""), "/index.html");
    EXPECT_EQ(shell::embedded_key_for_path("/"), "/index.html");
    EXPECT_EQ(shell::embedded_key_for_path("/icon.svg"), "/icon.svg");
    EXPECT_EQ(shell::embedded_key_for_path("index.html"), "/index.html");
}

TEST(EmbeddedFiles, ContentTypeFollowsTheKind) {
    const struct {
        const char* key;
        const char* type;
    } cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-B2DJHoxV.js", "text/javascript"},
        {"/assets/index-a0zIK96K.css", "text/css"},
        {"/icon.svg", "image/svg+xml"},
        {"/data.bin", "application/octet-stream"},
        {"/noextension", "application/octet-stream"},
    };
    // The type follows only the file's extension, so hashed asset names make no difference. An
    // unknown or missing extension gives application/octet-stream.
    for (const auto& c : cases) EXPECT_EQ(shell::content_type_for(c.key), c.type) << c.key;
}
