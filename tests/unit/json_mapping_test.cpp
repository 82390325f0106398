// Reading records from JSON text and from parsed values: presence rules, the array form,
// enumerations, tagged records, plain values and every mapping error text.
#include <gtest/gtest.h>

#include "commands/reply.h"
#include "json_test_records.h"

namespace {

using namespace json_test;

// Each case pairs one input with two expected messages. The text read reports a line and column.
// The read from a parsed value reports no position. Input that json::parse itself rejects shows up
// on the value side prefixed with "unparsable test input:".
struct ErrorCase {
    std::string_view text;
    std::string_view from_text;   // the error read from the text, with its position
    std::string_view from_value;  // the error read from the same text parsed into a value
};

// The array is taken by reference so N is deduced from the literal list. Each case is read both
// ways, and the streamed input names the case that failed.
template <class T, std::size_t N>
void expect_errors(const ErrorCase (&cases)[N]) {
    for (const auto& c : cases) {
        EXPECT_EQ(text_error<T>(c.text), c.from_text) << "text: " << c.text;
        EXPECT_EQ(value_error<T>(c.text), c.from_value) << "value: " << c.text;
    }
}

const std::string kSine = R"({"kind": "sine", "frequency": 1, "amplitude": 2, "offset": 0, "phase": 0})";

// Only the windowSecs value varies, so error columns follow its length. The prefix `{"rateMs":
// 100, "windowSecs": ` is 30 characters long, so "-1" spans columns 31–32 and is reported at 32.
// "4294967296" spans 31–40 and is reported at 40.
std::string sim_with_window(std::string_view window) {
    return std::string(R"({"rateMs": 100, "windowSecs": )") + std::string(window) + R"(, "variables": []})";
}

// The messages name the record SimConfig, with three fields in the order rateMs, windowSecs,
// variables. Several cases show the two readers disagreeing. For "[100, 60, [], 1]" the text read
// stops at the extra element as trailing characters, while the value read counts 4 elements. For a
// repeated rateMs the text read fails on the duplicate, while the value read keeps one entry and
// then misses windowSecs. Both 1e2 and -0 are read as floating point, never as integers.
TEST(JsonMapping, SimConfigErrors) {
    const std::string window_negative = sim_with_window("-1");
    const std::string window_float = sim_with_window("60.0");
    const std::string window_text = sim_with_window("\"x\"");
    const std::string window_null = sim_with_window("null");
    // 4294967296 is one past the largest u32, 4294967295, so it is an invalid value rather than an
    // invalid type.
    const std::string window_huge = sim_with_window("4294967296");
    const ErrorCase cases[] = {
        {"{}", "missing field `rateMs` at line 1 column 2", "missing field `rateMs`"},
        {R"({"windowSecs": 60})", "missing field `rateMs` at line 1 column 18", "missing field `rateMs`"},
        {"{\n  \"windowSecs\": 60\n}\n", "missing field `rateMs` at line 3 column 1", "missing field `rateMs`"},
        {"[\n  100,\n  60\n]", "invalid length 2, expected struct SimConfig with 3 elements at line 4 column 1",
         "invalid length 2, expected struct SimConfig with 3 elements"},
        {R"({"rateMs": 1, "windowSecs": 60})", "missing field `variables` at line 1 column 31",
         "missing field `variables`"},
        {"[100, 60]", "invalid length 2, expected struct SimConfig with 3 elements at line 1 column 9",
         "invalid length 2, expected struct SimConfig with 3 elements"},
        {"[]", "invalid length 0, expected struct SimConfig with 3 elements at line 1 column 2",
         "invalid length 0, expected struct SimConfig with 3 elements"},
        {"[100, 60, [], 1]", "trailing characters at line 1 column 15",
         "invalid length 4, expected fewer elements in array"},
        {"[100, 60, [], ]", "trailing comma at line 1 column 15",
         "unparsable test input: trailing comma at line 1 column 15"},
        {window_negative, "invalid value: integer `-1`, expected u32 at line 1 column 32",
         "invalid value: integer `-1`, expected u32"},
        {window_float, "invalid type: floating point `60.0`, expected u32 at line 1 column 34",
         "invalid type: floating point `60.0`, expected u32"},
        {window_text, "invalid type: string \"x\", expected u32 at line 1 column 33",
         "invalid type: string \"x\", expected u32"},
        {window_null, "invalid type: null, expected u32 at line 1 column 34", "invalid type: null, expected u32"},
        {window_huge, "invalid value: integer `4294967296`, expected u32 at line 1 column 40",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"rateMs": -5})", "invalid value: integer `-5`, expected u64 at line 1 column 13",
         "invalid value: integer `-5`, expected u64"},
        {R"({"rateMs": 1e2})", "invalid type: floating point `100.0`, expected u64 at line 1 column 14",
         "invalid type: floating point `100.0`, expected u64"},
        {R"({"rateMs": -0})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 13",
         "invalid type: floating point `-0.0`, expected u64"},
        {R"({"rateMs": 18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 31",
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {R"({"rateMs": true})", "invalid type: boolean `true`, expected u64 at line 1 column 15",
         "invalid type: boolean `true`, expected u64"},
        {R"({"rateMs": [1]})", "invalid type: sequence, expected u64 at line 1 column 11",
         "invalid type: sequence, expected u64"},
        {R"({"rateMs": {}})", "invalid type: map, expected u64 at line 1 column 11", "invalid type: map, expected u64"},
        {R"({"rateMs": 1, "rateMs": 2})", "duplicate field `rateMs` at line 1 column 22", "missing field `windowSecs`"},
        {"null", "invalid type: null, expected struct SimConfig at line 1 column 4",
         "invalid type: null, expected struct SimConfig"},
        {"\"sim\"", "invalid type: string \"sim\", expected struct SimConfig at line 1 column 5",
         "invalid type: string \"sim\", expected struct SimConfig"},
        {"", "EOF while parsing a value at line 1 column 0",
         "unparsable test input: EOF while parsing a value at line 1 column 0"},
        {"[100, 60, []] [100, 60, []]", "trailing characters at line 1 column 15",
         "unparsable test input: trailing characters at line 1 column 15"},
        {R"({"rateMs": 100, "windowSecs": 60, "variables": {}})",
         "invalid type: map, expected a sequence at line 1 column 47", "invalid type: map, expected a sequence"},
    };
    expect_errors<Sim>(cases);
}

