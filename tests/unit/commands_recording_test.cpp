// Recording and trace-file commands through korvanqx-drive.

#include <gtest/gtest.h>

#include <fstream>

#include "drive_session.h"

namespace {

// Fixed trace id used by every test in this file; it goes into each command's arguments and names
// the recording file on disk.
constexpr const char* trace_id = "5a0e8c4b-2f1d-4b3a-8c7e-6d5f4e3a2b1c";
// A recording with three buffers, one of them empty, a negative refA and a null refB; the
// round-trip test checks each of these after a save and a load.
constexpr const char* recording =
    "{\"lastTs\":1700000000300,\"refA\":-5,\"refB\":null,\"buffers\":{\"b\":[[1700000000000,0.5],[1700000000100,"
    "-2.25]],\"a\":[[1,5.0]],\"empty\":[]}}";

// `more` is spliced in just before the closing brace, so it must start with a comma:
// trace_args(",\"data\":{}") gives {"traceId":"<trace_id>","data":{}}.
std::string trace_args(const std::string& more = "") {
    return std::string("{\"traceId\":\"") + trace_id + "\"" + more + "}";
}

class RecordingCommandsTest : public ::testing::Test {
protected:
    // Where the drive keeps the recording of trace_id; tests write into it directly to plant
    // unreadable content.
    std::filesystem::path recording_file() const {
        return drive.data_dir() / "trace-data" / (std::string(trace_id) + ".json");
    }
    // Reads the whole stderr log each time, so warnings from earlier calls in the same test are
    // still counted.
    std::string warnings() { return drive.process().log(); }
    DriveSession drive;
};

// A trace that was never saved loads as ok null, and unlike an unreadable file it leaves no
// "corrupted" warning in the log.
TEST_F(RecordingCommandsTest, LoadOfATraceNeverSavedIsNullAndLogsNothing) {
    EXPECT_EQ(DriveSession::ok_of(drive.call("load_trace_data", trace_args())), "null");
    EXPECT_EQ(warnings().find("corrupted"), std::string::npos);
}

// Equal recordings; the order of the keys inside buffers may differ.
void expect_same_recording(const json::Value& actual, const json::Value& expected) {
    // ASSERT ends the helper when a key is missing, so the dereference below never meets a null
    // pointer.
    for (const char* key : {"lastTs", "refA", "refB"}) {
        ASSERT_NE(actual.find(key), nullptr) << key;
        EXPECT_EQ(*actual.find(key), *expected.find(key)) << key;
    }
    const json::Object& buffers = expected.find("buffers")->as_object();
    // Equal sizes plus every expected name being present means both sides hold the same buffer
    // names; each buffer is then compared as compact text, so point order and number form inside
    // it must match.
    ASSERT_EQ(actual.find("buffers")->as_object().size(), buffers.size());
    for (const auto& [name, points] : buffers) {
        ASSERT_NE(actual.find("buffers")->find(name), nullptr) << name;
        EXPECT_EQ(json::to_compact_text(*actual.find("buffers")->find(name)), json::to_compact_text(points)) << name;
    }
}

// Checks both the file on disk and the load reply, so a reply served from memory cannot hide a bad
// write.
TEST_F(RecordingCommandsTest, SavedRecordingLoadsBackEqual) {
    EXPECT_EQ(DriveSession::ok_of(drive.call("save_trace_data", trace_args(std::string(",\"data\":") + recording))),
              "null");
    const json::Value saved = DriveSession::parse(recording);
    expect_same_recording(DriveSession::parse(DriveSession::read_file(recording_file())), saved);
    expect_same_recording(DriveSession::parse(DriveSession::ok_of(drive.call("load_trace_data", trace_args()))), saved);
}

// Each unreadable recording loads as ok null, adds exactly one warning and is left on disk byte
// for byte.
TEST_F(RecordingCommandsTest, ARecordingThatDoesNotReadLoadsAsNullWithOneWarningPerCall) {
    struct {
        const char* what;
        const char* content;
    } const cases[] = {
        {"empty file", ""},
        {"not JSON", "{"},
        {"without buffers", "{\"lastTs\":1}"},
        {"a null value", "{\"buffers\":{\"a\":[[1,null]]}}"},
    };
    // The log keeps every earlier warning, so after the n-th case n warnings are expected, not
    // one.
    std::size_t expected_warnings = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream truncates the file and closes at the end of the statement, before
        // the load runs.
        std::ofstream(recording_file()) << c.content;
        EXPECT_EQ(DriveSession::ok_of(drive.call("load_trace_data", trace_args())), "null");
        ++expected_warnings;
        std::string log = warnings();
        std::size_t count = 0;
        // Counts every occurrence by restarting the search one character past the previous hit.
        for (auto at = log.find("corrupted trace data file for"); at != std::string::npos;
             at = log.find("corrupted trace data file for", at + 1))
            ++count;
        EXPECT_EQ(count, expected_warnings) << log;
        EXPECT_EQ(DriveSession::read_file(recording_file()), c.content);
    }
}

// A good recording is saved first, so there is content that a refused save could overwrite.
TEST_F(RecordingCommandsTest, SaveRefusesARecordingWithANullValueAndKeepsTheFile) {
    ASSERT_EQ(DriveSession::ok_of(drive.call("save_trace_data", trace_args(std::string(",\"data\":") + recording))),
              "null");
    const std::string before = DriveSession::read_file(recording_file());
    // The null point fails decoding of `data` before anything is written; that rejection comes
    // back as a plain string, not as an Io object.
    EXPECT_EQ(
        DriveSession::err_of(drive.call("save_trace_data", trace_args(",\"data\":{\"buffers\":{\"a\":[[1,null]]}}"))),
        "\"invalid args `data` for command `save_trace_data`: invalid type: null, expected f64\"");
    EXPECT_EQ(DriveSession::read_file(recording_file()), before);
}

