#pragma once
// UTF-8 helpers for texts that come from outside: file names, device telegrams, user input.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// One decoded character, or one replacement for an ill-formed sequence.
struct CodePoint {
    char32_t value;      // U+FFFD for an ill-formed sequence
    std::size_t length;  // bytes taken from the input, at least 1
    bool well_formed;
};

// Decodes the character at the start of a non-empty text. An ill-formed sequence yields
// U+FFFD for its longest valid-looking prefix, the way Unicode recommends, so a decoder that
// steps by `length` replaces each broken piece once.
CodePoint decode_first(std::string_view text);

// True when the whole text is well-formed UTF-8: no overlong forms, surrogates or values
// above U+10FFFF.
bool is_valid(std::string_view text);

// Appends the character's UTF-8 bytes; the character must be a Unicode scalar value.
void append(std::string& out, char32_t character);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string repair(std::string_view bytes);

// The longest beginning of well-formed text that has at most max_bytes bytes and ends on a
// character boundary.
std::string_view prefix_within(std::string_view text, std::size_t max_bytes);

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t character);

// The text without White_Space characters at either end.
std::string_view trim(std::string_view text);

}  // namespace utf8
