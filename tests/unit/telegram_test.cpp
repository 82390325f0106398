// Telegram lines and dot paths: what the TCP source takes out of each received line.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/tcp/telegram.h"

namespace {

using comm::telegram::LineBuffer;

// Returns nullopt both when the line does not parse and when the path finds no number or boolean.
std::optional<double> pick(const std::string& line, const std::string& path) {
    const auto telegram = comm::telegram::parse_line(line);
    if (!telegram) return std::nullopt;
    return comm::telegram::value_at_path(*telegram, path);
}

// Takes every complete line; bytes after the last line feed stay in the buffer.
std::vector<std::string> take_all(LineBuffer& buffer) {
    std::vector<std::string> lines;
    while (auto line = buffer.take_line()) lines.emplace_back(*line);
    return lines;
}

}  // namespace

TEST(TelegramPath, PicksNumbersAndBooleansByDotPath) {
    struct Case {
        const char* line;
        const char* path;
        std::optional<double> value;
    };
    // Empty path segments are skipped, so "...", "" and doubled or edge dots still reach the
    // value; array indices take digits with an optional + and leading zeros, but not -, spaces or
    // overflow; only numbers and booleans give a value (true 1, false 0); 9007199254740993 rounds
    // to the nearest double; the later of two duplicate keys wins.
    const Case cases[] = {
        {R"({"motor":{"speed":12.5}})", "motor.speed", 12.5},
        {R"({"motor":{"speed":12.5}})", "motor.speed.x", std::nullopt},
        {R"({"motor":{"speed":12.5}})", "motor.rpm", std::nullopt},
        {R"({"motor":{"speed":12.5}})", "motor", std::nullopt},
        {R"({"motor":{"speed":12.5}})", "Motor.speed", std::nullopt},
        {R"({"motor":{"speed":12.5}})", "motor..speed", 12.5},
        {R"({"motor":{"speed":12.5}})", ".motor.speed.", 12.5},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.1.pos", 2.0},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.+1.pos", 2.0},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.01.pos", 2.0},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.-1.pos", std::nullopt},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.2.pos", std::nullopt},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.x.pos", std::nullopt},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.+.pos", std::nullopt},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.1 .pos", std::nullopt},
        {R"({"axis":[{"pos":1},{"pos":2}]})", "axis.18446744073709551616.pos", std::nullopt},
        {R"({"axis":{"0":5}})", "axis.0", 5.0},
        {"42", "", 42.0},
        {"42", "...", 42.0},
        {"42", "a", std::nullopt},
        {R"({"on":true,"off":false})", "on", 1.0},
        {R"({"on":true,"off":false})", "off", 0.0},
        {R"({"v":"12.5"})", "v", std::nullopt},
        {R"({"v":null})", "v", std::nullopt},
        {R"({"v":{}})", "v", std::nullopt},
        {R"({"v":[1]})", "v", std::nullopt},
        {R"({"v":9007199254740993})", "v", 9007199254740992.0},
        {R"({"v":18446744073709551615})", "v", 18446744073709551616.0},
        {R"({"v":-3})", "v", -3.0},
        {R"({"v":1,"v":2})", "v", 2.0},
    };
    for (const auto& c : cases) EXPECT_EQ(pick(c.line, c.path), c.value) << c.line << " @ " << c.path;
}

TEST(TelegramLine, OnlyExactlyOneJsonValueParses) {
    struct Case {
        std::string line;
        bool parses;
    };
    // Surrounding whitespace, including a trailing \r, is allowed; out-of-range numbers, invalid
    // UTF-8 and 1000 levels of nesting are refused.
    const Case cases[] = {
        {"{\"a\":1}", true},
        {"{\"a\":1}\r", true},
        {"  {\"a\":1}  \t", true},
        {"", false},
        {"   ", false},
        {"1 2", false},
        {"{\"a\":1} x", false},
        {"1e400", false},
        {"-1e400", false},
        {"{\"a\":\"\xff\"}", false},
        {std::string(1000, '[') + std::string(1000, ']'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(comm::telegram::parse_line(c.line).has_value(), c.parses) << c.line.substr(0, 40);
}

TEST(TelegramLineBuffer, CutsAtLineFeedsKeepingCarriageReturns) {
    LineBuffer buffer;
    buffer.append("{\"a\":");
    EXPECT_TRUE(take_all(buffer).empty());
    buffer.append("1}\r\n{\"b\":2}\n\n{\"c\"");
    EXPECT_EQ(take_all(buffer), (std::vector<std::string>{"{\"a\":1}\r", "{\"b\":2}", ""}));
    // The unterminated "{\"c\"" left after the three lines is 4 bytes.
    EXPECT_EQ(buffer.size(), 4u);
    buffer.append(":3}\n");
    EXPECT_EQ(take_all(buffer), std::vector<std::string>{"{\"c\":3}"});
    EXPECT_TRUE(buffer.empty());
}

// Exactly receive_buffer_limit bytes is still within the limit; one more byte crosses it, and
// taking the line brings the count back under.
TEST(TelegramLineBuffer, LimitCountsOnlyUntakenBytes) {
    LineBuffer buffer;
    buffer.append(std::string(comm::telegram::receive_buffer_limit, 'x'));
    EXPECT_FALSE(buffer.over_limit());
    buffer.append("\n");
    EXPECT_TRUE(buffer.over_limit());
    EXPECT_EQ(take_all(buffer).size(), 1u);
    EXPECT_FALSE(buffer.over_limit());
    buffer.append("tail");
    // Clearing drops the unterminated tail, so no line can be taken afterwards.
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(buffer.take_line().has_value());
}