// The reversed text also carries an unknown "extra" member with nested arrays, objects, null and
// an escape. It must be skipped without changing the result, so both reads compare equal.
TEST(JsonMapping, KeysInAnyOrderUnknownKeysSkipped) {
    const auto ordered = json::from_text<Sim>(R"({"rateMs": 100, "windowSecs": 60, "variables": []})");
    const auto reversed = json::from_text<Sim>(
        R"({"extra": {"deep": [1, {"x": null}], "s": "\u00e9"}, "variables": [], "windowSecs": 60, "rateMs": 100})");
    ASSERT_TRUE(ordered.ok());
    ASSERT_TRUE(reversed.ok()) << reversed.error().text();
    EXPECT_EQ(*ordered, *reversed);
    EXPECT_EQ(ordered->rate_ms, 100u);
    EXPECT_EQ(ordered->window_secs, 60u);
}

// In the array form, elements map to fields by position: rateMs, windowSecs, then variables. The
// value path must give the same record as the text path.
TEST(JsonMapping, ArrayFormReadsFieldsInDeclarationOrder) {
    const auto sim = json::from_text<Sim>("[100, 60, []]");
    ASSERT_TRUE(sim.ok()) << sim.error().text();
    EXPECT_EQ(*sim, (Sim{100, 60, {}}));
    const auto from_value = json::from_value<Sim>(*json::parse("[100, 60, []]"));
    ASSERT_TRUE(from_value.ok());
    EXPECT_EQ(*from_value, *sim);
}

// Column 59 is the closing quote of the second "rateMs" key, so the text read fails on the key
// before reading 250. json::parse accepts the repeated key, and its value holds 250.
TEST(JsonMapping, DuplicateKeyInTextFailsButParsedValueKeepsTheLater) {
    const std::string text = R"({"rateMs": 100, "windowSecs": 60, "variables": [], "rateMs": 250})";
    EXPECT_EQ(text_error<Sim>(text), "duplicate field `rateMs` at line 1 column 59");
    const auto value = json::parse(text);
    ASSERT_TRUE(value.ok());
    const auto sim = json::from_value<Sim>(*value);
    ASSERT_TRUE(sim.ok());
    EXPECT_EQ(sim->rate_ms, 250u);
}

