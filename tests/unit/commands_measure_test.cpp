// Measure commands through korvanqx-drive: ids from names, refusals, and deletion rules.

#include <gtest/gtest.h>

#include <fstream>

#include "drive_session.h"

namespace {

class MeasureCommandsTest : public ::testing::Test {
protected:
    // Builds the draft from a quoted name and a units array; the default is a single unit "u". The
    // raw reply line is returned so that tests can look for either ok or err.
    std::string create_measure(const std::string& name, const std::string& units = "[{\"unit\":\"u\"}]") {
        return drive.call("create_measure",
                          "{\"draft\":{\"name\":" + json::quoted(name) + ",\"units\":" + units + "}}");
    }

    json::Value measures() { return DriveSession::parse(DriveSession::ok_of(drive.call("list_measures"))); }

    // measures.json is compared as raw text, so a refused call is shown to have left the file byte
    // for byte unchanged.
    std::string measures_file() const { return DriveSession::read_file(drive.data_dir() / "measures.json"); }

    // A project file whose first trace has `count` graph variables using the measure.
    void write_project_using(const std::string& measure_id, int count, std::int64_t updated_at) {
        // create_project writes a project file first. That file is then overwritten under the same
        // id-based name, with count variables on the first trace and the given updatedAt.
        json::Value project =
            DriveSession::parse(DriveSession::ok_of(drive.call("create_project", "{\"name\":\"P\"}")));
        json::Array variables;
        for (int i = 0; i < count; ++i)
            variables.push_back(
                json::Value(json::Object{{"id", json::Value(std::string("v").append(std::to_string(i)))},
                                         {"name", json::Value("V")},
                                         {"color", json::Value("#fff")},
                                         {"visible", json::Value(true)},
                                         {"measureId", json::Value(measure_id)}}));
        // The traces array is copied, changed, and set back into the project.
        json::Array traces = project.find("traces")->as_array();
        traces[0].set("variables", json::Value(variables));
        project.set("traces", json::Value(traces));
        project.set("updatedAt", json::Value(updated_at));
        std::ofstream(drive.data_dir() / (project.find("id")->as_string() + ".json")) << json::to_pretty_text(project);
    }

    DriveSession drive;
};

TEST_F(MeasureCommandsTest, CreateMeasureRefusesAndStoresByTheRulesOfTheStore) {
    struct {
        const char* what;
        std::string name;
        std::string units;
        std::string reply_part;
    } const cases[] = {
        {"standard name in other letter case", "TEMPERATURE", "[{\"unit\":\"x\"}]",
         "\"err\":{\"Other\":\"a measure named 'TEMPERATURE' already exists\"}"},
        {"name without ASCII letters or digits", "\xce\xa9", "[{\"unit\":\"x\"}]",
         "\"err\":{\"Other\":\"measure id must not be empty\"}"},
        {"blank name", " \t", "[{\"unit\":\"x\"}]", "\"err\":{\"Other\":\"measure name must not be empty\"}"},
        {"only blank units", "Torque", "[{\"unit\":\"  \"},{\"unit\":\"\"}]",
         "\"err\":{\"Other\":\"measure must have at least one unit\"}"},
        {"units equal after trimming", "Torque", "[{\"unit\":\"Nm\"},{\"unit\":\" Nm \"}]",
         "\"err\":{\"Other\":\"measure units must be non-empty and unique\"}"},
        {"max not above min", "Torque", "[{\"unit\":\"Nm\",\"min\":5,\"max\":5}]",
         "\"err\":{\"Other\":\"unit max must be greater than unit min\"}"},
        {"blank units dropped, the rest trimmed", " Torque ", "[{\"unit\":\" \"},{\"unit\":\" Nm \",\"min\":0}]",
         "\"ok\":{\"id\":\"torque\",\"name\":\"Torque\",\"builtin\":false,\"units\":[{\"unit\":\"Nm\",\"min\":0.0}]}"},
    };
    // Each case snapshots measures.json first, and every err reply must leave it unchanged. The
    // rows show the store's rules. A standard name matches in any letter case. A name with no
    // ASCII letters or digits gives an empty id. Blank units are dropped before the checks and the
    // remaining units are trimmed. Max must exceed min, so 5 and 5 is refused. The stored min is
    // written as 0.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = measures_file();
        const std::string reply = create_measure(c.name, c.units);
        EXPECT_NE(reply.find(c.reply_part), std::string::npos) << reply;
        if (reply.find("\"err\"") != std::string::npos) {
            EXPECT_EQ(measures_file(), before);
        }
    }
}

