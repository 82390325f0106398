// Recordings per trace and trace files: their JSON forms and the recording store.
#include <gtest/gtest.h>

#include <cmath>

#include "app_error_print.h"
#include "file_text.h"
#include "log_capture.h"
#include "record_json.h"
#include "stores/trace_data.h"
#include "temp_dir.h"

namespace {

using record_json::expect_error;
using record_json::read;

// Covers a key needing escaped quotes, a key of non-ASCII bytes, an empty buffer, a negative
// timestamp and a tiny negative value, with ref_a left unset.
TraceData sample_recording() {
    TraceData data;
    data.last_ts = 1'700'000'000'500;
    data.ref_b = -20;
    data.buffers["temp"] = {{1'700'000'000'000, 21.5}, {1'700'000'000'500, 5.0}, {-1, 0.5}};
    data.buffers["flow \"main\""] = {};
    data.buffers["\xC2\xB0"] = {{0, -1e-9}};
    return data;
}

TraceFile sample_trace_file() {
    return TraceFile{1,
                     "Trace 1",
                     1'700'000'001'000,
                     {{"v",
                       "V",
                       "temp",
                       Area::PerRow,
                       "\xC2\xB0"
                       "C",
                       "temperature",
                       "#38bdf8",
                       true,
                       {},
                       {},
                       3,
                       80.0,
                       {}}},
                     sample_recording()};
}

// An empty recording still writes all four keys, unset ones as null, with lastTs first.
TEST(TraceDataJson, RecordsReadBackEqual) {
    record_json::expect_round_trip(TraceData{});
    record_json::expect_round_trip(sample_recording());
    record_json::expect_round_trip(sample_trace_file());
    EXPECT_EQ(json::to_compact(TraceData{}), R"({"lastTs":null,"refA":null,"refB":null,"buffers":{}})");
}

TEST(TraceDataJson, ReadsTheFormsARecordingMayTake) {
    struct Case {
        const char* text;
        TraceData expected;
    };
    // Absent optional keys default to null; the array form takes lastTs, refA, refB, buffers in
    // order, so the second element sets ref_a to 5; of two equal buffer keys the later wins.
    const std::vector<Case> cases = {
        {R"({"buffers":{}})", TraceData{}},
        {R"([null, 5, null, {}])", record_json::changed(TraceData{}, [](auto& d) { d.ref_a = 5; })},
        {R"({"buffers":{"a":[[1,2]],"a":[[3,4]]},"lastTs":9})", TraceData{9, {}, {}, {{"a", {{3, 4.0}}}}}},
        {R"({"buffers":{"k":[[-1,0.5],[5,5]]}})", TraceData{{}, {}, {}, {{"k", {{-1, 0.5}, {5, 5.0}}}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(read<TraceData>(c.text), c.expected) << c.text;
    // The value 5.0 is written as 5.0 while the timestamp 5 stays an integer.
    EXPECT_EQ(json::to_compact(TraceData{{}, {}, {}, {{"k", {{-1, 0.5}, {5, 5.0}}}}}),
              R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[-1,0.5],[5,5.0]]}})");
}

TEST(TraceDataJson, RefusesMalformedRecordings) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {R"({"lastTs":1})", "missing field `buffers`"},
        {R"([null,null,null])", "invalid length 3, expected struct TraceData with 4 elements"},
        {R"({"buffers":{"k":[[5]]}})", "invalid length 1, expected a tuple of size 2"},
        {R"({"buffers":{"k":[[1.5,2]]}})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"buffers":{"k":[[1,null]]}})", "invalid type: null, expected f64"},
        {R"({"buffers":{"k":[[1,"2"]]}})", "invalid type: string \"2\", expected f64"},
        {R"({"buffers":[]})", "invalid type: sequence, expected a map"},
        {R"({"lastTs":9223372036854775808,"buffers":{}})",
         "invalid value: integer `9223372036854775808`, expected i64"},
    };
    for (const Case& c : cases) expect_error<TraceData>(c.text, c.message);

    // The same extra element gives different messages: the text reader stops at trailing
    // characters, the value reader reports the length.
    const char* three = R"({"buffers":{"k":[[1,2,3]]}})";
    EXPECT_EQ(record_json::without_position(record_json::text_error<TraceData>(three)), "trailing characters");
    EXPECT_EQ(record_json::value_error<TraceData>(three), "invalid length 3, expected fewer elements in array");
}

TEST(TraceDataJson, NonFiniteValuesAreWrittenAsNullAndRefusedOnRead) {
    const TraceData data{{}, {}, {}, {{"k", {{1, INFINITY}, {2, NAN}}}}};
    const std::string text = json::to_compact(data);
    // Infinity and NaN are written as null, which the reader then refuses, so such a recording
    // does not read back.
    EXPECT_EQ(text, R"({"lastTs":null,"refA":null,"refB":null,"buffers":{"k":[[1,null],[2,null]]}})");
    EXPECT_EQ(record_json::value_error<TraceData>(text), "invalid type: null, expected f64");
}