// Every case fails already in json::parse, so the value side shows only the parser's message. The
// text read reports its own wording at the same position, for example "expected value" where the
// parser says "trailing comma".
TEST(JsonMapping, SkippedValuesMustBeWellFormed) {
    const ErrorCase cases[] = {
        {R"({"x": [1,], "rateMs": 1})", "expected value at line 1 column 10",
         "unparsable test input: trailing comma at line 1 column 10"},
        {R"({"x": {"a": 1,}})", "key must be a string at line 1 column 15",
         "unparsable test input: trailing comma at line 1 column 15"},
        {R"({"x": "a\q"})", "invalid escape at line 1 column 10",
         "unparsable test input: invalid escape at line 1 column 10"},
        {R"({"x": 01})", "invalid number at line 1 column 8",
         "unparsable test input: invalid number at line 1 column 8"},
        {R"({"x": [1 2]})", "expected `,` or `]` at line 1 column 10",
         "unparsable test input: expected `,` or `]` at line 1 column 10"},
        {R"({"x": {"a" 1}})", "expected `:` at line 1 column 12",
         "unparsable test input: expected `:` at line 1 column 12"},
        {R"({"x": [)", "EOF while parsing a list at line 1 column 7",
         "unparsable test input: EOF while parsing a list at line 1 column 7"},
    };
    expect_errors<Sim>(cases);
    // A skipped value is not examined beyond its form, and has no depth limit.
    const std::string deep = R"({"x": )" + std::string(200, '[') + std::string(200, ']') +
                             R"(, "y": 1e999, "rateMs": 1, "windowSecs": 2, "variables": []})";
    // Only the text read is checked here. json::parse limits nesting to 127 levels and rejects
    // 1e999 as out of range, so the value path could not take this input.
    EXPECT_EQ(text_error<Sim>(deep), "ok");
}

TEST(JsonMapping, PresenceRules) {
    // Neither area nor gridLines is given. area falls back to Overview and gridLines stays empty.
    const auto bare = json::from_text<Variable>(R"({"id": "v", "visible": true})");
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare->area, Area::Overview);
    EXPECT_FALSE(bare->grid_lines.has_value());
    // The written form includes the defaulted area but leaves out optional fields that hold no
    // value.
    EXPECT_EQ(json::to_compact(*bare), R"({"id":"v","area":"overview","visible":true})");

    // An explicit null is accepted for an optional field and reads as empty, the same as an absent
    // key.
    const auto nulls =
        json::from_text<Variable>(R"({"id": "v", "gridLines": null, "warnThreshold": null, "visible": false})");
    ASSERT_TRUE(nulls.ok());
    EXPECT_FALSE(nulls->grid_lines.has_value());
    EXPECT_FALSE(nulls->warn_threshold.has_value());

    // The id field is a plain string, so null is rejected for it. area is not optional, so null is
    // rejected there too; the value read reports that it expects "string or map". 2147483648 is
    // one past the i32 maximum and -2147483649 one below the i32 minimum.
    const ErrorCase cases[] = {
        {R"({"id": null, "visible": true})", "invalid type: null, expected a string at line 1 column 11",
         "invalid type: null, expected a string"},
        {R"({"id": "v", "area": null, "visible": true})", "expected value at line 1 column 21",
         "invalid type: null, expected string or map"},
        {R"({"id": "v", "gridLines": 2147483648, "visible": true})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 35",
         "invalid value: integer `2147483648`, expected i32"},
        {R"({"id": "v", "gridLines": -2147483649, "visible": true})",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 36",
         "invalid value: integer `-2147483649`, expected i32"},
        {R"({"id": "v"})", "missing field `visible` at line 1 column 11", "missing field `visible`"},
        {R"(["v"])", "invalid length 4, expected struct Variable with 5 elements at line 1 column 5",
         "invalid length 4, expected struct Variable with 5 elements"},
        {R"(["v", "perRow", null, 1.5, true, 9])", "trailing characters at line 1 column 34",
         "invalid length 6, expected fewer elements in array"},
    };
    expect_errors<Variable>(cases);

    // Defaulted and optional-defaulted fields may be missing at the end of the array form;
    // here the required one after them is not.
    const auto array_form = json::from_text<Variable>(R"(["v", {"perRow": null}, 3, null, false])");
    ASSERT_TRUE(array_form.ok()) << array_form.error().text();
    EXPECT_EQ(*array_form, (Variable{"v", Area::PerRow, 3, std::nullopt, false}));
}

