/*
 * Composes the texts of read errors: the position suffix of a ReadError, short names for values
 * found in the input, and the invalid-type, invalid-value, length, field and variant messages that
 * join such a name with the Expected text. Scalars are quoted in backticks, strings go through
 * debug_string, and containers are named only sequence or map. to_app_error wraps the full text,
 * position included, into an AppError.
 */
#include "json/read_support.h"

#include <cmath>
#include <cstdio>

#include "json/writer.h"

namespace json {

std::string ReadError::text() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

AppError to_app_error(const ReadError& error) { return AppError::json(error.text()); }

std::string describe_null() { return "null"; }

std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_integer(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_float(double value) {
    std::string text = "floating point `";
    // NaN and the infinities get fixed spellings here, and only finite values reach append_double;
    // negative infinity gives "floating point `-inf`".
    if (std::isnan(value)) text += "NaN";
    else if (std::isinf(value)) text += value < 0 ? "-inf" : "inf";
    else append_double(text, value);
    return text + "`";
}

std::string describe_string(std::string_view value) { return "string " + debug_string(value); }

std::string describe_value(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: return describe_null();
    case Value::Kind::Bool: return describe_bool(value.as_bool());
    case Value::Kind::Unsigned: return describe_integer(value.as_unsigned());
    case Value::Kind::Signed: return describe_integer(value.as_signed());
    case Value::Kind::Float: return describe_float(value.as_float());
    case Value::Kind::String: return describe_string(value.as_string());
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
    }
    // Reached only if kind() returns a value outside the listed enumerators; such a value is
    // described like an object.
    return "map";
}

std::string Number::describe() const {
    switch (kind) {
    case Kind::Unsigned: return describe_integer(u);
    case Kind::Signed: return describe_integer(i);
    // Float leaves the switch so that the return after it covers that case and every path returns
    // a value.
    case Kind::Float: break;
    }
    return describe_float(f);
}

std::string invalid_type(std::string_view found, const Expected& expected) {
    return "invalid type: " + std::string(found) + ", expected " + expected.text();
}

std::string invalid_value(std::string_view found, const Expected& expected) {
    return "invalid value: " + std::string(found) + ", expected " + expected.text();
}

std::string invalid_length(std::size_t length, const Expected& expected) {
    return "invalid length " + std::to_string(length) + ", expected " + expected.text();
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// Picks the wording by the number of cases: none gives "there are no variants", one gives
// "expected `a`", two give "expected `a` or `b`", and three or more give "expected one of `a`,
// `b`, `c`" with the cases in the given order.
std::string unknown_variant(std::string_view text, std::span<const std::string_view> cases) {
    std::string message = "unknown variant `" + std::string(text) + "`, ";
    if (cases.empty()) return message + "there are no variants";
    message += "expected ";
    auto quote = [](std::string_view name) { return std::string("`").append(name).append("`"); };
    if (cases.size() == 1) return message + quote(cases[0]);
    if (cases.size() == 2) return message + quote(cases[0]) + " or " + quote(cases[1]);
    message += "one of ";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (i > 0) message += ", ";
        message += quote(cases[i]);
    }
    return message;
}

std::string elements_in_sequence(std::size_t count) {
    return count == 1 ? "1 element in sequence" : std::to_string(count) + " elements in sequence";
}

}  // namespace json
