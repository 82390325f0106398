/*
 * Decodes, checks, encodes, repairs, cuts and trims UTF-8 text. decode_first does the core work:
 * sequence_length picks the expected length from the lead byte, second_byte_fits narrows the range
 * of the second byte, and every later byte must be a continuation byte. is_valid, repair and trim
 * all walk a text by the length decode_first returns. append goes the other way, from a scalar
 * value to bytes, and prefix_within cuts at a byte limit by backing off continuation bytes.
 */
#include "base/utf8.h"

namespace utf8 {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Continuation bytes have the form 10xxxxxx, and the 0xC0 mask keeps the top two bits: 0xA9 & 0xC0
// = 0x80.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte depends on the first, which rules out
// overlong forms, surrogates and values above U+10FFFF.
bool second_byte_fits(unsigned char first, unsigned char second) {
    if (first == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (first == 0xED) return second >= 0x80 && second <= 0x9F;
    if (first == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (first == 0xF4) return second >= 0x80 && second <= 0x8F;
    return is_continuation(second);
}

// Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF give 0, so no sequence may start there; 0xC0 and 0xC1
// could only begin overlong two-byte forms.
std::size_t sequence_length(unsigned char first) {
    if (first >= 0xC2 && first <= 0xDF) return 2;
    if (first >= 0xE0 && first <= 0xEF) return 3;
    if (first >= 0xF0 && first <= 0xF4) return 4;
    return 0;
}

}  // namespace

CodePoint decode_first(std::string_view text) {
    // The text must not be empty, because text[0] is read without a check.
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) return {first, 1, true};
    const std::size_t length = sequence_length(first);
    if (length == 0) return {replacement, 1, false};
    // Keeps the payload bits of the lead byte. For length 3 the mask is 0xFF >> 4 = 0x0F, so 0xE2
    // gives 0x02.
    char32_t value = first & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        // A truncated sequence consumes only the i bytes that are present, so "\xE2\x82" at the
        // end of the text gives one replacement of length 2.
        if (i >= text.size()) return {replacement, i, false};
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool fits = i == 1 ? second_byte_fits(first, byte) : is_continuation(byte);
        // Stops before the offending byte so that byte is decoded again as the next character.
        // "\xE2\x41" gives a replacement of length 1, then 'A'.
        if (!fits) return {replacement, i, false};
        // For E2 82 AC: 0x02, then (0x02 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length, true};
}

bool is_valid(std::string_view text) {
    while (!text.empty()) {
        // Runs of ASCII, the common case in telegrams and files, skip the decoder.
        if (static_cast<unsigned char>(text[0]) < 0x80) {
            text.remove_prefix(1);
            continue;
        }
        const CodePoint point = decode_first(text);
        if (!point.well_formed) return false;
        text.remove_prefix(point.length);
    }
    return true;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For U+00E9: 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string repair(std::string_view bytes) {
    std::string out;
    // The output has the input's size when nothing is replaced; each replaced piece becomes three
    // bytes.
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const CodePoint point = decode_first(bytes);
        // Well-formed sequences are copied byte for byte, not re-encoded.
        if (point.well_formed) out.append(bytes.substr(0, point.length));
        else out += "\xEF\xBF\xBD";
        bytes.remove_prefix(point.length);
    }
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view prefix_within(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // The loop tests the byte just past the kept prefix. For "a\xC3\xA9" with max_bytes 2, text[2]
    // = 0xA9 is a continuation byte, so the result is "a".
    std::size_t cut = max_bytes;
    // A continuation byte (10xxxxxx) at the cut means the cut splits a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        const CodePoint point = decode_first(text);
        // An ill-formed leading sequence decodes to U+FFFD, which is not white space, so trimming
        // stops there.
        if (!is_white_space(point.value)) break;
        text.remove_prefix(point.length);
    }
    // Trailing side: step back to the start of the last character and test it.
    while (!text.empty()) {
        // Backs over at most three continuation bytes, because no character is longer than four
        // bytes.
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && is_continuation(static_cast<unsigned char>(text[start])))
            --start;
        const CodePoint point = decode_first(text.substr(start));
        // Trimming stops when the bytes from start do not form one character that ends exactly at
        // the end, such as a stray continuation byte. A trailing E3 80 80 decodes to U+3000 of
        // length 3 and is removed.
        if (start + point.length != text.size() || !is_white_space(point.value)) break;
        text.remove_suffix(point.length);
    }
    return text;
}

}  // namespace utf8
