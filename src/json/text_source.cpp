#include "json/text_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>

namespace json {

namespace {

std::string_view syntax_text(int code) {
    static constexpr std::string_view texts[] = {
        "EOF while parsing a list",
        "EOF while parsing an object",
        "EOF while parsing a string",
        "EOF while parsing a value",
        "expected `:`",
        "expected `,` or `]`",
        "expected `,` or `}`",
        "expected ident",
        "expected value",
        "invalid escape",
        "invalid number",
        "number out of range",
        "invalid unicode code point",
        "control character (\\u0000-\\u001F) found while parsing a string",
        "key must be a string",
        "lone leading surrogate in hex escape",
        "trailing comma",
        "trailing characters",
        "unexpected end of hex escape",
        "recursion limit exceeded",
    };
    return texts[code];
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Where an array or object ends if it is well-formed (it is checked later, when read): only
// strings and brackets are looked at, so a recording's numbers pass at memory speed.
constexpr auto kStructural = [] {
    std::array<bool, 256> table{};
    for (const char c : {'"', '[', ']', '{', '}'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

std::size_t container_end(std::string_view text, std::size_t index) {
    std::size_t depth = 0;
    for (; index < text.size(); ++index) {
        const char c = text[index];
        if (!kStructural[static_cast<unsigned char>(c)]) continue;
        if (c == '"') {
            for (++index; index < text.size() && text[index] != '"'; ++index)
                if (text[index] == '\\') ++index;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (--depth == 0) {
            return index + 1;
        }
    }
    return text.size();
}

// Bytes that end the plain run of a string: the closing quote, a backslash, a control character.
constexpr auto kStringStops = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if ((c & 0xe0) == 0xc0) {
            length = 2, code = c & 0x1f, minimum = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3, code = c & 0x0f, minimum = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4, code = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xc0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3f);
        }
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        p += length;
    }
    return true;
}

// Parsed text keeps one member per key: the later value, at the place of the first.
void keep_later_of_repeated_keys(Object& members) {
    const std::size_t n = members.size();
    if (n < 2) return;
    std::vector<bool> repeated(n, false);
    bool any = false;
    auto merge = [&](std::size_t first, std::size_t later) {
        members[first].second = std::move(members[later].second);
        repeated[later] = any = true;
    };
    if (n <= 8) {
        for (std::size_t later = 1; later < n; ++later)
            for (std::size_t first = 0; first < later; ++first)
                if (!repeated[first] && members[first].first == members[later].first) {
                    merge(first, later);
                    break;
                }
    } else {
        std::unordered_map<std::string_view, std::size_t> first_of;
        first_of.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [it, inserted] = first_of.try_emplace(members[i].first, i);
            if (!inserted) merge(it->second, i);
        }
    }
    if (!any) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!repeated[i]) {
            if (kept != i) members[kept] = std::move(members[i]);
            ++kept;
        }
    members.resize(kept);
}

}  // namespace

// --- Errors -------------------------------------------------------------------------

bool TextSource::fail_at(std::size_t index, Syntax code) {
    failed_ = true;
    error_.message = std::string(syntax_text(static_cast<int>(code)));
    error_.line = 1;
    error_.column = 0;
    // Counting happens only here, once per failed read.
    for (std::size_t i = 0; i < index && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++error_.line;
            error_.column = 0;
        } else {
            ++error_.column;
        }
    }
    return false;
}

bool TextSource::fail(std::string message) {
    failed_ = true;
    error_ = ReadError{std::move(message)};
    return false;
}

void TextSource::place_error_here() {
    if (!failed_ || error_.line != 0) return;
    std::string message = std::move(error_.message);
    fail_at(index_, Syntax::EofWhileParsingValue);
    error_.message = std::move(message);
}

bool TextSource::fail_here(std::string message) {
    fail(std::move(message));
    place_error_here();
    return false;
}

bool TextSource::fail_wrong_type(const Expected& expected) {
    std::string found;
    switch (peek()) {
    case 'n':
        ++index_;
        if (!parse_ident("ull")) return false;
        found = describe_null();
        break;
    case 't':
        ++index_;
        if (!parse_ident("rue")) return false;
        found = describe_bool(true);
        break;
    case 'f':
        ++index_;
        if (!parse_ident("alse")) return false;
        found = describe_bool(false);
        break;
    case '-':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
        const bool positive = peek() != '-';
        if (!positive) ++index_;
        Number n;
        if (!parse_integer(positive, n)) return false;
        found = n.describe();
        break;
    }
    case '"': {
        ++index_;
        std::string_view text;
        if (!parse_str(text)) return false;
        found = describe_string(text);
        break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return fail_peeked(Syntax::ExpectedSomeValue);
    }
    return fail_here(invalid_type(found, expected));
}

