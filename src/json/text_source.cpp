// The reader protocol over the JSON text: brackets and nesting depth, arrays, objects,
// records, enumerations, tagged records and untyped values. The scanning of strings,
// literals and numbers is in text_scanner.cpp.
#include "json/text_source.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace json {

namespace {

// Where an array or object ends if it is well-formed (it is checked later, when read): only
// strings and brackets are looked at, so a recording's numbers pass at memory speed.
constexpr auto kStructural = [] {
    // The table is built at compile time. It marks only the quote and the four bracket bytes;
    // every other entry stays false.
    std::array<bool, 256> table{};
    for (const char c : {'"', '[', ']', '{', '}'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Expects index at an opening bracket and returns the index one past its matching close, counting
// depth over both kinds of bracket alike. For [1,{"a":"]"}] from index 0 the depth goes 1, 2, 1, 0
// and 13 is returned; the ] inside the string is passed over.
std::size_t container_end(std::string_view text, std::size_t index) {
    std::size_t depth = 0;
    for (; index < text.size(); ++index) {
        const char c = text[index];
        if (!kStructural[static_cast<unsigned char>(c)]) continue;
        if (c == '"') {
            // Inside a string a backslash steps over the byte after it, so an escaped quote does
            // not end the string. The outer loop's increment then moves past the closing quote.
            for (++index; index < text.size() && text[index] != '"'; ++index)
                if (text[index] == '\\') ++index;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (--depth == 0) {
            return index + 1;
        }
    }
    // An unclosed container runs to the end of the text, so the caller's next read meets end of
    // input there.
    return text.size();
}

// Parsed text keeps one member per key: the later value, at the place of the first.
void keep_later_of_repeated_keys(Object& members) {
    const std::size_t n = members.size();
    if (n < 2) return;
    // repeated marks each later occurrence of a key. Its value has been moved into the first
    // occurrence, and it is dropped at the end.
    std::vector<bool> repeated(n, false);
    bool any = false;
    auto merge = [&](std::size_t first, std::size_t later) {
        members[first].second = std::move(members[later].second);
        repeated[later] = any = true;
    };
    // Small objects are compared pairwise, at most 28 key comparisons for eight members, instead
    // of building a hash map.
    if (n <= 8) {
        for (std::size_t later = 1; later < n; ++later)
            for (std::size_t first = 0; first < later; ++first)
                if (!repeated[first] && members[first].first == members[later].first) {
                    merge(first, later);
                    break;
                }
    } else {
        // The map's keys view the members' own key strings, which stay in place because only
        // values are moved during this loop. try_emplace keeps the first index seen for a key.
        std::unordered_map<std::string_view, std::size_t> first_of;
        first_of.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [it, inserted] = first_of.try_emplace(members[i].first, i);
            if (!inserted) merge(it->second, i);
        }
    }
    if (!any) return;
    // Unmarked members are moved down in order, so a, b, a becomes a, b, with the a holding the
    // third value.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!repeated[i]) {
            if (kept != i) members[kept] = std::move(members[i]);
            ++kept;
        }
    members.resize(kept);
}

}  // namespace

// To name what was found, a scalar is parsed and consumed, so the error stands after it. If the
// scalar itself is malformed, that syntax error is reported instead. A bracket is named without
// being consumed.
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
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
        // The sign is consumed here and passed as positive, the same way read_number calls
        // parse_integer.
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
    // A byte that starts no value gives a syntax error rather than a type error.
    default: return fail_peeked(Syntax::ExpectedSomeValue);
    }
    return fail_here(invalid_type(found, expected));
}

bool TextSource::enter() {
    // The budget is spent before the check. With no enclosing levels, 127 containers can be open
    // at once and the 128th fails. The error stands on its bracket, which is not yet consumed.
    if (--remaining_depth_ == 0) return fail_peeked(Syntax::RecursionLimitExceeded);
    ++index_;
    return true;
}

bool TextSource::open(char bracket, const Expected& expected) {
    const int c = peek_past_whitespace();
    // End of text is a syntax error; any byte other than the bracket is a type error naming what
    // was found.
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c != bracket) return fail_wrong_type(expected);
    return enter();
}

int TextSource::open_either(const Expected& expected) {
    const int c = peek_past_whitespace();
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    if (c != '[' && c != '{') return fail_wrong_type(expected);
    // The failure paths return false, which converts to 0, so callers tell a bracket from a
    // failure by comparing with '[' and '{'.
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
        // place_error_here gives a recorded error that lacks a position the place reached here.
        // Stepping past a comma and its whitespace puts that place at the start of the next
        // element.
        place_error_here();
        return false;
    }
    // On success the body may have stopped before the end. For a body that reads two elements of
    // [1,2,3], the comma before 3 leads to TrailingCharacters, while [1,2,] gives TrailingComma.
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

