// The compact and pretty writers, byte for byte.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "json_test_records.h"

namespace {

using namespace json_test;

// Each case checks both the exact text and that parsing the text gives back the same double.
// Integral values keep ".0" up to 1e15 and switch to exponent form at 1e16. Small values stay
// decimal down to 0.00001 and switch at 1e-6. One step below 0.00001 needs 16 digits and goes to
// exponent form.
TEST(JsonWriter, ShortestRoundTripDoubles) {
    struct Case {
        double value;
        std::string_view text;
    };
    const Case cases[] = {
        {72.0, "72.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.05, "0.05"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e17, "1.5e17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {1.0 / 3.0, "0.3333333333333333"},
        {9999999999999998.0, "9999999999999998.0"},
        {std::nextafter(0.00001, 0.0), "9.999999999999999e-6"},
        {-1e300, "-1e300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::format_double(c.value), c.text);
        const auto back = json::parse(c.text);
        ASSERT_TRUE(back.ok()) << c.text;
        // Doubles are compared exactly here. Because -0.0 == 0.0, the sign of negative zero is
        // checked only by the text comparison above.
        EXPECT_EQ(back->to_double(), c.value) << c.text;
    }
}

// NaN and both infinities are written as null. The same holds inside a record, where the point [1,
// NaN] in a buffer becomes [1,null].
TEST(JsonWriter, NonFiniteNumbersAreNull) {
    const std::vector<double> values{std::nan(""), std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(), 1.0};
    EXPECT_EQ(json::to_compact(values), "[null,null,null,1.0]");
    // Positional order is last_ts, ref_a, ref_b, buffers.
    const Recording recording{std::nullopt, std::nullopt, std::nullopt, {{"a", {{1, std::nan("")}}}}};
    EXPECT_EQ(json::to_compact(recording), R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"a":[[1,null]]}})");
}

TEST(JsonWriter, StringEscapes) {
    EXPECT_EQ(json::quoted("a\"b\\c/d"), R"("a\"b\\c/d")");
    EXPECT_EQ(json::quoted("\b\t\n\f\r"), R"("\b\t\n\f\r")");
    EXPECT_EQ(json::quoted(std::string("\x00\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\"");
    // Multi-byte UTF-8 passes through unescaped; only the tab is escaped.
    EXPECT_EQ(json::quoted("tab\there \xc3\xa9\xe2\x82\xac"), "\"tab\\there \xc3\xa9\xe2\x82\xac\"");
}

Signal sample_signal() {
    // Step takes its levels first, then min_interval 4.0 and max_interval 9.0.
    return Signal{"reactor_temp", "Reactor Temp", "temperature", "#38bdf8", Step{{1200.0, 1.5}, 4.0, 9.0}};
}

TEST(JsonWriter, CompactRecord) {
    // Compact output has no whitespace at all, and its keys follow the schema's order.
    EXPECT_EQ(json::to_compact(sample_signal()),
              R"({"id":"reactor_temp","name":"Reactor Temp","measureId":"temperature","color":"#38bdf8",)"
              R"("pattern":{"kind":"step","levels":[1200.0,1.5],"min_interval":4.0,"max_interval":9.0}})");
    Signal without_measure = sample_signal();
    without_measure.measure_id.reset();
    // Toggle{4, 12} stores doubles, so the intervals come out as 4.0 and 12.0.
    without_measure.pattern = Toggle{4, 12};
    EXPECT_EQ(json::to_compact(without_measure),
              R"({"id":"reactor_temp","name":"Reactor Temp","color":"#38bdf8",)"
              R"("pattern":{"kind":"boolean","min_interval":4.0,"max_interval":12.0}})");
}

TEST(JsonWriter, PrettyRecord) {
    const Sim sim{100, 60, {sample_signal()}};
    // Pretty output indents two spaces per level and writes "key": value with one space. It puts
    // each array element on its own line, including the numbers inside levels.
    EXPECT_EQ(json::to_pretty(sim),
              "{\n"
              "  \"rateMs\": 100,\n"
              "  \"windowSecs\": 60,\n"
              "  \"variables\": [\n"
              "    {\n"
              "      \"id\": \"reactor_temp\",\n"
              "      \"name\": \"Reactor Temp\",\n"
              "      \"measureId\": \"temperature\",\n"
              "      \"color\": \"#38bdf8\",\n"
              "      \"pattern\": {\n"
              "        \"kind\": \"step\",\n"
              "        \"levels\": [\n"
              "          1200.0,\n"
              "          1.5\n"
              "        ],\n"
              "        \"min_interval\": 4.0,\n"
              "        \"max_interval\": 9.0\n"
              "      }\n"
              "    }\n"
              "  ]\n"
              "}");
    // ref_a set to 5 is written bare. The empty buffer "b" is written as [] on one line, and an
    // empty map is written as {}.
    const Recording recording{std::nullopt, 5, std::nullopt, {{"a", {{-1, 0.5}}}, {"b", {}}}};
    EXPECT_EQ(json::to_pretty(recording),
              "{\n"
              "  \"lastTs\": null,\n"
              "  \"refA\": 5,\n"
              "  \"refB\": null,\n"
              "  \"buffers\": {\n"
              "    \"a\": [\n"
              "      [\n"
              "        -1,\n"
              "        0.5\n"
              "      ]\n"
              "    ],\n"
              "    \"b\": []\n"
              "  }\n"
              "}");
    EXPECT_EQ(json::to_pretty(Recording{}),
              "{\n  \"lastTs\": null,\n  \"refA\": null,\n  \"refB\": null,\n  \"buffers\": {}\n}");
}

TEST(JsonWriter, WrittenRecordsReadBackEqual) {
    const Sim sim{100, 60, {sample_signal(), Signal{"b", "B", std::nullopt, "#fff", Sine{0.05, 18, 72, 0}}}};
    // Both forms must read back equal. The second signal has no measure_id, so it also covers
    // reading a record whose optional key is absent.
    for (const auto& text : {json::to_compact(sim), json::to_pretty(sim)}) {
        const auto back = json::from_text<Sim>(text);
        ASSERT_TRUE(back.ok()) << back.error().text();
        EXPECT_EQ(*back, sim);
    }
}

TEST(JsonWriter, ValuesInBothForms) {
    const auto value = json::parse(R"({"a": [1, -2, 2.5, {}, []], "b": {"c": null, "d": "\u00e9"}})");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(json::to_compact_text(*value), "{\"a\":[1,-2,2.5,{},[]],\"b\":{\"c\":null,\"d\":\"\xc3\xa9\"}}");
    EXPECT_EQ(json::to_pretty_text(*value),
              "{\n  \"a\": [\n    1,\n    -2,\n    2.5,\n    {},\n    []\n  ],\n  \"b\": {\n    \"c\": null,\n"
              "    \"d\": \"\xc3\xa9\"\n  }\n}");
    // A scalar in pretty form has no trailing newline.
    EXPECT_EQ(json::to_pretty_text(json::Value(3)), "3");
}

// A recording long enough to take several pieces of a sink.
Recording long_recording() {
    // last_ts is 7 and ref_b is 9. The buffers s0, s1 and s2 get 10000, 10001 and 10002 points,
    // with timestamps 20 apart and sine values scaled by 1000.
    Recording recording{7, std::nullopt, 9, {}};
    for (int s = 0; s < 3; ++s) {
        auto& points = recording.buffers[std::string("s").append(std::to_string(s))];
        for (int i = 0; i < 10'000 + s; ++i)
            points.emplace_back(1'700'000'000'000 + i * 20, std::sin(i * 0.01 + s) * 1e3);
    }
    return recording;
}

TEST(JsonWriter, SinkReceivesThePrettyTextInPieces) {
    const Recording recording = long_recording();
    std::string joined;
    std::size_t pieces = 0;
    // The sink is called with consecutive pieces, and their concatenation must equal to_pretty.
    // The long recording must arrive in more than one piece.
    json::write_pretty(recording, [&](std::string_view piece) {
        joined += piece;
        ++pieces;
    });
    EXPECT_EQ(joined, json::to_pretty(recording));
    EXPECT_GT(pieces, 1u);
    std::string small;
    // A small recording must still arrive complete through the sink.
    json::write_pretty(Recording{}, [&](std::string_view piece) { small += piece; });
    EXPECT_EQ(small, json::to_pretty(Recording{}));
}

}  // namespace