// --- Whitespace, brackets and depth -------------------------------------------------

int TextSource::peek_past_whitespace() {
    while (index_ < text_.size()) {
        const char c = text_[index_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++index_;
    }
    return -1;
}

bool TextSource::enter() {
    if (--remaining_depth_ == 0) return fail_peeked(Syntax::RecursionLimitExceeded);
    ++index_;
    return true;
}

bool TextSource::open(char bracket, const Expected& expected) {
    const int c = peek_past_whitespace();
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c != bracket) return fail_wrong_type(expected);
    return enter();
}

int TextSource::open_either(const Expected& expected) {
    const int c = peek_past_whitespace();
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c != '[' && c != '{') return fail_wrong_type(expected);
    return enter() ? c : 0;
}

bool TextSource::close_array(bool ok) {
    const int c = peek_past_whitespace();
    if (!ok) {
        // An error without a position takes the place after the array's end.
        if (c == ']') {
            ++index_;
        } else if (c == ',') {
            ++index_;
            peek_past_whitespace();
        }
        place_error_here();
        return false;
    }
    if (c == ']') {
        ++index_;
        return true;
    }
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingList);
    if (c == ',') {
        ++index_;
        return fail_peeked(peek_past_whitespace() == ']' ? Syntax::TrailingComma : Syntax::TrailingCharacters);
    }
    return fail_peeked(Syntax::TrailingCharacters);
}

bool TextSource::close_object(bool ok) {
    const int c = peek_past_whitespace();
    if (!ok) {
        if (c == '}') ++index_;
        place_error_here();
        return false;
    }
    if (c == '}') {
        ++index_;
        return true;
    }
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingObject);
    return fail_peeked(c == ',' ? Syntax::TrailingComma : Syntax::TrailingCharacters);
}

bool TextSource::colon() {
    const int c = peek_past_whitespace();
    if (c == ':') {
        ++index_;
        return true;
    }
    return fail_peeked(c < 0 ? Syntax::EofWhileParsingObject : Syntax::ExpectedColon);
}

bool TextSource::Elements::next(bool& has) {
    TextSource& s = source_;
    const int c = s.peek_past_whitespace();
    if (c < 0) return s.fail_peeked(Syntax::EofWhileParsingList);
    has = false;
    if (c == ']') return true;
    if (first_) {
        first_ = false;
        has = true;
        return true;
    }
    if (c != ',') return s.fail_peeked(Syntax::ExpectedListCommaOrEnd);
    ++s.index_;
    const int after = s.peek_past_whitespace();
    if (after == ']') return s.fail_peeked(Syntax::TrailingComma);
    if (after < 0) return s.fail_peeked(Syntax::EofWhileParsingValue);
    has = true;
    return true;
}

bool TextSource::Members::next_key(bool& has, std::string_view& key) {
    TextSource& s = source_;
    int c = s.peek_past_whitespace();
    has = false;
    if (c == '}') return true;
    if (c < 0) return s.fail_peeked(Syntax::EofWhileParsingObject);
    if (first_) {
        first_ = false;
    } else if (c == ',') {
        ++s.index_;
        c = s.peek_past_whitespace();
    } else {
        return s.fail_peeked(Syntax::ExpectedObjectCommaOrEnd);
    }
    if (c == '"') {
        ++s.index_;
        has = true;
        return s.parse_str(key);
    }
    if (c == '}') return s.fail_peeked(Syntax::TrailingComma);
    return s.fail_peeked(c < 0 ? Syntax::EofWhileParsingValue : Syntax::KeyMustBeAString);
}

bool TextSource::Members::begin_value() { return source_.colon(); }

bool TextSource::Members::skip_value() { return source_.colon() && source_.skip_value(); }

bool TextSource::finish() {
    if (peek_past_whitespace() >= 0) return fail_peeked(Syntax::TrailingCharacters);
    return true;
}

// --- Strings ------------------------------------------------------------------------

