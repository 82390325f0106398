#pragma once
// What both readers (over JSON text and over a parsed value) share: the error value,
// the texts of the mapping errors and the conversion of numbers to field types.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"
#include "json/value.h"

namespace json {

struct ReadError {
    std::string message;
    // Line 0: the error has no position (it was found in a parsed value).
    std::size_t line = 0;
    std::size_t column = 0;

    // The message, followed by " at line L column C" when the error has a position.
    std::string text() const;
};

AppError to_app_error(const ReadError& error);

// The expecting text of a reader, composed only when an error needs it
// ("struct " + "SimConfig", or a plain "u32").
struct Expected {
    std::string_view first;
    std::string_view second{};
    std::string text() const { return std::string(first).append(second); }
};

// How an error names a value found where another was expected.
std::string describe_null();
std::string describe_bool(bool value);
std::string describe_integer(std::uint64_t value);
std::string describe_integer(std::int64_t value);
std::string describe_float(double value);
std::string describe_string(std::string_view value);
std::string describe_value(const Value& value);  // "sequence" and "map" for containers

std::string invalid_type(std::string_view found, const Expected& expected);
std::string invalid_value(std::string_view found, const Expected& expected);
std::string invalid_length(std::size_t length, const Expected& expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view text, std::span<const std::string_view> cases);
// "1 element in sequence" / "N elements in sequence".
std::string elements_in_sequence(std::size_t count);

// A number as read: a non-negative integer, a negative integer or a float.
struct Number {
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;

    std::string describe() const;
};

template <class I>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else static_assert(sizeof(I) == 0, "unsupported integer field type");
}

// Converts a read number to an integer field type; on failure returns the error message
// (out of range: invalid value; a float: invalid type).
template <class I>
std::optional<std::string> to_integer(const Number& n, I& out) {
    const Expected expected{integer_name<I>()};
    using Limits = std::numeric_limits<I>;
    switch (n.kind) {
    case Number::Kind::Unsigned:
        if (n.u > static_cast<std::uint64_t>(Limits::max())) return invalid_value(describe_integer(n.u), expected);
        out = static_cast<I>(n.u);
        return std::nullopt;
    case Number::Kind::Signed:
        if constexpr (std::is_unsigned_v<I>) {
            return invalid_value(describe_integer(n.i), expected);
        } else {
            if (n.i < static_cast<std::int64_t>(Limits::min())) return invalid_value(describe_integer(n.i), expected);
            out = static_cast<I>(n.i);
            return std::nullopt;
        }
    case Number::Kind::Float: break;
    }
    return invalid_type(describe_float(n.f), expected);
}

inline double to_double(const Number& n) {
    switch (n.kind) {
    case Number::Kind::Unsigned: return static_cast<double>(n.u);
    case Number::Kind::Signed: return static_cast<double>(n.i);
    case Number::Kind::Float: break;
    }
    return n.f;
}

}  // namespace json
