// Unicode White_Space trimming at both ends, nothing else touched.
#include <gtest/gtest.h>

#include "text.h"

// No-break, em, ideographic, next-line and paragraph-separator characters are trimmed; the
// zero-width space is not White_Space and stays; invalid \xff bytes stop the trimming and are kept
// as they are.
TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceOnlyAtTheEnds) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"  Pressure\t\n", "Pressure"},
        {"\u00a0\u2003Flow\u3000", "Flow"},
        {"\u0085Level\u2029", "Level"},
        {"in  side", "in  side"},
        {"\u200bZero width stays\u200b", "\u200bZero width stays\u200b"},
        {"   ", ""},
        {"", ""},
        {"Temp\u00e9rature", "Temp\u00e9rature"},
        {"\xff broken \xff", "\xff broken \xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::trim_white_space(c.input), c.expected) << c.input;
}
