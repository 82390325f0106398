// Arguments are read member by member, arrays and objects straight from their text. Whatever
// the text, the outcome must be the one of reading the whole parsed object: the same values,
// or the same rejection for the same argument.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "commands/arguments.h"
#include "stores/trace_data.h"

namespace {

constexpr std::string_view kCommand = "save_trace_data";
// The signature lists the keys the body must read; Arguments checks the body's reads against this
// list.
constexpr commands::CommandSignature kSignature{kCommand, {"traceId", "data"}};
constexpr std::string_view kId = "\"5a0e8c4b-2f1d-4b3a-8c7e-6d5f4e3a2b1c\"";
// Covers each TraceData field: a null and a numeric ref, a buffer of two [time, value] points with
// a fractional and a negative value, and an empty buffer.
constexpr std::string_view kData = R"({"lastTs":5,"refA":null,"refB":3,"buffers":{"a":[[1,2.5],[2,-1]],"b":[]}})";

// Two outcomes are equal only with equal values and the same rejection JSON. A successful read
// leaves the rejection empty.
struct Outcome {
    std::optional<Uuid> trace_id;
    std::optional<TraceData> data;
    std::string rejection;
    bool operator==(const Outcome&) const = default;
};

// Reads both arguments in signature order. Once any read fails the object turns false, and only
// its rejection is reported, with both values dropped.
Outcome read_by_members(const std::string& args) {
    const CommandCall call{std::string(kCommand), args, nullptr, nullptr};
    commands::Arguments arguments(kSignature, call);
    auto trace_id = arguments.required<Uuid>("traceId");
    auto data = arguments.required<TraceData>("data");
    if (!arguments) return {std::nullopt, std::nullopt, arguments.rejection().json};
    return {trace_id, data, ""};
}

// Builds the rejection the reference expects: the invalid-args text for that key and cause, quoted
// as a JSON string to match Arguments' rejection json.
Outcome rejected(std::string_view key, std::string_view cause) {
    return {std::nullopt, std::nullopt, json::quoted(commands::invalid_args_text(kCommand, key, cause))};
}

// An absent key gives the missing-key text as an other-error, which read_parsed wraps as an
// invalid-args rejection for that key.
template <class T>
Result<T> read_parsed_member(const json::Value& object, std::string_view key) {
    const json::Value* value = object.find(key);
    if (value == nullptr) return AppError::other(commands::missing_key_text(kCommand, key));
    return json::from_value<T>(*value);
}

// The reference: the whole object parsed first, each argument read from the parsed value.
Outcome read_parsed(const std::string& args) {
    // Text that is not a JSON object is blamed on traceId, the first listed key. traceId is read
    // before data, so when both are bad the traceId error wins.
    const Result<json::Value> parsed = json::parse(args);
    if (!parsed || parsed->kind() != json::Value::Kind::Object)
        return rejected("traceId",
                        AppError::other("command save_trace_data expected a JSON object of arguments").text());
    const auto trace_id = read_parsed_member<Uuid>(*parsed, "traceId");
    if (!trace_id) return rejected("traceId", trace_id.error().text());
    const auto data = read_parsed_member<TraceData>(*parsed, "data");
    if (!data) return rejected("data", data.error().text());
    return {*trace_id, *data, ""};
}

// Splices both values in unquoted, so callers pass text that is already JSON.
std::string object(std::string_view trace_id, std::string_view data) {
    return "{\"traceId\":" + std::string(trace_id) + ",\"data\":" + std::string(data) + "}";
}

// A valid record plus an extra member whose value the reader must skip, so that faults hidden in
// skipped text can be tested.
std::string data_with_extra(std::string_view extra) {
    return R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"a":[[1,2]]},"extra":)" + std::string(extra) + "}";
}

