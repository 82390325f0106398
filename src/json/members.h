#pragma once
// Reading an object member by member, each member's value from its own text: command
// arguments, where one of them may be a recording of tens of megabytes that should be read
// straight into its record rather than through a value tree. Every result is the one that
// parsing the whole object and reading the member from the parsed value would give.

#include <optional>
#include <string_view>
#include <vector>

#include "json/mapping.h"

namespace json {

// The members of the object in order, repeated keys kept; nothing when the text is no
// object or its own syntax is broken. Values that are no array or object are checked here;
// arrays and objects only when they are read (check_member_text, read_member_text).
std::optional<std::vector<MemberText>> member_texts(std::string_view object_text);

// Whether a member's value reads as JSON, with the nesting limit of the whole text.
bool check_member_text(std::string_view text);
// The member's value parsed, as json::parse of the whole object would have it.
Result<Value> parse_member_text(std::string_view text);

// The member's value read straight from its text as T, or nothing when that read fails or
// passed over unknown keys (skipping checks less than parsing). A value given is the value
// from_value<T> of the parsed member gives, and the text is then known to parse.
template <class T>
std::optional<T> read_member_text(std::string_view text) {
    T out{};
    TextSource source(text, 1);
    if (!json::read_into(source, out) || !source.finish() || source.skipped_any()) return std::nullopt;
    return out;
}

}  // namespace json
