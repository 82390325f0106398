// Project and trace commands through korvanqx-drive, checked against the files on disk.

#include <gtest/gtest.h>

#include <fstream>

#include "drive_session.h"

namespace {

class ProjectCommandsTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT is used because ASSERT cannot return from a function that gives a
    // value. A missing ok is reported, and the reply is still parsed.
    json::Value call_ok(const std::string& command, const std::string& args) {
        const std::string reply = drive.call(command, args);
        EXPECT_NE(reply.find(",\"ok\":"), std::string::npos) << reply;
        return DriveSession::parse(DriveSession::ok_of(reply));
    }

    json::Value create(const std::string& args) { return call_ok("create_project", args); }

    static std::string id_of(const json::Value& record) { return record.find("id")->as_string(); }

    std::filesystem::path project_file(const std::string& id) const { return drive.data_dir() / (id + ".json"); }

    // Counts project files: .json entries directly in the data directory, except measures.json.
    // The iterator does not recurse, so recordings under trace-data are not counted.
    std::size_t project_files() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(drive.data_dir()))
            if (entry.path().extension() == ".json" && entry.path().filename() != "measures.json") ++count;
        return count;
    }

    DriveSession drive;
};

TEST_F(ProjectCommandsTest, CreateProjectTrimsTheNameAndRefusesABlankOne) {
    // Trimming removes a tab and a no-break space as well as plain blanks, and a name made only of
    // an em space is refused as blank. A new project has a single trace, "Trace 1", and equal
    // createdAt and updatedAt. The file on disk parses to the same value as the reply.
    json::Value project = create("{\"name\":\" \\t Pump station \\u00a0\"}");
    EXPECT_EQ(project.find("name")->as_string(), "Pump station");
    const json::Array& traces = project.find("traces")->as_array();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].find("name")->as_string(), "Trace 1");
    EXPECT_EQ(project.find("createdAt")->to_double(), project.find("updatedAt")->to_double());
    EXPECT_EQ(DriveSession::parse(DriveSession::read_file(project_file(id_of(project)))), project);

    EXPECT_EQ(DriveSession::err_of(drive.call("create_project", "{\"name\":\" \\u2003 \"}")),
              "{\"Other\":\"project name must not be empty\"}");
    EXPECT_EQ(project_files(), 1u);
}

TEST_F(ProjectCommandsTest, AnEmptyDescriptionIsWrittenAndANullOneIsLeftOut) {
    const std::string with_empty =
        DriveSession::read_file(project_file(id_of(create("{\"name\":\"A\",\"description\":\"\"}"))));
    // The file is written as pretty text, so an empty description appears with a space after the
    // colon, while a null one leaves out the key.
    EXPECT_NE(with_empty.find("\"description\": \"\""), std::string::npos) << with_empty;
    const std::string with_null =
        DriveSession::read_file(project_file(id_of(create("{\"name\":\"B\",\"description\":null}"))));
    EXPECT_EQ(with_null.find("description"), std::string::npos) << with_null;
}