TEST(CommandArguments, ReadingByMembersGivesWhatReadingTheParsedObjectGives) {
    struct Case {
        std::string name;
        std::string args;
        bool ok;
    };
    // Counting the outer object and the data record, 125 arrays nest 127 levels deep and 126
    // arrays nest 128, which the case names call at and past the limit.
    const std::string nested_127 = std::string(125, '[') + std::string(125, ']');
    const std::string nested_128 = std::string(126, '[') + std::string(126, ']');
    // Each case states only whether the reference accepts it; the member reader must then match
    // the reference exactly. Faults inside skipped or unknown values, such as a lone surrogate or
    // 1e400, still reject, so the member reader may not skip text without checking it.
    const Case cases[] = {
        {"plain", object(kId, kData), true},
        {"data first", "{\"data\":" + std::string(kData) + ",\"traceId\":" + std::string(kId) + "}", true},
        {"whitespace", " {\n \"traceId\" : " + std::string(kId) + " ,\t\"data\" : " + std::string(kData) + " } ", true},
        {"array form", object(kId, R"([5,null,null,{"a":[[1,2]]}])"), true},
        {"escaped key", "{\"trace\\u0049d\":" + std::string(kId) + ",\"data\":" + std::string(kData) + "}", true},
        {"repeated argument: the later counts", "{\"traceId\":\"x\"," + object(kId, kData).substr(1), true},
        {"repeated record key: the later counts",
         object(kId, R"({"lastTs":"x","lastTs":5,"refA":null,"refB":null,"buffers":{}})"), true},
        {"repeated map key", object(kId, R"({"lastTs":1,"refA":null,"refB":null,"buffers":{"a":[[1,2]],"a":[[3,4]]}})"),
         true},
        {"unknown keys skipped", object(kId, data_with_extra(R"({"x":[1,2,{"y":"z"}],"w":null})")), true},
        {"unknown argument", "{\"junk\":[1,{\"a\":2}]," + object(kId, kData).substr(1), true},
        {"nesting at the limit", object(kId, data_with_extra(nested_127)), true},
        {"nesting past the limit", object(kId, data_with_extra(nested_128)), false},
        {"lone surrogate in a skipped string", object(kId, data_with_extra(R"("\ud800")")), false},
        {"number out of range in a skipped value", object(kId, data_with_extra("[1e400]")), false},
        {"control character in a skipped key", object(kId, data_with_extra("{\"a\x01\":1}")), false},
        {"broken unknown argument", "{\"junk\":[1e400]," + object(kId, kData).substr(1), false},
        {"broken unknown argument after", object(kId, kData).insert(1, "\"junk\":\"\\x\","), false},
        {"wrong type in the record", object(kId, R"({"lastTs":"x","refA":null,"refB":null,"buffers":{}})"), false},
        {"float time", object(kId, R"({"lastTs":1,"refA":null,"refB":null,"buffers":{"a":[[1.5,2]]}})"), false},
        {"integer beyond 64 bits",
         object(kId, R"({"lastTs":1,"refA":null,"refB":null,"buffers":{"a":[[18446744073709551616,2]]}})"), false},
        {"point of three", object(kId, R"({"lastTs":1,"refA":null,"refB":null,"buffers":{"a":[[1,2,3]]}})"), false},
        {"value underflows to zero",
         object(kId, R"({"lastTs":1,"refA":null,"refB":null,"buffers":{"a":[[1,1e-400]]}})"), true},
        {"missing field", object(kId, R"({"lastTs":1,"refA":null,"refB":null})"), false},
        {"data of the wrong kind", object(kId, "\"x\""), false},
        {"missing data", "{\"traceId\":" + std::string(kId) + "}", false},
        {"missing trace id", "{\"data\":" + std::string(kData) + "}", false},
        {"bad trace id and bad data", object("\"nope\"", "[]"), false},
        {"bad trace id and data that does not parse", object("\"nope\"", data_with_extra("1e400")), false},
        {"no object", "[1,2]", false},
        {"empty", "", false},
        {"unclosed", object(kId, kData).substr(0, 60), false},
        {"trailing characters", object(kId, kData) + " x", false},
        {"trailing comma", object(kId, kData).insert(object(kId, kData).size() - 1, ","), false},
        {"unbalanced data", object(kId, "{\"buffers\":[}"), false},
    };
    for (const Case& c : cases) {
        const Outcome expected = read_parsed(c.args);
        // The ok flag is checked against the reference first, so a wrongly stated case shows up
        // apart from any mismatch between the two readers.
        EXPECT_EQ(expected.rejection.empty(), c.ok) << c.name << ": " << expected.rejection;
        EXPECT_EQ(read_by_members(c.args), expected) << c.name << ": " << read_by_members(c.args).rejection;
    }
}