TEST(TraceFileJson, VersionIsAnyU32AndEveryKeyIsRequired) {
    const std::string body = R"("name":"T","exportedAt":5,"variables":[],"data":{"buffers":{}}})";
    // The full u32 range reads, from 0 up to 4294967295.
    for (const char* version : {"0", "1", "2", "4294967295"})
        EXPECT_EQ(read<TraceFile>(std::string(R"({"version":)") + version + "," + body).version, std::stoul(version));
    expect_error<TraceFile>(R"({"version":-1,)" + body, "invalid value: integer `-1`, expected u32");
    expect_error<TraceFile>("{" + body, "missing field `version`");
    expect_error<TraceFile>(R"({"version":1,"name":"T","exportedAt":5,"variables":[]})", "missing field `data`");
    expect_error<TraceFile>(R"([1,"T",5,[]])", "invalid length 4, expected struct TraceFile with 5 elements");
}

TEST(TraceFileJson, NestsTheSameRecordingOneLevelDeeper) {
    const TraceFile file = sample_trace_file();
    std::string recording = json::to_pretty(file.data);
    std::string indented;
    // Adds two spaces after every line feed, the extra indentation of one nesting level in the
    // pretty form.
    for (char c : recording) {
        indented += c;
        if (c == '\n') indented += "  ";
    }
    EXPECT_NE(json::to_pretty(file).find("\"data\": " + indented), std::string::npos);
}

TEST(TraceDataStore, SavesLoadsAndRemovesOneFilePerTrace) {
    TempDir dir;
    const TraceDataStore store(dir.path());
    const Uuid trace = Uuid::new_v4();
    // A missing file loads ok with no recording.
    auto nothing = store.load(trace);
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->has_value());

    ASSERT_TRUE(store.save(trace, sample_recording()));
    const auto file = dir.path() / (trace.to_string() + ".json");
    // 36 characters of UUID text plus ".json" give 41.
    EXPECT_EQ(file.filename().string().size(), 41u);
    EXPECT_EQ(read_text(file), json::to_pretty(sample_recording()));
    // Each timestamp-value pair is written over several lines, nested four levels deep at eight
    // spaces.
    EXPECT_NE(read_text(file).find("[\n        1700000000000,\n        21.5\n      ]"), std::string::npos);
    EXPECT_EQ(store.load(trace)->value(), sample_recording());

    ASSERT_TRUE(store.remove(trace));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(store.remove(trace));
}

// A corrupt file loads ok as nothing, logs one warning with the reason and its position, and is
// left unchanged on disk.
TEST(TraceDataStore, CorruptedRecordingLoadsAsNothingWithAWarning) {
    struct Case {
        const char* content;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"buffers":{"k":[[1,null]]}})", "invalid type: null, expected f64 at line 1 column 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        TempDir dir;
        const TraceDataStore store(dir.path());
        const Uuid trace = Uuid::new_v4();
        write_text(store.file_for(trace), c.content);
        LogCapture log("korvanqx_lib::trace_data");
        auto loaded = store.load(trace);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->has_value());
        EXPECT_EQ(log.lines(), std::vector<std::string>{"warning corrupted trace data file for " + trace.to_string() +
                                                        ": " + c.reason});
        EXPECT_EQ(read_text(store.file_for(trace)), c.content);
    }
}

TEST(TraceDataStore, FailuresOtherThanAMissingFileAreIo) {
    TempDir dir;
    const TraceDataStore store(dir.path());
    const Uuid trace = Uuid::new_v4();
    // A directory where the file should be makes load and remove fail with the EISDIR IO error
    // instead of counting as missing.
    std::filesystem::create_directory(store.file_for(trace));
    EXPECT_EQ(store.load(trace).error(), AppError::io(os_error_text(EISDIR)));
    EXPECT_EQ(store.remove(trace).error(), AppError::io(os_error_text(EISDIR)));
    // Saving into a directory that does not exist is an IO error.
    EXPECT_EQ(TraceDataStore(dir.path() / "missing").save(trace, TraceData{}).error().kind(), AppError::Kind::Io);
}

TEST(TraceFiles, WriteAndReadAUserChosenFile) {
    TempDir dir;
    const auto path = dir.path() / "export.trc";
    ASSERT_TRUE(write_trace_file(path, sample_trace_file()));
    EXPECT_EQ(read_text(path), json::to_pretty(sample_trace_file()));
    EXPECT_EQ(*read_trace_file(path), sample_trace_file());

    write_text(path, R"({"version":1})");
    // A trace file with missing keys is a JSON error with its position, while a missing file is an
    // IO error.
    EXPECT_EQ(read_trace_file(path).error(), AppError::json("missing field `name` at line 1 column 13"));
    EXPECT_EQ(read_trace_file(dir.path() / "none.trc").error(), AppError::io(os_error_text(ENOENT)));
}

}  // namespace
