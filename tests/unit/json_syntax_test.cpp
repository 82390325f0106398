// Every syntax error of the reader with its exact position.
#include <cmath>

#include <gtest/gtest.h>

#include "json/json.h"

namespace {

// Success maps to "ok", so a valid and an invalid input compare against an expected string in the
// same way.
std::string parse_error(std::string_view text) {
    const auto result = json::parse(text);
    return result.ok() ? "ok" : result.error().text();
}

struct SyntaxCase {
    std::string_view text;
    std::string_view error;
};

TEST(JsonSyntax, EachErrorWithItsPosition) {
    const SyntaxCase cases[] = {
        {"[1, 2", "EOF while parsing a list at line 1 column 5"},
        {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"ab\\", "EOF while parsing a string at line 1 column 4"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"tr", "EOF while parsing a value at line 1 column 2"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul1", "expected ident at line 1 column 4"},
        {"[1, x]", "expected value at line 1 column 5"},
        {"}", "expected value at line 1 column 1"},
        {"\"a\\qb\"", "invalid escape at line 1 column 4"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"01", "invalid number at line 1 column 2"},
        {"-x", "invalid number at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-2e308", "number out of range at line 1 column 6"},
        {"[1e99999999999]", "number out of range at line 1 column 13"},
        {"\"a\xff\"", "invalid unicode code point at line 1 column 4"},
        {"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"{1: 2}", "key must be a string at line 1 column 2"},
        {"{\"a\": 1, 2: 3}", "key must be a string at line 1 column 10"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"[\n  1,\n  x\n]", "expected value at line 3 column 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << "input: " << c.text;
}

// 127 nested arrays parse. The 128th opening bracket, at column 128, exceeds the limit. Each
// `{"a":` is five characters, so the 128th opening brace sits at column 127 × 5 + 1 = 636.
TEST(JsonSyntax, NestingIsLimitedTo127Levels) {
    const std::string deepest_allowed = std::string(127, '[') + std::string(127, ']');
    EXPECT_EQ(parse_error(deepest_allowed), "ok");
    const std::string too_deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(parse_error(too_deep), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"a\":";
    EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
}

// The repeated key "a" keeps its later value, {}, and -0 is stored as a Float.
// 18446744073709551615 is the u64 maximum and stays an integer. One more becomes a float. The i64
// minimum stays a signed integer, and 1E2 is a float 100.0.
TEST(JsonSyntax, ValidTextParsesToTheValue) {
    const auto value =
        json::parse(" {\"a\": [1, -2, 2.5, true, null, \"x\\u00e9\\ud83d\\ude00\"], \"a\": {}, \"b\": -0} ");
    ASSERT_TRUE(value.ok()) << value.error().text();
    const json::Value expected(json::Object{
        {"a", json::Value(json::Object{})},
        {"b", json::Value(-0.0)},
    });
    EXPECT_EQ(*value, expected);
    EXPECT_EQ(value->find("b")->kind(), json::Value::Kind::Float);
    const auto numbers = json::parse("[18446744073709551615, 18446744073709551616, -9223372036854775808, 1E2]");
    ASSERT_TRUE(numbers.ok());
    const auto& elements = numbers->as_array();
    EXPECT_EQ(elements[0], json::Value(std::uint64_t{18446744073709551615u}));
    EXPECT_EQ(elements[1], json::Value(18446744073709551616.0));
    EXPECT_EQ(elements[2], json::Value(std::int64_t{-9223372036854775807 - 1}));
    EXPECT_EQ(elements[3], json::Value(100.0));
}

TEST(JsonSyntax, EscapesDecodeToUtf8) {
    const auto value = json::parse(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00")");
    ASSERT_TRUE(value.ok()) << value.error().text();
    EXPECT_EQ(value->as_string(), "\"\\/\b\f\n\r\tA\xc3\xa9\xf0\x9f\x98\x80");
}

// Underflow is not an error: 1e-400 reads as 0.0 and -1e-400 as a negative zero. A zero mantissa
// with a huge exponent also reads as zero instead of overflowing.
TEST(JsonSyntax, TinyNumbersBecomeZero) {
    const auto value = json::parse("[1e-400, -1e-400, 0.0e999999999999]");
    ASSERT_TRUE(value.ok()) << value.error().text();
    EXPECT_EQ(value->as_array()[0].as_float(), 0.0);
    EXPECT_TRUE(std::signbit(value->as_array()[1].as_float()));
}

}  // namespace
