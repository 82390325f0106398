/*
 * Parses text into a json::Value, rejecting anything after it except whitespace.
 */
#include "json/mapping.h"

namespace json {

Result<Value> parse(std::string_view text) { return from_text<Value>(text); }

}  // namespace json
