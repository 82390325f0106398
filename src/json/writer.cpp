/*
 * JSON text output. Free functions quote strings and format doubles. The Writer collects small
 * pieces in a fixed stage buffer and moves the buffer into out_ whenever it would overflow. With a
 * sink, out_ is handed over whenever it reaches kPieceSize. Structure is tracked by a stack of
 * per-container flags plus after_key_, so callers must balance each begin with an end and call
 * key() before each member value.
 */
#include "json/writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/large_buffer.h"

namespace json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// What each byte needs in a JSON string: 0 = itself, otherwise the escape letter
// ('u' for the \u00XX form).
constexpr auto kEscapes = [] {
    // The table starts zeroed, so every byte from 0x20 upward except the quote and backslash is
    // written as itself, non-ASCII bytes included. The named control characters then overwrite the
    // loop's 'u': '\n' (0x0A) becomes 'n'.
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char escape = kEscapes[static_cast<unsigned char>(text[i])];
        if (escape == 0) continue;
        out.append(text.data() + plain_start, i - plain_start);
        out += '\\';
        out += escape;
        if (escape == 'u') {
            const auto c = static_cast<unsigned char>(text[i]);
            out += "00";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xf];
        }
        plain_start = i + 1;
    }
    out.append(text.data() + plain_start, text.size() - plain_start);
    out += '"';
}

std::string quoted(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

std::size_t format_double_to(char* buffer, double value) {
    char* const end = buffer + kMaxDoubleLength;
    // Between 1e-5 and 1e16 the shortest plain decimal is the form, whole numbers with ".0".
    const double magnitude = std::fabs(value);
    if (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        char* out = std::to_chars(buffer, end, value, std::chars_format::fixed).ptr;
        if (std::find(buffer, out, '.') == out) out = std::copy_n(".0", 2, out);
        return static_cast<std::size_t>(out - buffer);
    }
    // Elsewhere the shortest digits with an exponent: "1e16", "1.5e-7".
    char scientific[kMaxDoubleLength];
    // Scientific output pads and signs the exponent, as in "1e+16" or "1.5e-07". The exponent is
    // parsed back and rewritten plainly, giving "1e16" and "1.5e-7".
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
    const std::size_t e = text.find('e');
    int exponent = 0;
    // from_chars takes no leading '+', so it is stepped over here.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    char* out = std::copy_n(text.data(), e, buffer);
    *out++ = 'e';
    return static_cast<std::size_t>(std::to_chars(out, end, exponent).ptr - buffer);
}

void append_double(std::string& out, double value) {
    char buffer[kMaxDoubleLength];
    out.append(buffer, format_double_to(buffer, value));
}

std::string format_double(double value) {
    std::string out;
    append_double(out, value);
    return out;
}

Writer::Writer(Style style, std::size_t reserve) : style_(style) { reserve_large(out_, reserve); }

// One piece plus one stage is reserved, because out_ is cleared once it reaches a piece and then
// grows by at most a stage before the next hand-over.
Writer::Writer(Style style, TextSink sink) : style_(style), sink_(std::move(sink)) {
    out_.reserve(kPieceSize + kStageSize);
}

// When the stage doesn't fit, the capacity at least doubles, so repeated flushes stay amortised.
void Writer::flush() {
    if (out_.capacity() - out_.size() < staged_)
        reserve_large(out_, std::max(out_.capacity() * 2, out_.size() + staged_));
    out_.append(stage_, staged_);
    staged_ = 0;
    // The sink only receives text once out_ holds at least a piece; smaller remainders wait for
    // take().
    if (sink_ && out_.size() >= kPieceSize) {
        sink_(out_);
        out_.clear();
    }
}

// out_ is moved out, so the writer continues empty. With a sink, out_ has just been cleared and
// the returned string is empty.
std::string Writer::take() {
    flush();
    if (sink_ && !out_.empty()) {
        sink_(out_);
        out_.clear();
    }
    return std::move(out_);
}

// Text longer than the stage is flushed behind what is already staged first, so the order is kept,
// and then goes straight into out_.
void Writer::put(std::string_view text) {
    if (text.size() > kStageSize) {
        flush();
        out_.append(text);
        return;
    }
    std::memcpy(room(text.size()), text.data(), text.size());
    staged_ += text.size();
}

void Writer::put_quoted(std::string_view text) {
    // Plain text, the usual case, is copied in one piece.
    bool plain = true;
    for (const char c : text) plain = plain && kEscapes[static_cast<unsigned char>(c)] == 0;
    // The +2 counts the two quotes.
    if (!plain || text.size() + 2 > kStageSize) {
        std::string quoted_text;
        append_quoted(quoted_text, text);
        return put(quoted_text);
    }
    char* out = room(text.size() + 2);
    out[0] = '"';
    std::memcpy(out + 1, text.data(), text.size());
    out[text.size() + 1] = '"';
    staged_ += text.size() + 2;
}

// Indentation is two spaces per open container: at depth 3, length is 7, a newline and six spaces.
// Depths beyond the literal's spaces fall back to one byte at a time.
void Writer::newline_and_indent() {
    static constexpr char kLineStart[] = "\n                                                               ";
    const std::size_t length = 1 + has_elements_.size() * 2;
    if (length > sizeof kLineStart - 1) {
        put('\n');
        for (std::size_t i = 1; i < length; ++i) put(' ');
        return;
    }
    // A fixed-size copy compiles to a few moves; only length bytes of it count.
    std::memcpy(room(sizeof kLineStart), kLineStart, sizeof kLineStart);
    staged_ += length;
}

// A value right after key() takes no separator. A top-level value takes none either. Otherwise a
// comma precedes every element except the first.
void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_elements_.empty()) return;
    if (has_elements_.back()) put(',');
    has_elements_.back() = 1;
    if (style_ == Style::Pretty) newline_and_indent();
}