TEST_F(RecordingCommandsTest, LoadFailsWithIoWhenTheRecordingCannotBeRead) {
    // A directory in place of the recording makes the read fail with an OS error, which unlike a
    // missing file is reported as Io instead of null.
    std::filesystem::create_directory(recording_file());
    EXPECT_EQ(DriveSession::err_of(drive.call("load_trace_data", trace_args())),
              "{\"Io\":\"Is a directory (os error 21)\"}");
}

TEST_F(RecordingCommandsTest, SaveFailsWithIoWhenTheTraceDataDirectoryIsGone) {
    // With the directory gone, save fails with os error 2 and does not recreate the directory.
    std::filesystem::remove_all(drive.data_dir() / "trace-data");
    const std::string rejection =
        DriveSession::err_of(drive.call("save_trace_data", trace_args(",\"data\":{\"buffers\":{}}")));
    EXPECT_EQ(rejection, "{\"Io\":\"No such file or directory (os error 2)\"}");
    EXPECT_FALSE(std::filesystem::exists(drive.data_dir() / "trace-data"));
}

// Reuses the drive session of the recording fixture; trace files are placed under the home
// directory instead of the data directory.
class TraceFileCommandsTest : public RecordingCommandsTest {
protected:
    std::string path_args(const std::filesystem::path& path, const std::string& more = "") {
        // json::quoted escapes the path; `more` must begin with a comma, as in trace_args.
        return "{\"path\":" + json::quoted(path.string()) + more + "}";
    }
    std::filesystem::path trc() const { return drive.home() / "export.trc"; }
};

// A readable file comes back as it was, except that absent fields of `data` are filled with null;
// a file without `data` fails with a Json error giving its position, and a missing file fails with
// Io.
TEST_F(TraceFileCommandsTest, ImportReturnsAnyVersionUnchangedAndFailsWithoutData) {
    struct {
        const char* what;
        std::string content;
        std::string reply_body;
        bool ok;
    } const cases[] = {
        {"version 2", "{\"version\":2,\"name\":\"T\",\"exportedAt\":7,\"variables\":[],\"data\":{\"buffers\":{}}}",
         "{\"version\":2,\"name\":\"T\",\"exportedAt\":7,\"variables\":[],\"data\":{\"lastTs\":null,\"refA\":null,"
         "\"refB\":null,\"buffers\":{}}}",
         true},
        {"without data", "{\"version\":1,\"name\":\"T\",\"exportedAt\":7,\"variables\":[]}",
         "{\"Json\":\"missing field `data` at line 1 column 54\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case truncates the file, so only its own content is read.
        std::ofstream(trc()) << c.content;
        const std::string reply = drive.call("import_trace_file", path_args(trc()));
        // Successful cases are compared on the ok body, failing ones on the err body.
        EXPECT_EQ(c.ok ? DriveSession::ok_of(reply) : DriveSession::err_of(reply), c.reply_body);
    }
    EXPECT_EQ(DriveSession::err_of(drive.call("import_trace_file", path_args(drive.home() / "missing.trc"))),
              "{\"Io\":\"No such file or directory (os error 2)\"}");
}

TEST_F(TraceFileCommandsTest, ExportReplacesAnExistingFileAndImportReadsItBack) {
    // A 10000-byte file longer than the export, so any tail left by a write that does not truncate
    // would show up as "xxxx".
    std::ofstream(trc()) << std::string(10000, 'x');
    const std::string file = std::string(
                                 "{\"version\":1,\"name\":\"Line 4\",\"exportedAt\":1700000000000,"
                                 "\"variables\":[],\"data\":") +
                             recording + "}";
    EXPECT_EQ(DriveSession::ok_of(drive.call("export_trace_file", path_args(trc(), ",\"file\":" + file))), "null");
    const std::string written = DriveSession::read_file(trc());
    EXPECT_EQ(written.find("xxxx"), std::string::npos);
    // The export is pretty-printed with two-space indentation and keeps version and name as the
    // first keys.
    EXPECT_TRUE(written.starts_with("{\n  \"version\": 1,\n  \"name\": \"Line 4\",")) << written.substr(0, 80);
    json::Value imported = DriveSession::parse(DriveSession::ok_of(drive.call("import_trace_file", path_args(trc()))));
    EXPECT_EQ(imported.find("name")->as_string(), "Line 4");
    // All three buffers, the empty one included, survive the export and the import.
    EXPECT_EQ(imported.find("data")->find("buffers")->as_object().size(), 3u);
}

TEST_F(TraceFileCommandsTest, ExportIntoAMissingDirectoryFailsWithIo) {
    const std::string file =
        "{\"version\":1,\"name\":\"T\",\"exportedAt\":1,\"variables\":[],\"data\":{\"buffers\":{}}}";
    // Export does not create missing parent directories; the write fails with os error 2 and the
    // directory stays absent.
    EXPECT_EQ(DriveSession::err_of(
                  drive.call("export_trace_file", path_args(drive.home() / "no" / "such.trc", ",\"file\":" + file))),
              "{\"Io\":\"No such file or directory (os error 2)\"}");
    EXPECT_FALSE(std::filesystem::exists(drive.home() / "no"));
}

}  // namespace