bool TextSource::parse_str(std::string_view& out) {
    std::size_t start = index_;
    bool copied = false;
    scratch_.clear();
    for (;;) {
        while (index_ < text_.size() && !kStringStops[static_cast<unsigned char>(text_[index_])]) ++index_;
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingString);
        const char c = text_[index_];
        if (c == '"') {
            if (copied) {
                scratch_.append(text_.data() + start, index_ - start);
                out = scratch_;
            } else {
                out = text_.substr(start, index_ - start);
            }
            ++index_;
            return is_valid_utf8(out) || fail_consumed(Syntax::InvalidUnicodeCodePoint);
        }
        if (c == '\\') {
            scratch_.append(text_.data() + start, index_ - start);
            copied = true;
            ++index_;
            if (!parse_escape()) return false;
            start = index_;
            continue;
        }
        ++index_;
        return fail_consumed(Syntax::ControlCharacterWhileParsingString);
    }
}

bool TextSource::parse_escape() {
    if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingString);
    switch (text_[index_++]) {
    case '"': scratch_ += '"'; return true;
    case '\\': scratch_ += '\\'; return true;
    case '/': scratch_ += '/'; return true;
    case 'b': scratch_ += '\b'; return true;
    case 'f': scratch_ += '\f'; return true;
    case 'n': scratch_ += '\n'; return true;
    case 'r': scratch_ += '\r'; return true;
    case 't': scratch_ += '\t'; return true;
    case 'u': return parse_unicode_escape();
    default: return fail_consumed(Syntax::InvalidEscape);
    }
}

bool TextSource::decode_hex_escape(std::uint16_t& out) {
    if (text_.size() - index_ < 4) {
        index_ = text_.size();
        return fail_consumed(Syntax::EofWhileParsingString);
    }
    int value = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(text_[index_ + i]);
        valid = valid && digit >= 0;
        value = value * 16 + digit;
    }
    index_ += 4;
    if (!valid) return fail_consumed(Syntax::InvalidEscape);
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool TextSource::parse_unicode_escape() {
    std::uint16_t first = 0;
    if (!decode_hex_escape(first)) return false;
    if (first >= 0xdc00 && first <= 0xdfff) return fail_consumed(Syntax::LoneLeadingSurrogateInHexEscape);
    if (first < 0xd800 || first > 0xdbff) {
        append_utf8(scratch_, first);
        return true;
    }
    // A leading surrogate: a \u escape of a trailing one must follow.
    for (const char expected : {'\\', 'u'}) {
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingString);
        if (text_[index_++] != expected) return fail_consumed(Syntax::UnexpectedEndOfHexEscape);
    }
    std::uint16_t second = 0;
    if (!decode_hex_escape(second)) return false;
    if (second < 0xdc00 || second > 0xdfff) return fail_consumed(Syntax::LoneLeadingSurrogateInHexEscape);
    append_utf8(scratch_, 0x10000 + ((static_cast<std::uint32_t>(first - 0xd800) << 10) | (second - 0xdc00)));
    return true;
}

// A skipped string is only checked for its end, control characters and escapes.
bool TextSource::ignore_str() {
    for (;;) {
        while (index_ < text_.size() && !kStringStops[static_cast<unsigned char>(text_[index_])]) ++index_;
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingString);
        const char c = text_[index_];
        if (c == '"') {
            ++index_;
            return true;
        }
        if (c != '\\') return fail_consumed(Syntax::ControlCharacterWhileParsingString);
        ++index_;
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingString);
        switch (text_[index_++]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': {
            std::uint16_t ignored = 0;
            if (!decode_hex_escape(ignored)) return false;
            break;
        }
        default: return fail_consumed(Syntax::InvalidEscape);
        }
    }
}

bool TextSource::read_str(std::string_view& out, const Expected& expected) {
    const int c = peek_past_whitespace();
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c != '"') return fail_wrong_type(expected);
    ++index_;
    return parse_str(out);
}

bool TextSource::read_string(std::string& out) {
    std::string_view text;
    if (!read_str(text, Expected{"a string"})) return false;
    out.assign(text);
    return true;
}

// --- Literals and numbers -----------------------------------------------------------

bool TextSource::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingValue);
        if (text_[index_++] != expected) return fail_consumed(Syntax::ExpectedSomeIdent);
    }
    return true;
}

