// The scanning half of the JSON text reader: whitespace, strings with their escapes and
// UTF-8 check, literals and numbers, and the syntax errors with their line and column. The
// reader protocol over them (brackets, records, enumerations, values) is in text_source.cpp.
#include "json/text_source.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/utf8.h"

namespace json {

namespace {

// Indexes by the integer value of a Syntax code, so the texts must keep the enumerator order; code
// must be a valid enumerator.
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

// Bytes that end the plain run of a string: the closing quote, a backslash, a control character.
constexpr auto kStringStops = [] {
    // Indexed by the byte as unsigned char, so bytes from 0x80 up count as plain; parse_str checks
    // UTF-8 once the string is complete.
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Returns -1 for a non-hex byte, which decode_hex_escape treats as an invalid escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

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

// Gives a failure with no position the current index as its place: fail_at supplies line and
// column, and the saved message replaces its own. An error that already has a line keeps it.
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

// Skips only the four JSON whitespace bytes and returns the next byte as 0 to 255 without
// consuming it, or -1 at the end.
int TextSource::peek_past_whitespace() {
    while (index_ < text_.size()) {
        const char c = text_[index_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++index_;
    }
    return -1;
}

// Called past the opening quote. Without escapes, out views the text itself; after an escape, out
// views scratch_ and stays good only until the next call clears it.
bool TextSource::parse_str(std::string_view& out) {
    std::size_t start = index_;
    bool copied = false;
    scratch_.clear();
    for (;;) {
        while (index_ < text_.size() && !kStringStops[static_cast<unsigned char>(text_[index_])]) ++index_;
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingString);
        const char c = text_[index_];
        if (c == '"') {
            // The run after the last escape is still to be gathered.
            if (copied) {
                scratch_.append(text_.data() + start, index_ - start);
                out = scratch_;
            } else {
                out = text_.substr(start, index_ - start);
            }
            ++index_;
            // The check covers decoded escapes too.
            return utf8::is_valid(out) || fail_consumed(Syntax::InvalidUnicodeCodePoint);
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

// With fewer than four bytes left it moves to the end and reports an unterminated string;
// otherwise all four are consumed before an invalid digit fails. "00e9" stores 0xe9.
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
        utf8::append(scratch_, first);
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
    utf8::append(scratch_, 0x10000 + ((static_cast<std::uint32_t>(first - 0xd800) << 10) | (second - 0xdc00)));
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
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': break;
        case 'u': {
            std::uint16_t ignored = 0;
            if (!decode_hex_escape(ignored)) return false;
            break;
        }
        default: return fail_consumed(Syntax::InvalidEscape);
        }
    }
}

bool TextSource::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingValue);
        if (text_[index_++] != expected) return fail_consumed(Syntax::ExpectedSomeIdent);
    }
    return true;
}

// Called with index_ on the first digit; for a negative number start backs up over the minus sign
// so from_chars later sees the sign. A 0 followed by a digit is invalid.
bool TextSource::parse_integer(bool positive, Number& out) {
    const std::size_t start = positive ? index_ : index_ - 1;
    if (index_ == text_.size()) return fail_consumed(Syntax::EofWhileParsingValue);
    const char c = text_[index_++];
    std::uint64_t significand = 0;
    if (c == '0') {
        if (is_digit(peek())) return fail_peeked(Syntax::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        // The uint64 maximum is 18446744073709551615, so limit is 1844674407370955161 and
        // last_digit 5; in "18446744073709551616" the final 6 fails the test and the number goes
        // on as a float.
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
    // Whether the integer part is nonzero tells parse_float_tail if a huge exponent overflows or
    // gives zero.
    if (next == '.' || next == 'e' || next == 'E') return parse_float_tail(positive, start, significand != 0, out);
    if (positive) {
        out = Number{Number::Kind::Unsigned, significand};
    } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
        // -0 and integers below the signed range are floats.
        out = Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
    } else {
        // For 2^63 the unsigned negation wraps back to 2^63 and converts to the int64 minimum, so
        // "-9223372036854775808" stays Signed.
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
        // No digit after the point: the end of text reports an unfinished value, and any other
        // byte an invalid number.
        if (index_ == digits) return fail_peeked(peek() < 0 ? Syntax::EofWhileParsingValue : Syntax::InvalidNumber);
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
            // Past the int32 maximum the exponent is settled here: a nonzero number with a
            // positive exponent is out of range, and anything else is a zero with the number's
            // sign, so "1e-9999999999" gives 0.0. Stopping here keeps exponent far from the int64
            // limit.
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

// Parses the whole number text from start, sign included; only when from_chars reports an error
// does the magnitude test below run.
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
    // Exponents beyond the int32 range never get here, so this one fits.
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
        // magnitude is one more than the decimal exponent of the first significant digit, so it is
        // positive only for values of at least 1: "-123.4e308" gives 3 + 308 = 311, out of range;
        // "0.001e-400" gives -3 + 1 - 400 = -402, zero.
        const std::int64_t magnitude = (first_significant < point ? position : position + 1) + exponent;
        if (magnitude > 0) return fail_consumed(Syntax::NumberOutOfRange);
    }
    // Reached also when no mantissa digit is nonzero; the zero keeps the number's sign.
    out = Number{Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
    return true;
}

// Checks the grammar without building a value, so a skipped number is never out of range. The
// first byte and the first exponent byte are consumed before their class is tested.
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

}  // namespace json
