// The command table through korvanqx-drive: name matching, argument reading and the
// rejection texts of calls that never reach a body.

#include <gtest/gtest.h>

#include "drive_session.h"

namespace {

// A well-formed UUID for which a fresh session's data directory has no project, trace or
// recording, so calls that use it take their not-found paths.
constexpr const char* unknown_uuid = "0b7a3c1e-5d2f-4e6a-9b8c-1d2e3f4a5b6c";

// One call that the dispatcher refuses before any command body runs. `what` labels the case in
// failure output. `command` and `args` go to DriveSession::call unchanged. `rejection` is the
// exact JSON text that err_of is expected to return, with its quotes and escapes.
struct RejectedCall {
    const char* what;
    const char* command;
    const char* args;
    const char* rejection;
};

class DispatchTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own driver and data
    // directory. Reply ids therefore start again at 1 in each test.
    DriveSession drive;
};

TEST_F(DispatchTest, CallsThatNeverReachABodyAreRejectedWithTheDispatcherTexts) {
    // Command names must match exactly. A trailing blank or a capital letter is refused, and the
    // message repeats the name as it was sent: "list_projects " shows two blanks before "not
    // found". When several arguments are bad, the one reported is the first in the command's
    // argument table: save_trace_data names traceId although data is wrong too. A bad field inside
    // a record is reported under the outer argument's name, as with `data` or `draft`.
    const RejectedCall cases[] = {
        {"trailing blank", "list_projects ", "{}", "\"command list_projects  not found\""},
        {"capital first letter", "List_projects", "{}", "\"command List_projects not found\""},
        {"missing id", "load_project", "{}",
         "\"invalid args `id` for command `load_project`: command load_project missing required key id\""},
        {"null for a required key", "stop_stream", "{\"traceId\":null}",
         "\"invalid args `traceId` for command `stop_stream`: invalid type: null, expected a formatted UUID string\""},
        {"number for a string", "create_project", "{\"name\":5}",
         "\"invalid args `name` for command `create_project`: invalid type: integer `5`, expected a string\""},
        {"first bad argument in table order wins", "save_trace_data", "{\"data\":5}",
         "\"invalid args `traceId` for command `save_trace_data`: command save_trace_data missing required key "
         "traceId\""},
        {"record without its required key", "save_trace_data",
         "{\"traceId\":\"0b7a3c1e-5d2f-4e6a-9b8c-1d2e3f4a5b6c\",\"data\":{}}",
         "\"invalid args `data` for command `save_trace_data`: missing field `buffers`\""},
        {"channel that is no reference", "start_stream", "{\"channel\":7}",
         "\"invalid args `channel` for command `start_stream`: invalid channel reference: expected an object "
         "{\\\"$channel\\\": integer}\""},
        {"async command without its keys", "start_stream", "{\"channel\":{\"$channel\":1}}",
         "\"invalid args `projectId` for command `start_stream`: command start_stream missing required key "
         "projectId\""},
        {"draft without units", "create_measure", "{\"draft\":{\"name\":\"x\"}}",
         "\"invalid args `draft` for command `create_measure`: missing field `units`\""},
    };
    for (const RejectedCall& c : cases) {
        // SCOPED_TRACE adds the case label to every failure inside this iteration, so a failing
        // row can be found in the table.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DriveSession::err_of(drive.call(c.command, c.args)), c.rejection);
    }
}

TEST_F(DispatchTest, AnInvalidUuidIsRejectedWithTheUuidReadersCause) {
    // Only the part written by the dispatcher is compared. The cause after "UUID parsing failed: "
    // is the UUID reader's own text and is left unchecked.
    const std::string rejection = DriveSession::err_of(drive.call("load_project", "{\"id\":\"../../etc/passwd\"}"));
    EXPECT_TRUE(rejection.starts_with("\"invalid args `id` for command `load_project`: UUID parsing failed: "))
        << rejection;
}