void Writer::open(char bracket) {
    before_value();
    put(bracket);
    has_elements_.push_back(0);
}

// The depth is dropped before indenting, so the closing bracket lines up with its opener. An empty
// container closes on the same line as "[]" or "{}".
void Writer::close(char bracket) {
    const bool had_elements = has_elements_.back();
    has_elements_.pop_back();
    if (had_elements && style_ == Style::Pretty) newline_and_indent();
    put(bracket);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

// The comma and indentation for a member come before its key. after_key_ then stops the value from
// adding them again.
void Writer::key(std::string_view name) {
    before_value();
    put_quoted(name);
    if (style_ == Style::Pretty) put(": ");
    else put(':');
    after_key_ = true;
}

void Writer::null() {
    before_value();
    put("null");
}

void Writer::boolean(bool b) {
    before_value();
    put(b ? std::string_view("true") : std::string_view("false"));
}

// 24 bytes exceed the 20 characters of the longest int64 or uint64 text.
void Writer::integer(std::int64_t i) {
    before_value();
    char* out = room(24);
    staged_ += static_cast<std::size_t>(std::to_chars(out, out + 24, i).ptr - out);
}

void Writer::unsigned_integer(std::uint64_t u) {
    before_value();
    char* out = room(24);
    staged_ += static_cast<std::size_t>(std::to_chars(out, out + 24, u).ptr - out);
}

void Writer::number(double d) {
    // This returns before before_value, because null() calls before_value itself and a second call
    // would add a second separator.
    if (!std::isfinite(d)) return null();
    before_value();
    staged_ += format_double_to(room(kMaxDoubleLength), d);
}

void Writer::string(std::string_view s) {
    before_value();
    put_quoted(s);
}

void Writer::value(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: return null();
    case Value::Kind::Bool: return boolean(v.as_bool());
    case Value::Kind::Unsigned: return unsigned_integer(v.as_unsigned());
    case Value::Kind::Signed: return integer(v.as_signed());
    case Value::Kind::Float: return number(v.as_float());
    case Value::Kind::String: return string(v.as_string());
    case Value::Kind::Array:
        begin_array();
        for (const auto& element : v.as_array()) value(element);
        return end_array();
    case Value::Kind::Object:
        begin_object();
        // Members are written in stored order, repeated keys included.
        for (const auto& [name, member] : v.as_object()) {
            key(name);
            value(member);
        }
        return end_object();
    }
}

std::string to_compact_text(const Value& value) {
    Writer writer(Writer::Style::Compact);
    writer.value(value);
    return writer.take();
}

std::string to_pretty_text(const Value& value) {
    Writer writer(Writer::Style::Pretty);
    writer.value(value);
    return writer.take();
}

}  // namespace json
