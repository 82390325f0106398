// Arbitrary device bytes through the telegram source's line cutting and dot-path picking.
// The first byte chooses how the rest is split into reads; the last line of the input doubles
// as a dot path. Nothing may crash; every line is free of line feeds; a picked value comes
// only from a line that parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comm/tcp/telegram.h"

namespace {

const std::string_view fixed_paths[] = {"", "a", "a.b", "0", "a.0.b", "..a..", "+1", "a.01"};

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t read_size = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view own_path =
        bytes.substr(bytes.rfind('\n') == std::string_view::npos ? 0 : bytes.rfind('\n') + 1);

    comm::telegram::LineBuffer buffer;
    std::size_t appended = 0;
    std::size_t taken = 0;
    for (std::size_t at = 0; at < bytes.size(); at += read_size) {
        const std::string_view read = bytes.substr(at, read_size);
        buffer.append(read);
        appended += read.size();
        while (auto line = buffer.take_line()) {
            check(line->find('\n') == std::string_view::npos);
            taken += line->size() + 1;
            const auto telegram = comm::telegram::parse_line(*line);
            if (!telegram) continue;
            for (std::string_view path : fixed_paths) (void)comm::telegram::value_at_path(*telegram, path);
            (void)comm::telegram::value_at_path(*telegram, own_path);
        }
        check(taken + buffer.size() == appended);
    }
    return 0;
}