// An enumeration reads either as a bare string or as an object with one key whose value is null.
// Surrounding whitespace in the text is allowed.
TEST(JsonMapping, EnumerationForms) {
    auto read = [](std::string_view text) { return json::from_text<Area>(text); };
    ASSERT_TRUE(read(R"({"perRow": null})").ok());
    EXPECT_EQ(*read(R"({"perRow": null})"), Area::PerRow);
    EXPECT_EQ(*read(R"( "overview" )"), Area::Overview);
    EXPECT_EQ(*json::from_value<Area>(*json::parse(R"({"perRow": null})")), Area::PerRow);

    // Variant names are case-sensitive. In the map form the value must be null, and exactly one
    // key is allowed. For these shape errors the text read reports "expected value" at the opening
    // character, while the value read names the type it found.
    const ErrorCase cases[] = {
        {R"("PerRow")", "unknown variant `PerRow`, expected `overview` or `perRow` at line 1 column 8",
         "unknown variant `PerRow`, expected `overview` or `perRow`"},
        {R"({"PerRow": null})", "unknown variant `PerRow`, expected `overview` or `perRow` at line 1 column 9",
         "unknown variant `PerRow`, expected `overview` or `perRow`"},
        {R"({"perRow": 1})", "invalid type: integer `1`, expected unit at line 1 column 12",
         "invalid type: integer `1`, expected unit"},
        {R"({"perRow": null, "x": null})", "expected value at line 1 column 15",
         "invalid value: map, expected map with a single key"},
        {R"({})", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
        {R"({"perRow": null)", "EOF while parsing an object at line 1 column 15",
         "unparsable test input: EOF while parsing an object at line 1 column 15"},
        {"5", "expected value at line 1 column 1", "invalid type: integer `5`, expected string or map"},
        {"[\"perRow\"]", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
        {"", "EOF while parsing a value at line 1 column 0",
         "unparsable test input: EOF while parsing a value at line 1 column 0"},
    };
    expect_errors<Area>(cases);
}

// The "kind" member selects the variant, and the unknown "noise" member is ignored. The written
// form puts kind first and shows every number as floating point, so 1 becomes 1.0.
TEST(JsonMapping, TaggedRecordReadsAndWritesItsKind) {
    const auto sine = json::from_text<Pattern>(
        R"({"kind": "sine", "frequency": 1, "amplitude": 2, "offset": 0, "phase": 0, "noise": 5})");
    ASSERT_TRUE(sine.ok()) << sine.error().text();
    EXPECT_EQ(*sine, Pattern(Sine{1, 2, 0, 0}));
    EXPECT_EQ(json::to_compact(*sine), R"({"kind":"sine","frequency":1.0,"amplitude":2.0,"offset":0.0,"phase":0.0})");

    // In the array form the first element is the kind name, followed by that variant's fields in
    // order: levels, min_interval, max_interval.
    const auto step = json::from_text<Pattern>(R"(["step", [1, 2], 3, 5])");
    ASSERT_TRUE(step.ok()) << step.error().text();
    EXPECT_EQ(*step, Pattern(Step{{1, 2}, 3, 5}));

    // The value path finds kind even when it is not the first key. An empty levels list is
    // accepted and written back as [].
    const auto empty_levels = json::from_value<Pattern>(
        *json::parse(R"({"max_interval": 2, "levels": [], "kind": "step", "min_interval": 1})"));
    ASSERT_TRUE(empty_levels.ok()) << empty_levels.error().text();
    EXPECT_EQ(json::to_compact(*empty_levels), R"({"kind":"step","levels":[],"min_interval":1.0,"max_interval":2.0})");
}

// With kind repeated, the text read fails on the duplicate. The value read keeps the later "step"
// and then misses step's levels field. An empty array lacks the kind element altogether. Sine
// takes four fields and boolean takes two. In array length messages the kind element is not
// counted, so ["boolean", 2] reports length 1. A repeated frequency behaves like a repeated kind:
// the text read fails on the duplicate, while the value read moves on to the next missing field.
TEST(JsonMapping, TaggedRecordErrors) {
    const ErrorCase cases[] = {
        {R"({"frequency": 1})", "missing field `kind` at line 1 column 16", "missing field `kind`"},
        {R"({"kind": "Sine"})", "unknown variant `Sine`, expected one of `sine`, `step`, `boolean` at line 1 column 15",
         "unknown variant `Sine`, expected one of `sine`, `step`, `boolean`"},
        {R"({"kind": "sine", "kind": "step"})", "duplicate field `kind` at line 1 column 23", "missing field `levels`"},
        {R"({"kind": 5})", "invalid type: integer `5`, expected variant identifier at line 1 column 10",
         "invalid type: integer `5`, expected variant identifier"},
        {"[]", "missing field `kind` at line 1 column 2", "missing field `kind`"},
        {"5", "invalid type: integer `5`, expected internally tagged enum Pattern at line 1 column 1",
         "invalid type: integer `5`, expected internally tagged enum Pattern"},
        {"null", "invalid type: null, expected internally tagged enum Pattern at line 1 column 4",
         "invalid type: null, expected internally tagged enum Pattern"},
        // The kind's own fields are read after the whole object was buffered; at the top
        // level nothing encloses them to give a position.
        {R"({"kind": "boolean", "min_interval": 2})", "missing field `max_interval`", "missing field `max_interval`"},
        {R"(["boolean", 2])", "invalid length 1, expected struct variant Pattern::Boolean with 2 elements",
         "invalid length 1, expected struct variant Pattern::Boolean with 2 elements"},
        {R"(["sine", 1, 2, 3, 4, 5])", "invalid length 5, expected 4 elements in sequence",
         "invalid length 5, expected 4 elements in sequence"},
        {R"(["boolean", 1, 2, 3])", "invalid length 3, expected 2 elements in sequence",
         "invalid length 3, expected 2 elements in sequence"},
        {R"({"kind": "sine", "frequency": null, "amplitude": 2, "offset": 0, "phase": 0})",
         "invalid type: null, expected f64", "invalid type: null, expected f64"},
        {R"({"kind": "step", "levels": [1, "x"], "min_interval": 1, "max_interval": 2})",
         "invalid type: string \"x\", expected f64", "invalid type: string \"x\", expected f64"},
        {R"({"kind": "step", "levels": 1, "min_interval": 1, "max_interval": 2})",
         "invalid type: integer `1`, expected a sequence", "invalid type: integer `1`, expected a sequence"},
        {R"({"kind": "sine", "frequency": 1, "frequency": 2})", "duplicate field `frequency`",
         "missing field `amplitude`"},
        {R"({"kind": "sine", "frequency": 1e999})", "number out of range at line 1 column 35",
         "unparsable test input: number out of range at line 1 column 35"},
    };
    expect_errors<Pattern>(cases);
}

// When the tagged record sits inside another record, the enclosing reader supplies the position.
// Here that is column 62, one past the inner object's closing brace at column 61, whatever follows
// it. In the array case the inner list closes at column 36 and the error is reported at 37.
TEST(JsonMapping, TaggedRecordErrorsTakeThePositionOfTheEnclosingRecord) {
    const ErrorCase cases[] = {
        {R"({"id": "a", "pattern": {"kind": "boolean", "min_interval": 2}})",
         "missing field `max_interval` at line 1 column 62", "missing field `max_interval`"},
        {R"({"id": "a", "pattern": {"kind": "boolean", "min_interval": 2} , "name": "n"})",
         "missing field `max_interval` at line 1 column 62", "missing field `max_interval`"},
        {R"(["a", "n", null, "#fff", ["sine", 1]])",
         "invalid length 1, expected struct variant Pattern::Sine with 4 elements at line 1 column 37",
         "invalid length 1, expected struct variant Pattern::Sine with 4 elements"},
    };
    expect_errors<Signal>(cases);
}

TEST(JsonMapping, RecordingPointsAndNullableTimes) {
    // Array order is lastTs, refA, refB, buffers. The three times may be null, and an empty object
    // is an empty buffers map.
    const auto array_form = json::from_text<Recording>("[null, 5, null, {}]");
    ASSERT_TRUE(array_form.ok()) << array_form.error().text();
    EXPECT_EQ(*array_form, (Recording{std::nullopt, 5, std::nullopt, {}}));

    // Inside the buffers map a repeated key is not an error: the later list replaces the earlier
    // one. Each point is an integer time and a float value, so the written 5 appears as 5.0 while
    // -1 and 2 stay integers.
    const auto repeated = json::from_text<Recording>(R"({"buffers": {"a": [[1, 1]], "a": [[-1, 0.5], [2, 5]]}})");
    ASSERT_TRUE(repeated.ok()) << repeated.error().text();
    EXPECT_EQ(repeated->buffers.at("a"), (std::vector<Point>{{-1, 0.5}, {2, 5.0}}));
    EXPECT_EQ(json::to_compact(*repeated),
              R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"a":[[-1,0.5],[2,5.0]]}})");

    // Messages name the record TraceData. A point must be exactly a two-element array of i64 and
    // f64, so an object or a float time is rejected. 9223372036854775808 is one past the i64
    // maximum.
    const ErrorCase cases[] = {
        {"[null, null, null]", "invalid length 3, expected struct TraceData with 4 elements at line 1 column 18",
         "invalid length 3, expected struct TraceData with 4 elements"},
        {"{}", "missing field `buffers` at line 1 column 2", "missing field `buffers`"},
        {R"({"buffers": {"a": [[5]]}})", "invalid length 1, expected a tuple of size 2 at line 1 column 22",
         "invalid length 1, expected a tuple of size 2"},
        {R"({"buffers": {"a": [[]]}})", "invalid length 0, expected a tuple of size 2 at line 1 column 21",
         "invalid length 0, expected a tuple of size 2"},
        {R"({"buffers": {"a": [[1, 2, 3]]}})", "trailing characters at line 1 column 27",
         "invalid length 3, expected fewer elements in array"},
        {R"({"buffers": {"a": [[1.5, 2]]}})", "invalid type: floating point `1.5`, expected i64 at line 1 column 23",
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"buffers": {"a": [[1, null]]}})", "invalid type: null, expected f64 at line 1 column 27",
         "invalid type: null, expected f64"},
        {R"({"buffers": {"a": [{"t": 1}]}})", "invalid type: map, expected a tuple of size 2 at line 1 column 19",
         "invalid type: map, expected a tuple of size 2"},
        {R"({"buffers": []})", "invalid type: sequence, expected a map at line 1 column 12",
         "invalid type: sequence, expected a map"},
        {R"({"lastTs": 9223372036854775808, "buffers": {}})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 30",
         "invalid value: integer `9223372036854775808`, expected i64"},
    };
    expect_errors<Recording>(cases);
}

