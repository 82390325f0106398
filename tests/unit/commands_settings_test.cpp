// Settings, application info and exit through korvanqx-drive.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "drive_session.h"

namespace {

// The reply whenever no usable settings file exists: eight keys in this order, with the three ids
// null.
constexpr const char* defaults =
    "{\"autoFoldProjects\":true,\"retainOpcUaLocation\":true,\"accent\":\"sky\",\"customAccent\":\"#3b82f6\","
    "\"sidebarVisible\":true,\"lastProjectId\":null,\"lastTraceId\":null,\"lastConfigTraceId\":null}";

class SettingsCommandsTest : public ::testing::Test {
protected:
    std::filesystem::path settings_file() const { return drive.data_dir() / "settings.json"; }
    DriveSession drive;
};

// Reading accepts the older snake_case keys, lets a camelCase key win over its older form, and
// falls back to the full defaults on any wrongly typed key or content that is not an object.
TEST_F(SettingsCommandsTest, GetSettingsReadsTheFileWithItsOlderKeys) {
    struct {
        const char* what;
        const char* content;  // nullptr: no file
        std::string settings;
    } const cases[] = {
        {"no file", nullptr, defaults},
        {"older key alone", "{\"auto_fold_projects\":false}",
         "{\"autoFoldProjects\":false,\"retainOpcUaLocation\":true,\"accent\":\"sky\",\"customAccent\":\"#3b82f6\","
         "\"sidebarVisible\":true,\"lastProjectId\":null,\"lastTraceId\":null,\"lastConfigTraceId\":null}"},
        {"newer key wins over the older one", "{\"sidebar_visible\":false,\"sidebarVisible\":true}", defaults},
        {"all six older keys",
         "{\"auto_fold_projects\":false,\"retain_opc_ua_location\":false,\"custom_accent\":\"#000000\","
         "\"sidebar_visible\":false,\"last_project_id\":\"p\",\"last_trace_id\":\"t\",\"accent\":\"rose\"}",
         "{\"autoFoldProjects\":false,\"retainOpcUaLocation\":false,\"accent\":\"rose\",\"customAccent\":\"#000000\","
         "\"sidebarVisible\":false,\"lastProjectId\":\"p\",\"lastTraceId\":\"t\",\"lastConfigTraceId\":null}"},
        {"accent of the wrong type loses every key", "{\"accent\":5,\"autoFoldProjects\":false}", defaults},
        {"older id given as null", "{\"last_trace_id\":null}", defaults},
        {"empty file", "", defaults},
        {"not JSON", "{{", defaults},
        {"a number", "42", defaults},
        {"a string", "\"x\"", defaults},
        {"null", "null", defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case so the "no file" case really has none.
        std::filesystem::remove(settings_file());
        if (c.content != nullptr) std::ofstream(settings_file()) << c.content;
        EXPECT_EQ(DriveSession::ok_of(drive.call("get_settings")), c.settings);
        // A read never creates a missing file and never deletes a file it could not use.
        EXPECT_EQ(std::filesystem::exists(settings_file()), c.content != nullptr);
    }
}

TEST_F(SettingsCommandsTest, GetSettingsFailsWithIoWhenTheFileCannotBeRead) {
    // A directory makes the read itself fail, which is reported as Io, unlike unparsable content,
    // which yields the defaults.
    std::filesystem::create_directory(settings_file());
    EXPECT_EQ(DriveSession::err_of(drive.call("get_settings")), "{\"Io\":\"Is a directory (os error 21)\"}");
}

// Settings loaded from older keys are saved back: save returns what it got, the file holds the
// same JSON and the older names are gone.
TEST_F(SettingsCommandsTest, SaveSettingsWritesTheEightCurrentKeysOnly) {
    std::ofstream(settings_file()) << "{\"auto_fold_projects\":false,\"sidebar_visible\":false}";
    std::string read = DriveSession::ok_of(drive.call("get_settings"));
    EXPECT_EQ(DriveSession::ok_of(drive.call("save_settings", "{\"settings\":" + read + "}")), read);
    EXPECT_EQ(DriveSession::parse(DriveSession::read_file(settings_file())), DriveSession::parse(read));
    EXPECT_EQ(DriveSession::read_file(settings_file()).find("auto_fold"), std::string::npos);
    // The file is pretty-printed with two-space indentation.
    EXPECT_NE(DriveSession::read_file(settings_file()).find("\n  \"autoFoldProjects\": false,\n"), std::string::npos);
}

TEST_F(SettingsCommandsTest, SaveSettingsOfAnEmptyObjectWritesAndReturnsTheDefaults) {
    // Missing keys take their defaults both in the reply and in the written file.
    EXPECT_EQ(DriveSession::ok_of(drive.call("save_settings", "{\"settings\":{}}")), defaults);
    EXPECT_EQ(json::to_compact_text(DriveSession::parse(DriveSession::read_file(settings_file()))), defaults);
}

TEST_F(SettingsCommandsTest, SaveSettingsRefusesAWronglyTypedKeyAndWritesNothing) {
    // The type error names the argument and the command, comes back as a string, and no file is
    // created.
    EXPECT_EQ(DriveSession::err_of(drive.call("save_settings", "{\"settings\":{\"autoFoldProjects\":\"no\"}}")),
              "\"invalid args `settings` for command `save_settings`: invalid type: string \\\"no\\\", expected a "
              "boolean\"");
    EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(SettingsCommandsTest, AppInfoIsFixedAndNamesTheBuildCommit) {
    const std::string first = DriveSession::ok_of(drive.call("get_app_info"));
    // Name, version and identifier are fixed; the commit must be seven lowercase hex digits, and a
    // second call must return the same text.
    EXPECT_TRUE(std::regex_match(first, std::regex("\\{\"name\":\"KorvanQX\",\"version\":\"0\\.1\\.0\",\"identifier\":"
                                                   "\"com\\.korvan\\.qx\",\"commit\":\"[0-9a-f]{7}\"\\}")))
        << first;
    EXPECT_EQ(DriveSession::ok_of(drive.call("get_app_info")), first);
}

}  // namespace
