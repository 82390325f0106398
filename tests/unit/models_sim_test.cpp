// The JSON forms of the simulator's configuration, its signals and their waveforms.
#include <gtest/gtest.h>

#include "models/models.h"
#include "record_json.h"

namespace {

using record_json::expect_error;
using record_json::read;

// The six pattern kinds, in the order the unknown-variant message names them.
const char* const pattern_list = "one of `sine`, `noisySine`, `randomWalk`, `sawtooth`, `step`, `boolean`";

TEST(SimConfigJson, DefaultConfigurationRoundTripsByteForByte) {
    const SimConfig defaults = models::default_sim_config();
    // Each text is read back and rewritten with the same writer that made it, so both the compact
    // and the pretty forms must reproduce themselves byte for byte.
    for (const std::string& text : {json::to_compact(defaults), json::to_pretty(defaults)}) {
        const SimConfig read_back = read<SimConfig>(text);
        EXPECT_EQ(read_back, defaults);
        EXPECT_EQ(text == json::to_compact(defaults) ? json::to_compact(read_back) : json::to_pretty(read_back), text);
    }
    const std::string compact = json::to_compact(defaults);
    // Keys follow a fixed order: rateMs, windowSecs, variables, and within a signal id, name,
    // measureId, color, pattern with kind first. Whole-valued floats keep a ".0".
    EXPECT_TRUE(compact.starts_with(
        R"({"rateMs":100,"windowSecs":60,"variables":[{"id":"reactor_temp","name":"Reactor Temp",)"
        R"("measureId":"temperature","color":"#38bdf8","pattern":{"kind":"noisySine","frequency":0.05,)"
        R"("amplitude":18.0,"offset":72.0,"phase":0.0,"noise":1.2}},)"))
        << compact;
    // A signal without a measure writes no measureId key at all, and the boolean and step interval
    // keys are snake_case, unlike the camelCase keys around them.
    EXPECT_NE(
        compact.find(
            R"({"id":"pump_running","name":"Pump Running","color":"#4ade80","pattern":{"kind":"boolean","min_interval":4.0,"max_interval":12.0}})"),
        std::string::npos);
    EXPECT_NE(
        compact.find(
            R"({"id":"alarm_active","name":"Alarm Active","color":"#f472b6","pattern":{"kind":"boolean","min_interval":8.0,"max_interval":25.0}})"),
        std::string::npos);
    EXPECT_NE(
        compact.find(
            R"("pattern":{"kind":"step","levels":[1200.0,1500.0,1800.0,2100.0],"min_interval":4.0,"max_interval":9.0})"),
        std::string::npos);
}

TEST(SimConfigJson, PatternsReadFromObjectsAndArraysAndWriteTheirKindFirst) {
    struct Case {
        const char* text;
        Pattern expected;
        const char* written;
    };
    // Keys may arrive in any order and the kind is still written first. A sine ignores an extra
    // noise key, the array form lists the kind and then the fields by position, and integers are
    // written as floats, e.g. 1 becomes 1.0. No ranges are checked: min 10 above max 0, an empty
    // level list and a negative interval are all kept.
    const std::vector<Case> cases = {
        {R"({"kind":"sine","frequency":1,"amplitude":2,"offset":0,"phase":0,"noise":5})", SinePattern{1, 2, 0, 0},
         R"({"kind":"sine","frequency":1.0,"amplitude":2.0,"offset":0.0,"phase":0.0})"},
        {R"({"phase":3,"noise":0.5,"offset":2,"amplitude":1,"frequency":0.5,"kind":"noisySine"})",
         NoisySinePattern{0.5, 1, 2, 3, 0.5},
         R"({"kind":"noisySine","frequency":0.5,"amplitude":1.0,"offset":2.0,"phase":3.0,"noise":0.5})"},
        {R"(["randomWalk",0.1,5,10,0])", RandomWalkPattern{0.1, 5, 10, 0},
         R"({"kind":"randomWalk","volatility":0.1,"offset":5.0,"min":10.0,"max":0.0})"},
        {R"(["sawtooth",1e-3,-2,0,6.5])", SawtoothPattern{0.001, -2, 0, 6.5},
         R"({"kind":"sawtooth","frequency":0.001,"amplitude":-2.0,"offset":0.0,"phase":6.5})"},
        {R"(["step",[1,2],3,5])", StepPattern{{1, 2}, 3, 5},
         R"({"kind":"step","levels":[1.0,2.0],"min_interval":3.0,"max_interval":5.0})"},
        {R"({"kind":"step","levels":[],"min_interval":1,"max_interval":2})", StepPattern{{}, 1, 2},
         R"({"kind":"step","levels":[],"min_interval":1.0,"max_interval":2.0})"},
        {R"({"kind":"boolean","min_interval":-1,"max_interval":0.25})", BooleanPattern{-1, 0.25},
         R"({"kind":"boolean","min_interval":-1.0,"max_interval":0.25})"},
    };
    for (const Case& c : cases) {
        const Pattern pattern = read<Pattern>(c.text);
        EXPECT_EQ(pattern, c.expected) << c.text;
        EXPECT_EQ(json::to_compact(pattern), c.written);
    }
}

TEST(SimConfigJson, RefusesBadPatterns) {
    struct Case {
        const char* text;
        std::string message;
    };
    // Kinds are case-sensitive, and the camelCase interval keys are not recognized, so
    // min_interval counts as missing. A short array names the variant and its field count; an
    // overlong sine array is refused too, as five fields against its four. An empty array fails
    // for the missing kind, and a bare string is refused.
    const std::vector<Case> cases = {
        {R"({"frequency":1,"amplitude":2,"offset":0,"phase":0})", "missing field `kind`"},
        {R"({"kind":"Sine","frequency":1,"amplitude":2,"offset":0,"phase":0})",
         std::string("unknown variant `Sine`, expected ") + pattern_list},
        {R"({"kind":"boolean","min_interval":2})", "missing field `max_interval`"},
        {R"({"kind":"sine","amplitude":2,"offset":0,"phase":0})", "missing field `frequency`"},
        {R"({"kind":"boolean","minInterval":2,"maxInterval":3})", "missing field `min_interval`"},
        {R"(["boolean",2])", "invalid length 1, expected struct variant Pattern::Boolean with 2 elements"},
        {R"(["step",[1]])", "invalid length 1, expected struct variant Pattern::Step with 3 elements"},
        {R"(["sine",1,2,3,4,5])", "invalid length 5, expected 4 elements in sequence"},
        {R"({"kind":"step","levels":[1,"2"],"min_interval":1,"max_interval":2})",
         "invalid type: string \"2\", expected f64"},
        {R"({"kind":"sine","frequency":null,"amplitude":2,"offset":0,"phase":0})", "invalid type: null, expected f64"},
        {R"([])", "missing field `kind`"},
        {R"("sine")", "invalid type: string \"sine\", expected internally tagged enum Pattern"},
    };
    // A pattern is always read as the waveform of a signal.
    for (const Case& c : cases)
        expect_error<SimVariableSpec>(std::string(R"({"id":"s","name":"S","color":"c","pattern":)") + c.text + "}",
                                      c.message);
}

TEST(SimConfigJson, SignalsAndConfigurationsFollowTheirFieldTables) {
    // The pattern here uses the array form while the signal uses the object form; the two forms
    // mix freely.
    const SimVariableSpec signal =
        read<SimVariableSpec>(R"({"id":"s","name":"S","measureId":null,"color":"#123456","pattern":["boolean",1,2]})");
    // The null measureId is read as absent and, as the next check shows, left out on write.
    EXPECT_EQ(signal, (SimVariableSpec{"s", "S", std::nullopt, "#123456", BooleanPattern{1, 2}}));
    EXPECT_EQ(
        json::to_compact(signal),
        R"({"id":"s","name":"S","color":"#123456","pattern":{"kind":"boolean","min_interval":1.0,"max_interval":2.0}})");
    // The array form of a configuration is rate, window and signal list, in that order.
    EXPECT_EQ(read<SimConfig>("[100, 60, []]"), (SimConfig{100, 60, {}}));

    struct Case {
        const char* text;
        const char* message;
    };
    // rateMs must be a non-negative whole number, and 1.5 is refused rather than truncated.
    // windowSecs must fit 32 bits: 4294967296 is one past the largest value.
    const std::vector<Case> config_cases = {
        {R"({"rateMs":100,"windowSecs":60})", "missing field `variables`"},
        {R"({})", "missing field `rateMs`"},
        {R"({"rateMs":-1,"windowSecs":60,"variables":[]})", "invalid value: integer `-1`, expected u64"},
        {R"({"rateMs":1.5,"windowSecs":60,"variables":[]})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"rateMs":1,"windowSecs":4294967296,"variables":[]})", "invalid value: integer `4294967296`, expected u32"},
        {R"([100, 60])", "invalid length 2, expected struct SimConfig with 3 elements"},
    };
    for (const Case& c : config_cases) expect_error<SimConfig>(c.text, c.message);

    // A file is read as text, where a repeated key is refused; an argument arrives parsed,
    // where the later value has already replaced the earlier one.
    const char* repeated = R"({"rateMs":100,"windowSecs":60,"rateMs":250,"variables":[]})";
    // Reading text reports the position of the repeated key.
    EXPECT_EQ(record_json::text_error<SimConfig>(repeated), "duplicate field `rateMs` at line 1 column 38");
    auto argument = json::from_value<SimConfig>(json::parse(repeated).value());
    ASSERT_TRUE(argument);
    EXPECT_EQ(argument->rate_ms, 250u);

    // Two elements report length 3 because measureId may be skipped and color, at index 3, is the
    // first required element missing.
    expect_error<SimVariableSpec>(R"(["s","S"])", "invalid length 3, expected struct SimVariableSpec with 5 elements");
    expect_error<SimVariableSpec>(R"({"id":"s","name":"S","color":"c"})", "missing field `pattern`");
}

}  // namespace
