#pragma once
// Small text helpers shared by the commands and the release check.

#include <string_view>

namespace text {

// Removes the characters with the Unicode White_Space property at both ends of UTF-8 text;
// nothing else is normalised.
std::string_view trim_white_space(std::string_view text);

}  // namespace text
