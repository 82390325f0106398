#pragma once
// An untyped JSON value: what command arguments arrive as and what settings are parsed into.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;

// Members in insertion order. Parsed text keeps each key once (the later value wins);
// buffered content read for a tagged record keeps repeated keys so they can be reported.
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;
using Array = std::vector<Value>;

class Value {
public:
    // Numbers keep the form they were read in: a non-negative integer, a negative
    // integer or a float, so an integer field can tell 60 from 60.0.
    enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int i) : Value(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i);
    Value(std::uint64_t u) : data_(u) {}
    Value(double f) : data_(f) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(json::Array a) : data_(std::move(a)) {}
    Value(json::Object o) : data_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_number() const { return kind() == Kind::Unsigned || kind() == Kind::Signed || kind() == Kind::Float; }

    bool as_bool() const { return std::get<bool>(data_); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
    double as_float() const { return std::get<double>(data_); }
    // Any number as a double.
    double to_double() const;
    const std::string& as_string() const { return std::get<std::string>(data_); }
    std::string& as_string() { return std::get<std::string>(data_); }
    const json::Array& as_array() const { return std::get<json::Array>(data_); }
    json::Array& as_array() { return std::get<json::Array>(data_); }
    const json::Object& as_object() const { return std::get<json::Object>(data_); }
    json::Object& as_object() { return std::get<json::Object>(data_); }

    // The member's value, or nullptr when this is no object or has no such key.
    const Value* find(std::string_view key) const;
    // Sets a member of an object (replacing one with the same key), turning null into an object.
    Value& set(std::string_view key, Value value);

    bool operator==(const Value&) const = default;

private:
    std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, json::Array, json::Object>
        data_;
};

}  // namespace json