TEST(CommandArguments, TextThatDoesNotParseFailsOnlyWhenAnArgumentIsRead) {
    // "[" does not parse. It is harmless for a command that lists no arguments, because nothing
    // reads it; the first read on it returns nothing and turns the object false.
    const CommandCall call{"list_projects", "[", nullptr, nullptr};
    commands::Arguments unread(commands::CommandSignature{"list_projects"}, call);
    EXPECT_TRUE(static_cast<bool>(unread));
    commands::Arguments read(commands::CommandSignature{"create_project", {"description"}}, call);
    EXPECT_FALSE(read.optional_string("description").has_value());
    EXPECT_FALSE(static_cast<bool>(read));
}

// The command table tells the page which keys a command takes; a body that reads others, or
// leaves one of them unread, is out of step with it and must not pass unnoticed.
TEST(CommandArguments, ABodyOutOfStepWithTheCommandTableIsRejected) {
    // Both reads succeed in every case, so a rejection can only come from the check against the
    // signature: a key read but not listed, or a key listed but never read.
    const CommandCall call{std::string(kCommand), object(kId, kData), nullptr, nullptr};
    const struct {
        const char* what;
        commands::CommandSignature signature;
        const char* rejection;
    } cases[] = {
        {"a key the table does not list",
         {kCommand, {"traceId"}},
         "invalid args `data` for command `save_trace_data`: the command table lists no such argument"},
        {"a listed key the body does not read",
         {kCommand, {"traceId", "data", "channel"}},
         "invalid args `channel` for command `save_trace_data`: the command table lists it, the body does not read it"},
    };
    for (const auto& c : cases) {
        commands::Arguments arguments(c.signature, call);
        (void)arguments.required<Uuid>("traceId");
        (void)arguments.required<TraceData>("data");
        ASSERT_FALSE(static_cast<bool>(arguments)) << c.what;
        EXPECT_EQ(arguments.rejection().json, json::quoted(c.rejection)) << c.what;
    }
    // The same reads against the matching signature pass, so the failures above come from the
    // signature alone.
    commands::Arguments in_step(kSignature, call);
    (void)in_step.required<Uuid>("traceId");
    (void)in_step.required<TraceData>("data");
    EXPECT_TRUE(static_cast<bool>(in_step));
}

TEST(CommandArguments, RecordingReadsBackFromItsOwnText) {
    // A buffer of 20,000 points with times near 1.7e12 and values in quarter steps (i=3 gives
    // -6.25) must survive to_compact and read back equal. It is read both member by member and
    // through the parsed reference.
    TraceData data;
    data.last_ts = 1'700'000'000'000;
    for (int i = 0; i < 20'000; ++i) data.buffers["x"].emplace_back(1'700'000'000'000 + i, i * 0.25 - 7.0);
    const std::string args = object(kId, json::to_compact(data));
    const Outcome outcome = read_by_members(args);
    ASSERT_TRUE(outcome.data.has_value()) << outcome.rejection;
    EXPECT_EQ(*outcome.data, data);
    EXPECT_EQ(outcome, read_parsed(args));
}

}  // namespace