TEST_F(DispatchTest, BodiesThatOnlyCallAStoreReplyWithItsResult) {
    // The store's reply for a project id without a file is an "Other" error that carries the
    // operating system's error text.
    const std::string missing_project = std::string("{\"Other\":\"project ") + unknown_uuid +
                                        " not found or unreadable: IO error: No such file or directory (os error 2)\"}";
    const std::string uuid_args = std::string("{\"traceId\":\"") + unknown_uuid + "\"}";
    // The expected ids run from 1 to 6 because each call takes the session's next id, so a row's
    // reply depends on its position. Row six sends an "id" key inside args; it is ignored, and the
    // reply still carries 6.
    struct {
        const char* what;
        const char* command;
        std::string args;
        std::string reply;
    } const cases[] = {
        {"no projects yet", "list_projects", "{}", "{\"id\":1,\"ok\":[]}"},
        {"project without a file", "load_project", std::string("{\"id\":\"") + unknown_uuid + "\"}",
         "{\"id\":2,\"err\":" + missing_project + "}"},
        {"stop of a trace that does not stream", "stop_stream", uuid_args, "{\"id\":3,\"ok\":null}"},
        {"extra keys are ignored", "stop_stream", std::string("{\"traceId\":\"") + unknown_uuid + "\",\"other\":[1,2]}",
         "{\"id\":4,\"ok\":null}"},
        {"delete of a recording that never existed", "delete_trace_data", uuid_args, "{\"id\":5,\"ok\":null}"},
        {"keys of a command without arguments are ignored", "list_projects", "{\"id\":5}", "{\"id\":6,\"ok\":[]}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drive.call(c.command, c.args), c.reply);
    }
}

TEST_F(DispatchTest, CreateProjectTakesAMissingOrNullDescriptionAsNone) {
    // A missing description key and an explicit null give the same result: the reply has no
    // description key at all.
    for (const char* args : {"{\"name\":\"Boiler\"}", "{\"name\":\"Boiler\",\"description\":null}"}) {
        SCOPED_TRACE(args);
        json::Value project = DriveSession::parse(DriveSession::ok_of(drive.call("create_project", args)));
        ASSERT_NE(project.find("name"), nullptr);
        EXPECT_EQ(project.find("name")->as_string(), "Boiler");
        EXPECT_EQ(project.find("description"), nullptr);
    }
}

TEST_F(DispatchTest, ARequestLineThatIsNoJsonGetsAnAnswerAndTheDriverGoesOn) {
    // A raw line does not use the session's id counter. The malformed request is answered with a
    // null id, since no id could be read from it, and the next call still gets id 1.
    drive.send_line("this is not json");
    std::optional<std::string> line = drive.process().read_line();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->starts_with("{\"id\":null,\"err\":\"invalid request: ")) << *line;
    EXPECT_EQ(drive.call("list_projects"), "{\"id\":1,\"ok\":[]}");
}

TEST_F(DispatchTest, AKeyRepeatedInARequestLineTakesItsLaterValueAsEverywhereElse) {
    struct {
        const char* line;
        const char* reply_start;
    } const cases[] = {
        {R"({"id":1,"cmd":"get_app_info","cmd":"list_projects"})", R"({"id":1,"ok":[]})"},
        {R"({"id":2,"cmd":"list_projects","cmd":"get_app_info"})", R"({"id":2,"ok":{"name":"KorvanQX",)"},
        {R"({"id":3,"cmd":"get_app_info","c\u006dd":"list_projects"})", R"({"id":3,"ok":[]})"},
        {R"({"id":4,"id":5,"cmd":"list_projects"})", R"({"id":5,"ok":[]})"},
        {R"({"id":6,"cmd":"create_project","args":{"name":"first"},"args":{"name":"second"}})",
         R"({"id":6,"ok":{"id":")"},
        {R"({"id":7,"cmd":"list_projects","cmd":7})", R"({"id":null,"err":"invalid request: )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        drive.send_line(c.line);
        const std::optional<std::string> reply = drive.process().read_line();
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->starts_with(c.reply_start)) << *reply;
    }
    // Only row 6 created a project, and its second args won, so exactly one project exists and it
    // is named "second".
    json::Value projects = DriveSession::parse(DriveSession::ok_of(drive.call("list_projects")));
    ASSERT_EQ(projects.as_array().size(), 1u);
    EXPECT_EQ(projects.as_array()[0].find("name")->as_string(), "second");
}