bool TextSource::parse_integer(bool positive, Number& out) {
    const std::size_t start = positive ? index_ : index_ - 1;
    if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingValue);
    const char c = text_[index_++];
    std::uint64_t significand = 0;
    if (c == '0') {
        if (is_digit(peek())) return fail_peeked(Syntax::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 10;
        constexpr std::uint64_t last_digit = std::numeric_limits<std::uint64_t>::max() % 10;
        while (is_digit(peek())) {
            const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
            // Too long for 64 bits: the number is read on as a float.
            if (significand >= limit && (significand > limit || digit > last_digit))
                return parse_float_tail(positive, start, true, out);
            ++index_;
            significand = significand * 10 + digit;
        }
    } else {
        return fail_consumed(Syntax::InvalidNumber);
    }
    const int next = peek();
    if (next == '.' || next == 'e' || next == 'E') return parse_float_tail(positive, start, significand != 0, out);
    if (positive) {
        out = Number{Number::Kind::Unsigned, significand};
    } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
        // -0 and integers below the signed range are floats.
        out = Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
    } else {
        out = Number{Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - significand)};
    }
    return true;
}

bool TextSource::parse_float_tail(bool positive, std::size_t start, bool nonzero, Number& out) {
    while (is_digit(peek())) ++index_;
    if (peek() == '.') {
        ++index_;
        const std::size_t digits = index_;
        while (is_digit(peek())) {
            if (text_[index_] != '0') nonzero = true;
            ++index_;
        }
        if (index_ == digits)
            return fail_peeked(peek() < 0 ? Syntax::EofWhileParsingValue : Syntax::InvalidNumber);
    }
    if (peek() == 'e' || peek() == 'E') {
        ++index_;
        bool positive_exponent = true;
        if (peek() == '+' || peek() == '-') positive_exponent = text_[index_++] == '+';
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingValue);
        if (!is_digit(text_[index_++])) return fail_consumed(Syntax::InvalidNumber);
        std::int64_t exponent = text_[index_ - 1] - '0';
        while (is_digit(peek())) {
            exponent = exponent * 10 + (text_[index_++] - '0');
            if (exponent > std::numeric_limits<std::int32_t>::max()) {
                if (nonzero && positive_exponent) return fail_consumed(Syntax::NumberOutOfRange);
                while (is_digit(peek())) ++index_;
                out = Number{Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
                return true;
            }
        }
    }
    return finish_float(positive, start, out);
}

bool TextSource::finish_float(bool positive, std::size_t start, Number& out) {
    double value = 0.0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + index_;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc()) {
        out = Number{Number::Kind::Float, 0, 0, value};
        return true;
    }
    // Out of range: too large fails, too small is zero. The decimal exponent of the first
    // significant digit tells the two apart.
    std::string_view digits(first, static_cast<std::size_t>(last - first));
    const std::size_t e = std::min(digits.find_first_of("eE"), digits.size());
    std::int64_t exponent = 0;
    if (e < digits.size()) {
        std::string_view exp = digits.substr(e + 1);
        const bool negative = exp.front() == '-';
        if (exp.front() == '+' || exp.front() == '-') exp.remove_prefix(1);
        std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
        if (negative) exponent = -exponent;
    }
    const std::string_view mantissa = digits.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first_significant = mantissa.find_first_of("123456789");
    if (first_significant != std::string_view::npos) {
        const auto position = static_cast<std::int64_t>(point) - static_cast<std::int64_t>(first_significant);
        const std::int64_t magnitude = (first_significant < point ? position : position + 1) + exponent;
        if (magnitude > 0) return fail_consumed(Syntax::NumberOutOfRange);
    }
    out = Number{Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
    return true;
}

bool TextSource::ignore_number() {
    if (peek() == '-') ++index_;
    const int c = peek();
    if (c >= 0) ++index_;
    if (c == '0') {
        if (is_digit(peek())) return fail_peeked(Syntax::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
        while (is_digit(peek())) ++index_;
    } else {
        return fail_consumed(Syntax::InvalidNumber);
    }
    if (peek() == '.') {
        ++index_;
        if (!is_digit(peek())) return fail_peeked(Syntax::InvalidNumber);
        while (is_digit(peek())) ++index_;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++index_;
        if (peek() == '+' || peek() == '-') ++index_;
        const int first = peek();
        if (first >= 0) ++index_;
        if (!is_digit(first)) return fail_consumed(Syntax::InvalidNumber);
        while (is_digit(peek())) ++index_;
    }
    return true;
}

bool TextSource::read_number(Number& out, const Expected& expected) {
    const int c = peek_past_whitespace();
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c == '-') {
        ++index_;
        return parse_integer(false, out);
    }
    if (is_digit(c)) return parse_integer(true, out);
    return fail_wrong_type(expected);
}

bool TextSource::read_double(double& out) {
    Number n;
    if (!read_number(n, Expected{"f64"})) return false;
    out = to_double(n);
    return true;
}

