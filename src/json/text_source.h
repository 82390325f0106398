#pragma once
// The pull reader over JSON text. Records read straight from the text through it, with no
// value tree in between. Every error ends with its line and column: a syntax error found on
// a byte that was only looked at counts that byte, an error raised after a value was read
// counts the bytes consumed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/read_support.h"
#include "json/value.h"

namespace json {

// A member of an object: its key and the text of its value.
struct MemberText {
    std::string key;
    std::string_view text;
};

class TextSource {
public:
    // enclosing_levels: how deep the text sits inside a larger one (for the nesting limit).
    explicit TextSource(std::string_view text, int enclosing_levels = 0)
        : text_(text), remaining_depth_(128 - enclosing_levels) {}

    const ReadError& error() const { return error_; }

    // Records an error without a position; the innermost reader still open gives it one.
    bool fail(std::string message);

    // --- Plain values -----------------------------------------------------------------
    bool read_bool(bool& out);
    bool read_number(Number& out, const Expected& expected);
    template <class I>
    bool read_integer(I& out) {
        Number n;
        if (!read_number(n, Expected{integer_name<I>()})) return false;
        if (auto message = to_integer(n, out)) return fail_here(std::move(*message));
        return true;
    }
    bool read_double(double& out);
    bool read_string(std::string& out);
    // A string handed to parse, which returns an error message or nothing.
    template <class Parse>
    bool read_parsed_string(const Expected& expected, Parse&& parse) {
        std::string_view text;
        if (!read_str(text, expected)) return false;
        if (auto message = parse(text)) return fail_here(std::move(*message));
        return true;
    }
    // null is consumed and reported; anything else is left for the value's own reader.
    bool read_null_or_value(bool& is_null);
    // One of the names, as a string or as an object whose only key is the name and whose
    // value is null.
    bool read_enum(std::span<const std::string_view> names, std::size_t& index);
    bool read_value(Value& out);
    // Checks the value by the rules of read_value without building it.
    bool check_value();
    bool skip_value();
    // Whether a value was skipped (an unknown key): skipping checks less than reading.
    bool skipped_any() const { return skipped_any_; }

    // The members of an object as keys and value texts, in order, repeated keys kept. The
    // object's own syntax is checked; an array or object value only as far as finding its end.
    bool read_member_texts(std::vector<MemberText>& out);

    // --- Arrays -----------------------------------------------------------------------
    class Elements {
    public:
        // Moves to the next element; has is false at the end of the array.
        bool next(bool& has);

    private:
        friend class TextSource;
        explicit Elements(TextSource& source) : source_(source) {}
        TextSource& source_;
        bool first_ = true;
    };

    // --- Objects ----------------------------------------------------------------------
    class Members {
    public:
        // Moves to the next key; has is false at the end of the object. The key stays
        // valid until the member's value is read.
        bool next_key(bool& has, std::string_view& key);
        // Enters the value of the current member.
        bool begin_value();
        bool skip_value();

    private:
        friend class TextSource;
        explicit Members(TextSource& source) : source_(source) {}
        TextSource& source_;
        bool first_ = true;
    };

    template <class Body>
    bool read_array(const Expected& expected, Body&& body) {
        return open('[', expected) && within_array(body);
    }

    template <class Body>
    bool read_object(const Expected& expected, Body&& body) {
        return open('{', expected) && within_object(body);
    }

    // A record: either its object form or its array form.
    template <class ObjectBody, class ArrayBody>
    bool read_record(const Expected& expected, ObjectBody&& object_body, ArrayBody&& array_body) {
        const int bracket = open_either(expected);
        if (bracket == '[') return within_array(array_body);
        if (bracket == '{') return within_object(object_body);
        return false;
    }

    // A tagged record: an object holding the tag key, or an array whose first element is the
    // tag. Everything else is copied, in order, into content for the kind's own reader.
    bool read_tagged(const Expected& expected, std::string_view tag_key, std::span<const std::string_view> tags,
                     std::size_t& kind, Value& content);

    // After the top-level value only whitespace may follow.
    bool finish();

private:
    enum class Syntax {
        EofWhileParsingList,
        EofWhileParsingObject,
        EofWhileParsingString,
        EofWhileParsingValue,
        ExpectedColon,
        ExpectedListCommaOrEnd,
        ExpectedObjectCommaOrEnd,
        ExpectedSomeIdent,
        ExpectedSomeValue,
        InvalidEscape,
        InvalidNumber,
        NumberOutOfRange,
        InvalidUnicodeCodePoint,
        ControlCharacterWhileParsingString,
        KeyMustBeAString,
        LoneLeadingSurrogateInHexEscape,
        TrailingComma,
        TrailingCharacters,
        UnexpectedEndOfHexEscape,
        RecursionLimitExceeded,
    };

    // The next byte after whitespace, or -1 at the end of the text.
    int peek_past_whitespace();
    int peek() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
    static bool is_digit(int c) { return c >= '0' && c <= '9'; }

    bool fail_at(std::size_t index, Syntax code);
    // The byte looked at counts: the error stands on it.
    bool fail_peeked(Syntax code) { return fail_at(index_ < text_.size() ? index_ + 1 : index_, code); }
    // Only the consumed bytes count.
    bool fail_consumed(Syntax code) { return fail_at(index_, code); }
    bool fail_here(std::string message);
    void place_error_here();
    // The error for a value of the wrong kind, named after reading it.
    bool fail_wrong_type(const Expected& expected);

    bool enter();
    bool open(char bracket, const Expected& expected);
    // Runs body over the array or object just entered, then leaves it: the depth is given
    // back and the closing bracket checked (or, after a failure, the error placed).
    template <class Body>
    bool within_array(Body&& body) {
        Elements elements(*this);
        const bool ok = body(elements);
        ++remaining_depth_;
        return close_array(ok);
    }
    template <class Body>
    bool within_object(Body&& body) {
        Members members(*this);
        const bool ok = body(members);
        ++remaining_depth_;
        return close_object(ok);
    }
    int open_either(const Expected& expected);
    bool close_array(bool ok);
    bool close_object(bool ok);
    bool colon();

    bool read_str(std::string_view& out, const Expected& expected);
    bool parse_str(std::string_view& out);
    bool parse_escape();
    bool parse_unicode_escape();
    bool decode_hex_escape(std::uint16_t& out);
    bool ignore_str();
    bool parse_ident(std::string_view rest);
    bool parse_integer(bool positive, Number& out);
    bool parse_float_tail(bool positive, std::size_t start, bool nonzero, Number& out);
    bool finish_float(bool positive, std::size_t start, Number& out);
    bool ignore_number();
    bool read_identifier(std::span<const std::string_view> names, std::size_t& index);
    bool parse_value(Value* out, bool keep_repeated_keys);

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_;
    std::string scratch_;
    ReadError error_;
    bool failed_ = false;
    bool skipped_any_ = false;
};

}  // namespace json