TEST_F(DispatchTest, TheDriverEndsAtEndOfInputAfterPendingRepliesAndAtExitApp) {
    // start_stream names a project that has no file, and input is closed right after the request.
    // The driver still writes the pending error reply and then exits with status 0.
    drive.send_line(std::string("{\"id\":1,\"cmd\":\"start_stream\",\"args\":{\"channel\":{\"$channel\":1},") +
                    "\"projectId\":\"" + unknown_uuid + "\",\"traceId\":\"" + unknown_uuid + "\"}}");
    drive.process().close_input();
    EXPECT_TRUE(drive.reply(1).starts_with("{\"id\":1,\"err\":{\"Other\":\"project "));
    EXPECT_EQ(drive.process().wait_exit(), 0);

    // A second session shows the other way to end: exit_app is answered with ok null before the
    // process exits with status 0.
    DriveSession exiting;
    EXPECT_EQ(exiting.call("exit_app"), "{\"id\":1,\"ok\":null}");
    EXPECT_EQ(exiting.process().wait_exit(), 0);
}

TEST_F(DispatchTest, ARequestToAnEndedDriverIsLostWithoutEndingTheTests) {
    EXPECT_EQ(drive.call("exit_app"), "{\"id\":1,\"ok\":null}");
    ASSERT_EQ(drive.process().wait_exit(), 0);
    // After the driver has exited, a line sent to it gets no reply. read_line gives nullopt after
    // 100 ms instead of blocking or failing the test binary.
    drive.send_line("{\"id\":2,\"cmd\":\"get_app_info\"}");
    EXPECT_EQ(drive.process().read_line(std::chrono::milliseconds(100)), std::nullopt);
}

TEST(DataDirectoryTest, IsCreatedWithTraceDataAndStandardMeasuresAndKeptWhenItExists) {
    DriveSession drive;
    // The first call sets up the data directory. It contains a trace-data directory and eight
    // standard measures, and no pki directory is created.
    EXPECT_EQ(drive.call("list_projects"), "{\"id\":1,\"ok\":[]}");
    EXPECT_TRUE(std::filesystem::is_directory(drive.data_dir() / "trace-data"));
    json::Value measures = DriveSession::parse(DriveSession::ok_of(drive.call("list_measures")));
    ASSERT_EQ(measures.kind(), json::Value::Kind::Array);
    EXPECT_EQ(measures.as_array().size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(drive.data_dir() / "pki"));
}

TEST(DataDirectoryTest, ARelativeXdgDataHomeFallsBackToTheHomeDirectory) {
    // A relative XDG_DATA_HOME is not used. Data goes under .local/share of the home directory, as
    // the measures.json found there shows.
    DriveSession drive({"XDG_DATA_HOME=relative/dir"});
    EXPECT_EQ(drive.call("list_projects"), "{\"id\":1,\"ok\":[]}");
    EXPECT_TRUE(std::filesystem::is_regular_file(drive.home() / ".local/share/com.korvan.qx/measures.json"));
}

TEST(DataDirectoryTest, AFileInThePlaceOfTheDataDirectoryStopsTheDriverWithTheIoError) {
    // A regular file is placed where the driver keeps its data directory for this home. The driver
    // cannot create the directory, so it exits with status 1 and logs the IO error.
    TempDir home;
    std::filesystem::create_directories(home.path() / "data");
    std::ofstream(home.path() / "data" / "com.korvan.qx") << "not a directory";
    DriveProcess process(home.path());
    EXPECT_EQ(process.wait_exit(), 1);
    EXPECT_NE(process.log().find("setting up the data directory failed: IO error: "), std::string::npos)
        << process.log();
}

}  // namespace