// Works like close_array, except that on failure only a closing brace is stepped over. A comma
// left after the body stopped is always reported as a trailing comma.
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
    // End of text before the colon counts as end of text inside an object.
    return fail_peeked(c < 0 ? Syntax::EofWhileParsingObject : Syntax::ExpectedColon);
}

// The closing bracket is left unconsumed for close_array. The first call reports an element
// without needing a comma; each later call requires a comma and then a value, so [1,] fails with
// TrailingComma on the bracket.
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

// Consumes the separating comma and the key string, leaving the colon for begin_value, skip_value
// or colon. A closing brace straight after a comma is a trailing comma, and any key that is not a
// string is KeyMustBeAString.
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
    // Any byte left after whitespace, even a second value, counts as trailing characters.
    if (peek_past_whitespace() >= 0) return fail_peeked(Syntax::TrailingCharacters);
    return true;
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
    // The bytes are copied so that out owns them apart from the source text.
    out.assign(text);
    return true;
}

bool TextSource::read_number(Number& out, const Expected& expected) {
    const int c = peek_past_whitespace();
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    // A leading minus is consumed and passed as the sign. Any byte other than a minus or a digit,
    // such as a plus or a dot, is a type error.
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
        // out is written before the rest of the literal is checked, so it holds a value even when
        // the literal fails.
        out = c == 't';
        return parse_ident(out ? "rue" : "alse");
    }
    return fail_wrong_type(Expected{"a boolean"});
}

bool TextSource::read_null_or_value(bool& is_null) {
    // At end of text is_null is false and true is returned, leaving the end-of-input error to the
    // value's own reader.
    is_null = peek_past_whitespace() == 'n';
    if (!is_null) return true;
    ++index_;
    return parse_ident("ull");
}

bool TextSource::read_identifier(std::span<const std::string_view> names, std::size_t& index) {
    std::string_view text;
    if (!read_str(text, Expected{"variant identifier"})) return false;
    // Names are matched exactly and in order, so with duplicate names the first index is reported.
    const auto found = std::find(names.begin(), names.end(), text);
    if (found == names.end()) return fail_here(unknown_variant(text, names));
    index = static_cast<std::size_t>(found - names.begin());
    return true;
}

bool TextSource::read_enum(std::span<const std::string_view> names, std::size_t& index) {
    const int c = peek_past_whitespace();
    if (c == '"') return read_identifier(names, index);
    if (c < 0) return fail_peeked(Syntax::EofWhileParsingValue);
    // A byte that is neither a quote nor a brace is a syntax error here, not a type error as in
    // the other readers.
    if (c != '{') return fail_peeked(Syntax::ExpectedSomeValue);
    if (!enter()) return false;
    // Running the body in a lambda lets the depth be given back once, whether the body succeeded
    // or failed.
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
    // Another member after the null, as in {"A":null,"B":null}, fails at the comma, with only the
    // consumed bytes counted.
    return fail_consumed(end < 0 ? Syntax::EofWhileParsingObject : Syntax::ExpectedSomeValue);
}

