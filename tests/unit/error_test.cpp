// AppError's display, debug and outward forms.
#include <cerrno>

#include <gtest/gtest.h>

#include "base/error.h"
#include "commands/reply.h"

// Each case checks two forms of one error: display puts "JSON error: " or "IO error: " before the
// message but nothing before an Other message, and the outward JSON wraps the message in an object
// keyed by the kind. The last case expects the quote, backslash and newline to stay raw in display
// and to come out escaped in the outward form.
TEST(AppError, DisplayAndOutwardFormsPerCase) {
    struct Case {
        AppError error;
        const char* display;
        const char* outward;
    };
    const Case cases[] = {
        {AppError::other("trace x not found"), "trace x not found", R"({"Other":"trace x not found"})"},
        {AppError::json("missing field `id`"), "JSON error: missing field `id`", R"({"Json":"missing field `id`"})"},
        {AppError::io("disk full"), "IO error: disk full", R"({"Io":"disk full"})"},
        {AppError::other("a \"q\" \\ and\nbreak"), "a \"q\" \\ and\nbreak", R"({"Other":"a \"q\" \\ and\nbreak"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(commands::outward_json(c.error), c.outward);
    }
}

TEST(AppError, IoFromMissingFileCarriesOsErrorNumber) {
    const AppError error = AppError::from_errno(ENOENT);
    EXPECT_EQ(error.display(), "IO error: No such file or directory (os error 2)");
    EXPECT_EQ(commands::outward_json(error), R"x({"Io":"No such file or directory (os error 2)"})x");
}

// Unlike display, the debug form wraps the message as Other("...") and escapes the quote and
// newline again.
TEST(AppError, DebugFormQuotesAndEscapes) {
    EXPECT_EQ(AppError::other("say \"hi\"\n").debug(), R"x(Other("say \"hi\"\n"))x");
}