bool TextSource::read_bool(bool& out) {
    const int c = peek_past_whitespace();
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c == 't' || c == 'f') {
        ++index_;
        out = c == 't';
        return parse_ident(out ? "rue" : "alse");
    }
    return fail_wrong_type(Expected{"a boolean"});
}

bool TextSource::read_null_or_value(bool& is_null) {
    is_null = peek_past_whitespace() == 'n';
    if (!is_null) return true;
    ++index_;
    return parse_ident("ull");
}

// --- Enumerations and tagged records ------------------------------------------------

bool TextSource::read_identifier(std::span<const std::string_view> names, std::size_t& index) {
    std::string_view text;
    if (!read_str(text, Expected{"variant identifier"})) return false;
    const auto found = std::find(names.begin(), names.end(), text);
    if (found == names.end()) return fail_here(unknown_variant(text, names));
    index = static_cast<std::size_t>(found - names.begin());
    return true;
}

bool TextSource::read_enum(std::span<const std::string_view> names, std::size_t& index) {
    const int c = peek_past_whitespace();
    if (c == '"') return read_identifier(names, index);
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c != '{') return fail_peeked(Syntax::ExpectedSomeValue);
    if (!enter()) return false;
    const bool ok = [&] {
        if (!read_identifier(names, index) || !colon()) return false;
        // The case's value must be null.
        const int value = peek_past_whitespace();
        if (value < 0) return fail_peeked(Syntax::EofWhileParsingValue);
        if (value != 'n') return fail_wrong_type(Expected{"unit"});
        ++index_;
        return parse_ident("ull");
    }();
    ++remaining_depth_;
    if (!ok) return false;
    const int end = peek_past_whitespace();
    if (end == '}') {
        ++index_;
        return true;
    }
    return fail_consumed(end < 0 ? Syntax::EofWhileParsingObject : Syntax::ExpectedSomeValue);
}

bool TextSource::read_tagged(const Expected& expected, std::string_view tag_key,
                             std::span<const std::string_view> tags, std::size_t& kind, Value& content) {
    const int bracket = open_either(expected);
    if (bracket == '{') {
        Members members(*this);
        Object rest;
        const bool ok = [&] {
            bool tag_seen = false;
            for (;;) {
                bool has = false;
                std::string_view key;
                if (!members.next_key(has, key)) return false;
                if (!has) break;
                if (key == tag_key) {
                    if (tag_seen) return fail(duplicate_field(tag_key));
                    tag_seen = true;
                    if (!colon() || !read_identifier(tags, kind)) return false;
                    continue;
                }
                std::string name(key);
                Value value;
                if (!colon() || !parse_value(&value, true)) return false;
                rest.emplace_back(std::move(name), std::move(value));
            }
            return tag_seen || fail(missing_field(tag_key));
        }();
        ++remaining_depth_;
        if (!close_object(ok)) return false;
        content = Value(std::move(rest));
        return true;
    }
    if (bracket == '[') {
        Elements elements(*this);
        Array rest;
        const bool ok = [&] {
            bool has = false;
            if (!elements.next(has)) return false;
            if (!has) return fail(missing_field(tag_key));
            if (!read_identifier(tags, kind)) return false;
            for (;;) {
                if (!elements.next(has)) return false;
                if (!has) return true;
                if (!parse_value(&rest.emplace_back(), true)) return false;
            }
        }();
        ++remaining_depth_;
        if (!close_array(ok)) return false;
        content = Value(std::move(rest));
        return true;
    }
    return false;
}

// --- Untyped values -----------------------------------------------------------------

bool TextSource::read_value(Value& out) { return parse_value(&out, false); }

bool TextSource::check_value() { return parse_value(nullptr, false); }

