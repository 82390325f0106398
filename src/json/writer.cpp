#include "json/writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// What each byte needs in a JSON string: 0 = itself, otherwise the escape letter
// ('u' for the \u00XX form).
constexpr auto kEscapes = [] {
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

void append_double(std::string& out, double value) {
    // Shortest round-trip digits from the library, laid out by our own rules.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    char digits[20];
    std::size_t count = 0;
    for (char c : text.substr(0, e))
        if (c != '.') digits[count++] = c;
    // Position of the decimal point relative to the first digit.
    const int point = exponent + 1;
    const int n = static_cast<int>(count);
    if (0 <= exponent && point <= 16) {
        if (n <= point) {
            out.append(digits, count);
            out.append(static_cast<std::size_t>(point - n), '0');
            out += ".0";
        } else {
            out.append(digits, static_cast<std::size_t>(point));
            out += '.';
            out.append(digits + point, static_cast<std::size_t>(n - point));
        }
    } else if (-5 < point && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digits, count);
    } else {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, count - 1);
        }
        out += 'e';
        char exp_buffer[8];
        const auto exp_end = std::to_chars(exp_buffer, exp_buffer + sizeof exp_buffer, exponent).ptr;
        out.append(exp_buffer, exp_end);
    }
}

std::string format_double(double value) {
    std::string out;
    append_double(out, value);
    return out;
}

void Writer::newline_and_indent() {
    out_ += '\n';
    out_.append(has_elements_.size() * 2, ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_elements_.empty()) return;
    if (has_elements_.back()) out_ += ',';
    has_elements_.back() = true;
    if (style_ == Style::Pretty) newline_and_indent();
}

void Writer::open(char bracket) {
    before_value();
    out_ += bracket;
    has_elements_.push_back(false);
}

void Writer::close(char bracket) {
    const bool had_elements = has_elements_.back();
    has_elements_.pop_back();
    if (had_elements && style_ == Style::Pretty) newline_and_indent();
    out_ += bracket;
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
    before_value();
    append_quoted(out_, name);
    out_ += style_ == Style::Pretty ? ": " : ":";
    after_key_ = true;
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool b) {
    before_value();
    out_ += b ? "true" : "false";
}

void Writer::integer(std::int64_t i) {
    before_value();
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, i).ptr);
}

void Writer::unsigned_integer(std::uint64_t u) {
    before_value();
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, u).ptr);
}

void Writer::number(double d) {
    if (!std::isfinite(d)) return null();
    before_value();
    append_double(out_, d);
}

void Writer::string(std::string_view s) {
    before_value();
    append_quoted(out_, s);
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