TEST_F(ProjectCommandsTest, AddTraceNumbersTheNewTraceByTheCountOfTraces) {
    json::Value project = create("{\"name\":\"P\"}");
    json::Value some_trace = project.find("traces")->as_array()[0];
    some_trace.set("name", json::Value("Trace 9"));
    struct {
        std::size_t traces_before;
        const char* expected_name;
    } const cases[] = {{0, "Trace 1"}, {3, "Trace 4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected_name);
        // json::Array(n, value) holds n copies of a trace named "Trace 9". The new trace is still
        // named from the count plus one, not from the names already there. Saving first puts that
        // count in the file.
        project.set("traces", json::Value(json::Array(c.traces_before, some_trace)));
        call_ok("save_project", "{\"project\":" + json::to_compact_text(project) + "}");
        json::Value grown = call_ok("add_trace", "{\"projectId\":\"" + id_of(project) + "\"}");
        const json::Array& after = grown.find("traces")->as_array();
        ASSERT_EQ(after.size(), c.traces_before + 1);
        EXPECT_EQ(after.back().find("name")->as_string(), c.expected_name);
        EXPECT_EQ(after.back().find("source")->find("kind")->as_string(), "sim");
        EXPECT_EQ(DriveSession::parse(DriveSession::read_file(project_file(id_of(project)))), grown);
    }
}

TEST_F(ProjectCommandsTest, AddTraceOnAProjectWithoutFileFailsAndWritesNothing) {
    const std::string id = "7d444840-9dc0-41a5-9e7e-7e1b1f1f2a3b";
    // The not-found error leaves the data directory without any project file.
    EXPECT_EQ(
        DriveSession::err_of(drive.call("add_trace", "{\"projectId\":\"" + id + "\"}")),
        "{\"Other\":\"project " + id + " not found or unreadable: IO error: No such file or directory (os error 2)\"}");
    EXPECT_EQ(project_files(), 0u);
}

TEST_F(ProjectCommandsTest, SaveProjectStampsUpdatedAtAndKeepsEverythingElse) {
    json::Value project = create("{\"name\":\"P\"}");
    project.set("name", json::Value("  not trimmed "));
    project.set("createdAt", json::Value(std::int64_t{5}));
    project.set("updatedAt", json::Value(std::int64_t{6}));
    json::Value saved = call_ok("save_project", "{\"project\":" + json::to_compact_text(project) + "}");
    // save_project only sets updatedAt to the current time. It does not trim the name and keeps
    // the createdAt of 5. After updatedAt is set back to 6, the saved project equals the one that
    // was sent.
    EXPECT_GT(saved.find("updatedAt")->to_double(), 6.0);
    EXPECT_EQ(DriveSession::parse(DriveSession::read_file(project_file(id_of(project)))), saved);
    saved.set("updatedAt", json::Value(std::int64_t{6}));
    EXPECT_EQ(saved, project);
}

TEST_F(ProjectCommandsTest, DeleteProjectOfAnIdWithoutFileSucceedsAndChangesNothing) {
    create("{\"name\":\"Kept\"}");
    // Deleting an id without a file is answered with ok null, and the other project's file stays.
    EXPECT_EQ(DriveSession::ok_of(drive.call("delete_project", "{\"id\":\"7d444840-9dc0-41a5-9e7e-7e1b1f1f2a3b\"}")),
              "null");
    EXPECT_EQ(project_files(), 1u);
}

TEST_F(ProjectCommandsTest, DeleteProjectRemovesTheRecordingsOfItsTracesAndItsFile) {
    json::Value project = create("{\"name\":\"P\"}");
    const std::string trace_id = id_of(project.find("traces")->as_array()[0]);
    // The recording is stored as trace-data/<trace id>.json, and deleting its project removes it.
    call_ok("save_trace_data", "{\"traceId\":\"" + trace_id + "\",\"data\":{\"buffers\":{}}}");
    ASSERT_TRUE(std::filesystem::exists(drive.data_dir() / "trace-data" / (trace_id + ".json")));
    EXPECT_EQ(DriveSession::ok_of(drive.call("delete_project", "{\"id\":\"" + id_of(project) + "\"}")), "null");
    EXPECT_FALSE(std::filesystem::exists(drive.data_dir() / "trace-data" / (trace_id + ".json")));
    EXPECT_EQ(project_files(), 0u);
}

TEST_F(ProjectCommandsTest, DeleteProjectOfAnUnreadableFileRemovesOnlyThatFile) {
    const std::string id = "7d444840-9dc0-41a5-9e7e-7e1b1f1f2a3b";
    const std::string recording = "3f0c2d1e-8a7b-4c6d-9e5f-0a1b2c3d4e5f";
    // Since the project file cannot be parsed, its traces cannot be known. Only the file itself
    // goes, and the recording in trace-data stays.
    std::ofstream(project_file(id)) << "{ not json";
    call_ok("save_trace_data", "{\"traceId\":\"" + recording + "\",\"data\":{\"buffers\":{}}}");
    EXPECT_EQ(DriveSession::ok_of(drive.call("delete_project", "{\"id\":\"" + id + "\"}")), "null");
    EXPECT_FALSE(std::filesystem::exists(project_file(id)));
    EXPECT_TRUE(std::filesystem::exists(drive.data_dir() / "trace-data" / (recording + ".json")));
}

TEST_F(ProjectCommandsTest, DeleteProjectFailsWithTheIoErrorOfARecordingThatCannotBeRemoved) {
    json::Value project = create("{\"name\":\"P\"}");
    const std::string trace_id = id_of(project.find("traces")->as_array()[0]);
    // A non-empty directory in the place of the recording cannot be removed as a file.
    std::filesystem::create_directories(drive.data_dir() / "trace-data" / (trace_id + ".json") / "inside");
    const std::string rejection =
        DriveSession::err_of(drive.call("delete_project", "{\"id\":\"" + id_of(project) + "\"}"));
    EXPECT_TRUE(rejection.starts_with("{\"Io\":")) << rejection;
    EXPECT_TRUE(std::filesystem::exists(project_file(id_of(project))));
}

TEST_F(ProjectCommandsTest, ListProjectsGivesNewestFirst) {
    const std::string older = id_of(create("{\"name\":\"Older\"}"));
    json::Value newer = create("{\"name\":\"Newer\"}");
    // save_project stamps updatedAt again, so the value 1 does not last. "Newer", saved last, is
    // listed first, and each entry carries a traceCount.
    newer.set("updatedAt", json::Value(std::int64_t{1}));
    call_ok("save_project", "{\"project\":" + json::to_compact_text(newer) + "}");
    json::Value list = call_ok("list_projects", "{}");
    ASSERT_EQ(list.as_array().size(), 2u);
    EXPECT_EQ(list.as_array()[0].find("name")->as_string(), "Newer");
    EXPECT_EQ(list.as_array()[1].find("id")->as_string(), older);
    EXPECT_EQ(list.as_array()[0].find("traceCount")->to_double(), 1.0);
}

}  // namespace