// Without out the value is only checked, by the same rules, and nothing is built.
bool TextSource::parse_value(Value* out, bool keep_repeated_keys) {
    const int c = peek_past_whitespace();
    switch (c) {
    case -1: return fail_peeked(Syntax::EofWhileParsingValue);
    case 'n':
        ++index_;
        if (out) *out = Value();
        return parse_ident("ull");
    case 't':
    case 'f':
        ++index_;
        if (out) *out = Value(c == 't');
        return parse_ident(c == 't' ? "rue" : "alse");
    case '"': {
        ++index_;
        std::string_view text;
        if (!parse_str(text)) return false;
        if (out) *out = Value(text);
        return true;
    }
    case '[': {
        if (!enter()) return false;
        Array elements;
        Elements cursor(*this);
        const bool ok = [&] {
            for (;;) {
                bool has = false;
                if (!cursor.next(has)) return false;
                if (!has) return true;
                if (!parse_value(out ? &elements.emplace_back() : nullptr, keep_repeated_keys)) return false;
            }
        }();
        ++remaining_depth_;
        if (!close_array(ok)) return false;
        if (out) *out = Value(std::move(elements));
        return true;
    }
    case '{': {
        if (!enter()) return false;
        Object members;
        Members cursor(*this);
        const bool ok = [&] {
            for (;;) {
                bool has = false;
                std::string_view key;
                if (!cursor.next_key(has, key)) return false;
                if (!has) return true;
                Value* value = out ? &members.emplace_back(std::string(key), Value()).second : nullptr;
                if (!colon() || !parse_value(value, keep_repeated_keys)) return false;
            }
        }();
        ++remaining_depth_;
        if (!close_object(ok)) return false;
        if (!out) return true;
        if (!keep_repeated_keys) keep_later_of_repeated_keys(members);
        *out = Value(std::move(members));
        return true;
    }
    default: break;
    }
    if (c != '-' && !is_digit(c)) return fail_peeked(Syntax::ExpectedSomeValue);
    if (c == '-') ++index_;
    Number n;
    if (!parse_integer(c != '-', n)) return false;
    if (!out) return true;
    switch (n.kind) {
    case Number::Kind::Unsigned: *out = Value(n.u); break;
    case Number::Kind::Signed: *out = Value(n.i); break;
    case Number::Kind::Float: *out = Value(n.f); break;
    }
    return true;
}

bool TextSource::read_member_texts(std::vector<MemberText>& out) {
    if (!open('{', Expected{"a map"})) return false;
    Members cursor(*this);
    const bool ok = [&] {
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!cursor.next_key(has, key)) return false;
            if (!has) return true;
            std::string name(key);
            if (!colon()) return false;
            const int c = peek_past_whitespace();
            const std::size_t start = index_;
            // An array or object is checked when its member is read; other values here.
            if (c == '[' || c == '{')
                index_ = container_end(text_, index_);
            else if (!check_value())
                return false;
            out.push_back({std::move(name), text_.substr(start, index_ - start)});
        }
    }();
    ++remaining_depth_;
    return close_object(ok) && finish();
}

// Skipping checks only that the text is well-formed; it nests without a depth limit,
// keeping the open brackets in a string instead of on the call stack.
bool TextSource::skip_value() {
    skipped_any_ = true;
    std::string open_brackets;
    bool in_container_start = false;  // just after an opening bracket
    for (;;) {
        const int c = peek_past_whitespace();
        switch (c) {
        case -1: return fail_peeked(Syntax::EofWhileParsingValue);
        case 'n': ++index_; if (!parse_ident("ull")) return false; break;
        case 't': ++index_; if (!parse_ident("rue")) return false; break;
        case 'f': ++index_; if (!parse_ident("alse")) return false; break;
        case '"': ++index_; if (!ignore_str()) return false; break;
        case '[':
        case '{':
            ++index_;
            open_brackets += static_cast<char>(c);
            in_container_start = true;
            break;
        default:
            if (c != '-' && !is_digit(c)) return fail_peeked(Syntax::ExpectedSomeValue);
            if (!ignore_number()) return false;
        }
        // After a value (or an opening bracket): close what ends here, then find the next value.
        for (;;) {
            if (open_brackets.empty()) return true;
            const char frame = open_brackets.back();
            const int next = peek_past_whitespace();
            if (next < 0)
                return fail_peeked(frame == '[' ? Syntax::EofWhileParsingList : Syntax::EofWhileParsingObject);
            if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
                ++index_;
                open_brackets.pop_back();
                in_container_start = false;
                continue;
            }
            if (in_container_start) {
                in_container_start = false;
                break;
            }
            if (next != ',')
                return fail_peeked(frame == '[' ? Syntax::ExpectedListCommaOrEnd : Syntax::ExpectedObjectCommaOrEnd);
            ++index_;
            break;
        }
        if (open_brackets.back() == '{') {
            const int quote = peek_past_whitespace();
            if (quote < 0) return fail_peeked(Syntax::EofWhileParsingObject);
            if (quote != '"') return fail_peeked(Syntax::KeyMustBeAString);
            ++index_;
            if (!ignore_str() || !colon()) return false;
        }
    }
}

}  // namespace json