// Every field has a default, so both {} and [] give Settings{}. A short array fills fields from
// the front and defaults the rest. For example, [false] sets only autoFoldProjects.
TEST(JsonMapping, AllDefaultedRecord) {
    EXPECT_EQ(*json::from_value<Settings>(*json::parse("{}")), Settings{});
    EXPECT_EQ(*json::from_value<Settings>(*json::parse("[]")), Settings{});
    EXPECT_EQ(*json::from_value<Settings>(*json::parse("[false]")), (Settings{false, "sky", std::nullopt}));
    EXPECT_EQ(*json::from_value<Settings>(*json::parse(R"({"accent": "rose"})")),
              (Settings{true, "rose", std::nullopt}));
    // Unlike Variable, the written form keeps an empty optional as an explicit
    // "lastProjectId":null.
    EXPECT_EQ(json::to_compact(Settings{}), R"({"autoFoldProjects":true,"accent":"sky","lastProjectId":null})");
    // Messages name the record AppSettings. Four array elements are one more than the three
    // fields.
    const ErrorCase cases[] = {
        {"[true, \"a\", null, 4]", "trailing characters at line 1 column 19",
         "invalid length 4, expected fewer elements in array"},
        {R"({"lastProjectId": 5})", "invalid type: integer `5`, expected a string at line 1 column 19",
         "invalid type: integer `5`, expected a string"},
        {R"({"autoFoldProjects": "no"})", "invalid type: string \"no\", expected a boolean at line 1 column 25",
         "invalid type: string \"no\", expected a boolean"},
        {"7", "invalid type: integer `7`, expected struct AppSettings at line 1 column 1",
         "invalid type: integer `7`, expected struct AppSettings"},
    };
    expect_errors<Settings>(cases);
}

