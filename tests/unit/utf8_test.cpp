// Repairing and trimming texts that come from outside.
#include <gtest/gtest.h>

#include "utf8.h"

namespace {

TEST(Utf8, RepairReplacesEachBrokenPieceOnce) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"valid text is kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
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

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  a b  ", "a b"},
        {"\t\n\r\v\fx\x0D", "x"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},                    // no-break space, ideographic space
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero-width space is not white space
        {"\xC2\xB0" "C", "\xC2\xB0" "C"},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::trim(c.input), c.expected) << c.input;
}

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
