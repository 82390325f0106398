#pragma once
// Compact and pretty JSON output, appended to one string.

#include <cstdint>
#include <functional>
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
// The same into a buffer of at least kMaxDoubleLength bytes; returns the length.
inline constexpr std::size_t kMaxDoubleLength = 32;
std::size_t format_double_to(char* buffer, double value);

// Receives a writer's text in pieces of about a megabyte instead of whole.
using TextSink = std::function<void(std::string_view)>;

class Writer {
public:
    enum class Style { Compact, Pretty };

    explicit Writer(Style style, std::size_t reserve = 256);
    Writer(Style style, TextSink sink);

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

    // The text written so far; the writer starts over empty. A writer with a sink hands
    // the rest to it and returns nothing.
    std::string take();

private:
    // Small pieces are gathered in a stage and appended to the output a stage at a time,
    // so a piece costs a few moves rather than a call. room(n) needs n <= kStageSize.
    static constexpr std::size_t kStageSize = 4096;
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    char* room(std::size_t n) {
        if (kStageSize - staged_ < n) flush();
        return stage_ + staged_;
    }
    void flush();
    void put(char c) {
        *room(1) = c;
        ++staged_;
    }
    void put(std::string_view text);
    void put_quoted(std::string_view text);
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_and_indent();

    Style style_;
    TextSink sink_;
    std::string out_;
    char stage_[kStageSize];
    std::size_t staged_ = 0;
    // Per open container: whether it already holds an element. After key(), the next
    // value belongs to that member and takes no separator of its own.
    std::vector<std::uint8_t> has_elements_;
    bool after_key_ = false;
};

std::string to_compact_text(const Value& value);
std::string to_pretty_text(const Value& value);

}  // namespace json