TEST(JsonMapping, IdsAliasesAndLegacyFields) {
    // A braced, uppercase id is accepted and stored in canonical form. The "source" key fills
    // legacy_source, and the array form there is read as a Sim.
    const auto project = json::from_text<Project>(
        R"({"id": "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}", "name": "p", "source": [1, 2, []], "variables": [], "createdAt": -3})");
    ASSERT_TRUE(project.ok()) << project.error().text();
    EXPECT_EQ(project->id.to_string(), "6f9619ff-8b86-d011-b42d-00cf4fc964ff");
    ASSERT_TRUE(project->legacy_source.has_value());
    EXPECT_EQ(project->legacy_source->rate_ms, 1u);
    // The written form shows the lowercase hyphenated id and a traces list, and it leaves out the
    // legacy source.
    EXPECT_EQ(json::to_compact(*project),
              R"({"id":"6f9619ff-8b86-d011-b42d-00cf4fc964ff","name":"p","traces":[],"createdAt":-3})");

    // "source" and "legacySource" land on the same field, so giving both is a duplicate in both
    // reads, unlike a repeated rateMs. The short id fails as a simple-format id of the wrong
    // length.
    const ErrorCase cases[] = {
        {R"({"id": 5})", "invalid type: integer `5`, expected a formatted UUID string at line 1 column 8",
         "invalid type: integer `5`, expected a formatted UUID string"},
        {R"({"id": "abc"})",
         "UUID parsing failed: invalid length: expected length 32 for simple format, found 3 at line 1 column 12",
         "UUID parsing failed: invalid length: expected length 32 for simple format, found 3"},
        {R"({"id": "6f9619ff-8b86-d011-b42d-00cf4fc964ff", "name": "p", "source": null, "legacySource": null, "createdAt": 1})",
         "duplicate field `legacySource` at line 1 column 90", "duplicate field `legacySource`"},
        {R"({"id": "6f9619ff-8b86-d011-b42d-00cf4fc964ff", "name": "p", "variables": 5, "createdAt": 1})",
         "invalid type: integer `5`, expected a sequence at line 1 column 74",
         "invalid type: integer `5`, expected a sequence"},
        {R"({"id": "6f9619ff-8b86-d011-b42d-00cf4fc964ff", "name": "p"})",
         "missing field `createdAt` at line 1 column 59", "missing field `createdAt`"},
        {R"(["6f9619ff-8b86-d011-b42d-00cf4fc964ff", "p"])",
         "invalid length 6, expected struct Project with 7 elements at line 1 column 45",
         "invalid length 6, expected struct Project with 7 elements"},
    };
    expect_errors<Project>(cases);
}

