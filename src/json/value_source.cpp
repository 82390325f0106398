/*
 * Reads a Value tree through the reader interface, so records can be filled from content already
 * in memory. Each read inspects the value current_ points at and either fills its output and
 * returns true, or stores a message through fail() and returns false for the caller to pass up.
 * read_tagged splits a tagged record into its tag index and the remaining content, which the
 * caller then reads with a further source in content mode.
 */
#include "json/value_source.h"

#include <algorithm>

namespace json {

bool ValueSource::read_bool(bool& out) {
    if (current_->kind() != Value::Kind::Bool) return fail_wrong_type(Expected{"a boolean"});
    out = current_->as_bool();
    return true;
}

// The number keeps the kind it was parsed as, so an integer reader can tell 60 from 60.0 and
// reject the float.
bool ValueSource::read_number(Number& out, const Expected& expected) {
    switch (current_->kind()) {
    case Value::Kind::Unsigned: out = Number{Number::Kind::Unsigned, current_->as_unsigned()}; return true;
    case Value::Kind::Signed: out = Number{Number::Kind::Signed, 0, current_->as_signed()}; return true;
    case Value::Kind::Float: out = Number{Number::Kind::Float, 0, 0, current_->as_float()}; return true;
    default: return fail_wrong_type(expected);
    }
}

// Any numeric kind is accepted and widened; "f64" only names the expected type in the error.
bool ValueSource::read_double(double& out) {
    Number n;
    if (!read_number(n, Expected{"f64"})) return false;
    out = to_double(n);
    return true;
}

bool ValueSource::read_string(std::string& out) {
    if (current_->kind() != Value::Kind::String) return fail_wrong_type(Expected{"a string"});
    out = current_->as_string();
    return true;
}

// read counts the elements the body asked for with next(), so it never exceeds length. For
// example, an array of 3 read by a body that stops after 2 fails with an invalid length of 3.
bool ValueSource::check_all_read(std::size_t length, std::size_t read) {
    if (read == length) return true;
    if (content_mode_) return fail(invalid_length(length, Expected{elements_in_sequence(read)}));
    return fail(invalid_length(length, Expected{"fewer elements in array"}));
}

// The index is the position of the name in names: with names {"a", "b"}, the text "b" gives 1. The
// search is linear and takes the first match.
bool ValueSource::read_identifier(const Value& value, std::span<const std::string_view> names, std::size_t& index) {
    if (value.kind() != Value::Kind::String)
        return fail(invalid_type(describe_value(value), Expected{"variant identifier"}));
    const std::string& text = value.as_string();
    const auto found = std::find(names.begin(), names.end(), text);
    if (found == names.end()) return fail(unknown_variant(text, names));
    index = static_cast<std::size_t>(found - names.begin());
    return true;
}

// An enum may be written as "Name" or as {"Name": null}. Any other map, whether empty or holding
// two keys, fails.
bool ValueSource::read_enum(std::span<const std::string_view> names, std::size_t& index) {
    if (current_->kind() == Value::Kind::String) return read_identifier(*current_, names, index);
    if (current_->kind() != Value::Kind::Object) return fail_wrong_type(Expected{"string or map"});
    const Object& members = current_->as_object();
    if (members.size() != 1) return fail(invalid_value("map", Expected{"map with a single key"}));
    // The key is wrapped in a temporary Value so that the same identifier check and error apply to
    // both forms.
    if (!read_identifier(Value(members.front().first), names, index)) return false;
    const Value& unit = members.front().second;
    if (!unit.is_null()) return fail(invalid_type(describe_value(unit), Expected{"unit"}));
    return true;
}

bool ValueSource::read_tagged(const Expected& expected, std::string_view tag_key,
                              std::span<const std::string_view> tags, std::size_t& kind, Value& content) {
    // In the object form the tag member is taken out and every other member is copied in order,
    // repeated keys included, so the content reader can report them.
    if (current_->kind() == Value::Kind::Object) {
        Object rest;
        bool tag_seen = false;
        for (const auto& [key, value] : current_->as_object()) {
            if (key != tag_key) {
                rest.emplace_back(key, value);
                continue;
            }
            // A second tag member fails even when it names the same variant.
            if (tag_seen) return fail(duplicate_field(tag_key));
            tag_seen = true;
            if (!read_identifier(value, tags, kind)) return false;
        }
        if (!tag_seen) return fail(missing_field(tag_key));
        content = Value(std::move(rest));
        return true;
    }
    // In the array form the first element is the tag and the rest are the content: ["B", 1, 2]
    // gives the index of "B" and the content [1, 2].
    if (current_->kind() == Value::Kind::Array) {
        const Array& elements = current_->as_array();
        if (elements.empty()) return fail(missing_field(tag_key));
        if (!read_identifier(elements.front(), tags, kind)) return false;
        content = Value(Array(elements.begin() + 1, elements.end()));
        return true;
    }
    return fail_wrong_type(expected);
}

}  // namespace json