bool TextSource::read_tagged(const Expected& expected, std::string_view tag_key, std::span<const std::string_view> tags,
                             std::size_t& kind, Value& content) {
    const int bracket = open_either(expected);
    // In object form the tag key may appear anywhere among the members. Every other member goes
    // into rest in order, and a second tag key is a duplicate_field error.
    if (bracket == '{') {
        Object rest;
        const bool ok = within_object([&](Members& members) {
            bool tag_seen = false;
            for (;;) {
                bool has = false;
                std::string_view key;
                if (!members.next_key(has, key)) return false;
                if (!has) break;
                if (key == tag_key) {
                    // fail records the error without a position; close_object then places it where
                    // reading stopped.
                    if (tag_seen) return fail(duplicate_field(tag_key));
                    tag_seen = true;
                    if (!colon() || !read_identifier(tags, kind)) return false;
                    continue;
                }
                // The key is copied before the colon and value are read, since its view is valid
                // only until then.
                std::string name(key);
                Value value;
                // Nested objects keep repeated keys, so the kind's own reader sees the members as
                // written.
                if (!colon() || !parse_value(&value, true)) return false;
                rest.emplace_back(std::move(name), std::move(value));
            }
            return tag_seen || fail(missing_field(tag_key));
        });
        if (!ok) return false;
        content = Value(std::move(rest));
        return true;
    }
    // In array form the first element must be the tag, and an empty array reports the tag as
    // missing. The remaining elements become content.
    if (bracket == '[') {
        Array rest;
        const bool ok = within_array([&](Elements& elements) {
            bool has = false;
            if (!elements.next(has)) return false;
            if (!has) return fail(missing_field(tag_key));
            if (!read_identifier(tags, kind)) return false;
            for (;;) {
                if (!elements.next(has)) return false;
                if (!has) return true;
                if (!parse_value(&rest.emplace_back(), true)) return false;
            }
        });
        if (!ok) return false;
        content = Value(std::move(rest));
        return true;
    }
    // open_either has already recorded the failure when it returns 0.
    return false;
}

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
        const bool ok = within_array([&](Elements& cursor) {
            for (;;) {
                bool has = false;
                if (!cursor.next(has)) return false;
                if (!has) return true;
                // When only checking, elements are parsed with no destination and the vector stays
                // empty.
                if (!parse_value(out ? &elements.emplace_back() : nullptr, keep_repeated_keys)) return false;
            }
        });
        if (!ok) return false;
        if (out) *out = Value(std::move(elements));
        return true;
    }
    case '{': {
        if (!enter()) return false;
        Object members;
        const bool ok = within_object([&](Members& cursor) {
            for (;;) {
                bool has = false;
                std::string_view key;
                if (!cursor.next_key(has, key)) return false;
                if (!has) return true;
                // Each member is appended before its value is parsed, with the key copied while
                // its view is still valid. The value is then parsed into place.
                Value* value = out ? &members.emplace_back(std::string(key), Value()).second : nullptr;
                if (!colon() || !parse_value(value, keep_repeated_keys)) return false;
            }
        });
        if (!ok) return false;
        if (!out) return true;
        // Repeated keys are resolved only after all members are read, so {"a":1,"a":2} yields one
        // member a holding 2. read_tagged passes true to keep them instead.
        if (!keep_repeated_keys) keep_later_of_repeated_keys(members);
        *out = Value(std::move(members));
        return true;
    }
    default: break;
    }
    // Anything not matched above must start a number.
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
    // The map must be the whole text, because finish requires only whitespace after it.
    if (!open('{', Expected{"a map"})) return false;
    const bool ok = within_object([&](Members& cursor) {
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!cursor.next_key(has, key)) return false;
            if (!has) return true;
            std::string name(key);
            if (!colon()) return false;
            const int c = peek_past_whitespace();
            // start is taken after whitespace, so each text begins at the value's first byte and
            // ends right after its last.
            const std::size_t start = index_;
            // An array or object is checked when its member is read; other values here.
            if (c == '[' || c == '{') index_ = container_end(text_, index_);
            else if (!check_value()) return false;
            // Keys are kept as read, repeated ones too. Each text is a slice of the source text.
            out.push_back({std::move(name), text_.substr(start, index_ - start)});
        }
    });
    return ok && finish();
}

// Skipping checks only that the text is well-formed; it nests without a depth limit,
// keeping the open brackets in a string instead of on the call stack.
bool TextSource::skip_value() {
    // The flag is set on entry, whether or not the skip succeeds.
    skipped_any_ = true;
    std::string open_brackets;
    bool in_container_start = false;  // just after an opening bracket
    // For {"a":[1]} the brace is pushed and the key a and its colon are read. Then the bracket is
    // pushed and 1 is skipped, after which the inner loop pops ] and } and returns.
    for (;;) {
        const int c = peek_past_whitespace();
        switch (c) {
        case -1: return fail_peeked(Syntax::EofWhileParsingValue);
        case 'n':
            ++index_;
            if (!parse_ident("ull")) return false;
            break;
        case 't':
            ++index_;
            if (!parse_ident("rue")) return false;
            break;
        case 'f':
            ++index_;
            if (!parse_ident("alse")) return false;
            break;
        case '"':
            ++index_;
            if (!ignore_str()) return false;
            break;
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
            // A scalar at top level, or the last bracket closed, ends the skip.
            if (open_brackets.empty()) return true;
            const char frame = open_brackets.back();
            const int next = peek_past_whitespace();
            if (next < 0)
                return fail_peeked(frame == '[' ? Syntax::EofWhileParsingList : Syntax::EofWhileParsingObject);
            // Only the matching kind of bracket closes a frame; a mismatched one is not accepted
            // and ends in a syntax error.
            if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
                ++index_;
                open_brackets.pop_back();
                in_container_start = false;
                continue;
            }
            // Right after an opening bracket no comma is wanted: the next byte starts the first
            // value or, in an object, its key.
            if (in_container_start) {
                in_container_start = false;
                break;
            }
            // After a comma the loop exits, so [1,] reaches the outer switch on ] and fails with
            // ExpectedSomeValue.
            if (next != ',')
                return fail_peeked(frame == '[' ? Syntax::ExpectedListCommaOrEnd : Syntax::ExpectedObjectCommaOrEnd);
            ++index_;
            break;
        }
        // Inside an object every value is preceded by its key and colon, read here after an
        // opening brace or a comma.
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