TEST(JsonMapping, TextEscapesInKeysAndValues) {
    const auto sim = json::from_text<Sim>(
        R"({"rate\u004ds": 7, "windowSecs": 1, "variables": [{"id": "a\tb\u00e9", "name": "", "color": "", "pattern": ["boolean", 1, 2]}]})");
    ASSERT_TRUE(sim.ok()) << sim.error().text();
    EXPECT_EQ(sim->rate_ms, 7u);
    EXPECT_EQ(sim->variables.at(0).id, "a\tb\xc3\xa9");
}

}  // namespace

namespace {

// A failed read is an AppError of kind Json. Its display text adds a "JSON error: " prefix.
// outward_json wraps the bare message in an object keyed by "Json".
TEST(JsonMapping, FailedReadIsAJsonAppError) {
    const auto result = json::from_text<json_test::Sim>("");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), AppError::Kind::Json);
    EXPECT_EQ(result.error().display(), "JSON error: EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(commands::outward_json(result.error()), R"({"Json":"EOF while parsing a value at line 1 column 0"})");
}

// set on an existing key replaces the value in place, so the object keeps two members and
// projectId stays first in the written text. find returns nullptr both for an absent key and on a
// value that is not an object. A negative integer is stored with the Signed kind.
TEST(JsonValue, MembersAreFoundAndReplacedByKey) {
    json::Value args;
    args.set("projectId", "p");
    args.set("channel", json::Value(json::Object{{"$channel", 3}}));
    args.set("projectId", "q");
    ASSERT_NE(args.find("projectId"), nullptr);
    EXPECT_EQ(args.find("projectId")->as_string(), "q");
    EXPECT_EQ(args.as_object().size(), 2u);
    EXPECT_EQ(args.find("channel")->find("$channel")->as_unsigned(), 3u);
    EXPECT_EQ(args.find("missing"), nullptr);
    EXPECT_EQ(json::Value(5).find("x"), nullptr);
    EXPECT_EQ(json::Value(-5).kind(), json::Value::Kind::Signed);
    EXPECT_EQ(json::to_compact_text(args), R"({"projectId":"q","channel":{"$channel":3}})");
}

}  // namespace
