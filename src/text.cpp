/*
 * Trims characters with the Unicode White_Space property from both ends of UTF-8 text by decoding
 * one character at a time: forward from the start, then backward from the end, where
 * previous_start finds each character's first byte. The result is a view into the input.
 */
#include "text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace text {
namespace {

struct DecodedChar {
    char32_t code_point;
    std::size_t length;
};

bool is_white_space(char32_t c) {
    static constexpr std::array<char32_t, 9> singles = {
        0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // 0x09 to 0x0D covers tab through carriage return; together with the singles these make up the
    // White_Space set.
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A)) return true;
    for (char32_t single : singles)
        if (single == c) return true;
    return false;
}

// Decodes the character that starts at `at`; invalid bytes decode as themselves (not white space).
DecodedChar decode_at(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length; a stray continuation byte (0x80 to 0xBF) counts as a
    // one-byte character.
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text decodes as its lone lead byte.
    if (length == 1 || at + length > text.size()) return {byte, 1};
    // 0x7F >> length keeps the lead byte's payload bits, e.g. "\xC2\xA0": 0xC2 & 0x1F = 0x02, then
    // (0x02 << 6) | 0x20 = 0xA0, the no-break space.
    char32_t code_point = byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return {code_point, length};
}

// Start of the character that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const DecodedChar c = decode_at(text, begin);
        if (!is_white_space(c.code_point)) break;
        begin += c.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previous_start(text, end);
        const DecodedChar c = decode_at(text, start);
        // When the bytes before `end` do not decode to one whole character ending exactly there,
        // trimming stops.
        if (start + c.length != end || !is_white_space(c.code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace text