// Each name gives the slug "oil-temp". The first measure takes it as is, later ones get "-2" and
// "-3", and new measures go to the end of the list.
TEST_F(MeasureCommandsTest, NamesWithTheSameSlugGetNumberedIds) {
    const char* names[] = {"Oil Temp!", "Oil-Temp", "oil_temp?"};
    const char* ids[] = {"oil-temp", "oil-temp-2", "oil-temp-3"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        json::Value created = DriveSession::parse(DriveSession::ok_of(create_measure(names[i])));
        EXPECT_EQ(created.find("id")->as_string(), ids[i]);
    }
    EXPECT_EQ(measures().as_array().back().find("id")->as_string(), "oil-temp-3");
}

TEST_F(MeasureCommandsTest, UpdateMeasureKeepsIdAndPositionAndRefusesAnUnknownId) {
    const std::string first_before = json::to_compact_text(measures().as_array()[0]);
    // "pressure" is the second measure, at index 1. Updating it trims the name, keeps builtin as
    // sent, leaves the first measure unchanged and keeps the list order.
    const std::string reply = drive.call(
        "update_measure",
        "{\"measure\":{\"id\":\"pressure\",\"name\":\" Druck \",\"builtin\":true,\"units\":[{\"unit\":\"bar\"}]}}");
    EXPECT_EQ(DriveSession::ok_of(reply),
              "{\"id\":\"pressure\",\"name\":\"Druck\",\"builtin\":true,\"units\":[{\"unit\":\"bar\"}]}");
    json::Value list = measures();
    EXPECT_EQ(json::to_compact_text(list.as_array()[0]), first_before);
    EXPECT_EQ(list.as_array()[1].find("name")->as_string(), "Druck");

    EXPECT_EQ(DriveSession::err_of(drive.call(
                  "update_measure", "{\"measure\":{\"id\":\"nope\",\"name\":\"N\",\"units\":[{\"unit\":\"x\"}]}}")),
              "{\"Other\":\"measure nope not found\"}");
}

// Three projects use torque with 5, 2 and 7 variables and updatedAt 1000, 3000 and 2000. The
// refusal counts 2, which comes from the project with the largest updatedAt (3000).
TEST_F(MeasureCommandsTest, DeleteMeasureRules) {
    ASSERT_NE(create_measure("Torque").find("\"ok\""), std::string::npos);
    write_project_using("torque", 5, 1000);
    write_project_using("torque", 2, 3000);  // the newest project
    write_project_using("torque", 7, 2000);

    const std::string before = measures_file();
    struct {
        const char* what;
        const char* id;
        const char* reply;
    } const cases[] = {
        {"unknown id", "nope", "\"ok\":null"},
        {"used by variables, newest project counted", "torque",
         "\"err\":{\"Other\":\"measure 'torque' is used by 2 variable(s); unassign it first\"}"},
        {"standard measure named, not its id", "flow",
         "\"err\":{\"Other\":\"measure 'Flow Rate' is a standard measure and cannot be deleted\"}"},
    };
    // An unknown id is answered with ok null. A standard measure is refused under its name "Flow
    // Rate" rather than its id "flow". No case may change measures.json.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply = drive.call("delete_measure", std::string("{\"id\":\"") + c.id + "\"}");
        EXPECT_NE(reply.find(c.reply), std::string::npos) << reply;
        EXPECT_EQ(measures_file(), before);
    }
}

TEST_F(MeasureCommandsTest, DeleteMeasureRemovesAnUnusedUserMeasureAndKeepsTheOrder) {
    create_measure("Torque");
    create_measure("Humidity");
    EXPECT_EQ(DriveSession::ok_of(drive.call("delete_measure", "{\"id\":\"torque\"}")), "null");
    json::Value list = measures();
    // Eight standard measures plus two created minus one deleted leaves 9. The standard measures
    // stay first, and "humidity", created last, is at index 8.
    ASSERT_EQ(list.as_array().size(), 9u);
    EXPECT_EQ(list.as_array()[0].find("id")->as_string(), "temperature");
    EXPECT_EQ(list.as_array()[8].find("id")->as_string(), "humidity");
}

}  // namespace
