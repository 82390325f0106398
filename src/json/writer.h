#pragma once
// Compact and pretty JSON output, appended to one string.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace json {

// Appends the text as a JSON string: quotes and backslashes escaped, control characters
// as \b \t \n \f \r or \u00XX, everything else (the slash and non-ASCII too) as its bytes.
void append_quoted(std::string& out, std::string_view text);
std::string quoted(std::string_view text);

// The shortest decimal text that reads back to the same finite double; integral values
// keep ".0", very large and very small magnitudes take an exponent ("1e16", "1.5e-7").
void append_double(std::string& out, double value);
std::string format_double(double value);

class Writer {
public:
    enum class Style { Compact, Pretty };

    explicit Writer(Style style, std::size_t reserve = 256) : style_(style) { out_.reserve(reserve); }

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The key of the next member of the open object.
    void key(std::string_view name);

    void null();
    void boolean(bool b);
    void integer(std::int64_t i);
    void unsigned_integer(std::uint64_t u);
    // NaN and infinities are written as null.
    void number(double d);
    void string(std::string_view s);
    void value(const Value& v);

    std::string take() { return std::move(out_); }

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_and_indent();

    Style style_;
    std::string out_;
    // Per open container: whether it already holds an element. After key(), the next
    // value belongs to that member and takes no separator of its own.
    std::vector<bool> has_elements_;
    bool after_key_ = false;
};

std::string to_compact_text(const Value& value);
std::string to_pretty_text(const Value& value);

}  // namespace json
