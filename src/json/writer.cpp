#include "json/writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <sys/mman.h>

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

std::size_t format_double_to(char* buffer, double value) {
    // Shortest round-trip digits from the library, laid out by our own rules.
    char scientific[32];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
    char* out = buffer;
    if (text.front() == '-') {
        *out++ = '-';
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    char digits[20];
    int n = 0;
    for (char c : text.substr(0, e))
        if (c != '.') digits[n++] = c;
    // Position of the decimal point relative to the first digit.
    const int point = exponent + 1;
    auto copy = [&](const char* from, int count) {
        std::memcpy(out, from, static_cast<std::size_t>(count));
        out += count;
    };
    if (0 <= exponent && point <= 16) {
        if (n <= point) {
            copy(digits, n);
            std::memset(out, '0', static_cast<std::size_t>(point - n));
            out += point - n;
            copy(".0", 2);
        } else {
            copy(digits, point);
            *out++ = '.';
            copy(digits + point, n - point);
        }
    } else if (-5 < point && point <= 0) {
        copy("0.", 2);
        std::memset(out, '0', static_cast<std::size_t>(-point));
        out += -point;
        copy(digits, n);
    } else {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = '.';
            copy(digits + 1, n - 1);
        }
        *out++ = 'e';
        out = std::to_chars(out, buffer + kMaxDoubleLength, exponent).ptr;
    }
    return static_cast<std::size_t>(out - buffer);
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

namespace {

// A recording file runs to tens of megabytes; faulting its buffer in 4 KiB pages costs
// more than writing it, so large buffers ask for huge pages where the kernel offers them.
void reserve_output(std::string& out, std::size_t capacity) {
    out.reserve(capacity);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (out.capacity() < 2 * kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + out.capacity()) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

Writer::Writer(Style style, std::size_t reserve) : style_(style) { reserve_output(out_, reserve); }

void Writer::flush() {
    if (out_.capacity() - out_.size() < staged_)
        reserve_output(out_, std::max(out_.capacity() * 2, out_.size() + staged_));
    out_.append(stage_, staged_);
    staged_ = 0;
}

std::string Writer::take() {
    flush();
    return std::move(out_);
}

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

void Writer::key(std::string_view name) {
    before_value();
    put_quoted(name);
    if (style_ == Style::Pretty)
        put(": ");
    else
        put(':');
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
