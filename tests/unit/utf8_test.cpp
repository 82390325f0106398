// Repairing and trimming texts that come from outside.
#include <gtest/gtest.h>

#include "base/utf8.h"

namespace {

// repair turns each ill-formed piece into the replacement character. A truncated sequence becomes
// one replacement. Overlong forms, encoded surrogates and values above U+10FFFF become one
// replacement per byte. A replacement character already in the text stays single.
TEST(Utf8, RepairReplacesEachBrokenPieceOnce) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // The three-byte UTF-8 form of U+FFFD.
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"valid text is kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a kept replacement character stays one", fffd, fffd},
        {"lone continuation byte", "a\x80z", "a" + fffd + "z"},
        {"truncated sequence at the end", "a\xE2\x82", "a" + fffd},
        {"truncated sequence before ASCII", "\xE2\x82z", fffd + "z"},
        {"overlong two-byte form", "\xC0\xAF", fffd + fffd},
        {"overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"invalid lead bytes", "\xFE\xFF", fffd + fffd},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::repair(c.input), c.expected) << c.what;
}

// trim strips only Unicode white space, and only at the two ends. Zero-width space and the degree
// sign count as text. Runs inside the text are kept.
TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  a b  ", "a b"},
        {"\t\n\r\v\fx\x0D", "x"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},                              // no-break space, ideographic space
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero-width space is not white space
        {"\xC2\xB0"
         "C",
         "\xC2\xB0"
         "C"},
        {"   ", ""},
        {"", ""},
        {"  Pressure\t\n", "Pressure"},
        {"\u00a0\u2003Flow\u3000", "Flow"},
        {"\u0085Level\u2029", "Level"},
        {"in  side", "in  side"},
        {"Temp\u00e9rature", "Temp\u00e9rature"},
        {"\xff broken \xff", "\xff broken \xff"},
        // A broken sequence is no white space, and the visible byte inside it stays.
        {"\xE2@\x80Pump", "\xE2@\x80Pump"},
        {"Pump\xE2@\x80", "Pump\xE2@\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::trim(c.input), c.expected) << c.input;
}

// is_valid accepts the highest scalar value but rejects overlong forms, surrogates, anything above
// U+10FFFF, a truncated end, a lone continuation byte, and an ASCII byte where a continuation is
// due.
TEST(Utf8, IsValidRejectsEveryIllFormedSequence) {
    struct Case {
        const char* what;
        std::string input;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"ASCII", "Flow 42", true},
        {"two to four bytes",
         "\xC2\xB0"
         "C \xE2\x82\xAC \xF0\x9F\x94\xA5",
         true},
        {"highest scalar value", "\xF4\x8F\xBF\xBF", true},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated at the end", "ok\xE2\x82", false},
        {"lone continuation", "\x80", false},
        {"continuation replaced by ASCII", "\xE2@\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::is_valid(c.input), c.valid) << c.what;
}

// The round trip covers one to four encoded bytes. The length check proves append writes exactly
// one sequence and decode_first reads back all of it.
TEST(Utf8, AppendEncodesEachLengthAndDecodesBack) {
    for (const char32_t character : {U'A', U'\u00B0', U'\u20AC', U'\U0001F525', U'\U0010FFFF'}) {
        std::string encoded;
        utf8::append(encoded, character);
        const utf8::CodePoint decoded = utf8::decode_first(encoded);
        EXPECT_TRUE(decoded.well_formed);
        EXPECT_EQ(decoded.value, character);
        EXPECT_EQ(decoded.length, encoded.size());
    }
}

// prefix_within returns the longest prefix of at most max_bytes that ends on a character boundary.
// For two euro signs and 5 bytes, one euro fits in 3 bytes and the second would need 6. For a
// four-byte character and 3 bytes, the result is empty.
TEST(Utf8, PrefixWithinEndsOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t max_bytes;
        std::string expected;
    };
    const std::string e_acute = "\xC3\xA9";
    const std::string euro = "\xE2\x82\xAC";
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::vector<Case> cases = {
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abcd", 2, "ab"},
        {"a" + e_acute, 2, "a"},
        {"a" + e_acute, 3, "a" + e_acute},
        {euro + euro, 5, euro},
        {smile + "x", 3, ""},
        {smile + "x", 4, smile},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::prefix_within(c.text, c.max_bytes), c.expected) << c.max_bytes;
}

}  // namespace
