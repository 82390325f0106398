// The project store: one file per project, listed newest first, read with migration.
#include <gtest/gtest.h>

#include "app_error_print.h"
#include "file_text.h"
#include "log_capture.h"
#include "stores/projects.h"
#include "temp_dir.h"

namespace {

// The same id as `legacy_id`, in upper case. It is written inside the legacy file, and `get` uses
// it to show the id prints in lower case.
const char* const legacy_id_upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
// Lower-case form, used for the file name and for the ids the store reports.
const char* const legacy_id = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A project file of the older single-source form with two graph variables.
std::string legacy_file_text() {
    // The older form has top-level `source` and `variables` keys and no `traces` key. The id
    // inside is in upper case.
    return std::string(R"({
  "id": ")") +
           legacy_id_upper + R"(",
  "name": "Old line",
  "source": {"kind": "tcp", "tcp": {"host": "10.1.1.1", "port": 4000, "rateMs": 200, "windowSecs": 30, "timeoutMs": 100,
             "variables": [{"id": "temp", "name": "Temp", "color": "#fff", "jsonPath": "t"}]}},
  "variables": [
    {"id": "a", "name": "First", "alias": "temp", "color": "#111111", "visible": true},
    {"id": "b", "name": "Second", "area": "perRow", "color": "#222222", "visible": false}
  ],
  "createdAt": 10,
  "updatedAt": 20
})";
}

// `updated_at` is set after `create` so that each test controls the list order. The save result is
// checked through EXPECT.
Project saved_project(const ProjectStore& store, const std::string& name, std::int64_t updated_at) {
    Project project = Project::create(name, std::nullopt);
    project.updated_at = updated_at;
    EXPECT_TRUE(store.save(project));
    return project;
}

std::vector<std::string> names_of(const std::vector<ProjectSummary>& summaries) {
    std::vector<std::string> names;
    for (const ProjectSummary& summary : summaries) names.push_back(summary.name);
    return names;
}

// A new project has one trace, which the test gives one variable with every field set.
TEST(ProjectStore, SavedProjectIsItsPrettyFormUnderItsId) {
    TempDir dir;
    const ProjectStore store(dir.path());
    Project project = Project::create("Line", "north hall");
    project.traces[0].variables.push_back(
        {"v", "V", "a", Area::PerRow, "bar", "pressure", "#fff", true, 1.0, 2.0, 3, 4.0, 5.0});
    ASSERT_TRUE(store.save(project));

    const auto file = dir.path() / (project.id.to_string() + ".json");
    // The file is exactly the pretty JSON of the project, with nothing added.
    EXPECT_EQ(read_text(file), json::to_pretty(project));
    auto read_back = store.get(project.id);
    ASSERT_TRUE(read_back) << read_back.error().display();
    EXPECT_EQ(*read_back, project);
    auto summaries = store.list();
    ASSERT_TRUE(summaries);
    // Summary fields: id, name, description, trace count (1 from `create`) and `updated_at`.
    EXPECT_EQ(*summaries, (std::vector<ProjectSummary>{{project.id, "Line", "north hall", 1, project.updated_at}}));
}

TEST(ProjectStore, LegacyFileListsOneTraceAndLoadsTheSameTraceEveryTime) {
    TempDir dir;
    const ProjectStore store(dir.path());
    write_text(dir.path() / (std::string(legacy_id) + ".json"), legacy_file_text());

    auto summaries = store.list();
    ASSERT_TRUE(summaries);
    ASSERT_EQ(summaries->size(), 1u);
    EXPECT_EQ((*summaries)[0].id.to_string(), legacy_id);
    EXPECT_EQ((*summaries)[0].trace_count, 1u);
    // The summary's JSON form shows an absent description as null and uses camelCase keys.
    EXPECT_EQ(json::to_compact(*summaries),
              std::string(R"([{"id":")") + legacy_id +
                  R"(","name":"Old line","description":null,"traceCount":1,"updatedAt":20}])");

    const Uuid id = Uuid::parse(legacy_id).value();
    auto first = store.get(id);
    ASSERT_TRUE(first) << first.error().display();
    ASSERT_EQ(first->traces.size(), 1u);
    const Trace& trace = first->traces[0];
    // Migration wraps the legacy source and both graph variables in one trace named "Trace 1".
    EXPECT_EQ(trace.name, "Trace 1");
    EXPECT_EQ(trace.source.kind, SourceKind::Tcp);
    EXPECT_EQ(trace.source.tcp.host, "10.1.1.1");
    ASSERT_EQ(trace.variables.size(), 2u);
    EXPECT_EQ(trace.variables[0].name, "First");
    EXPECT_EQ(trace.variables[1].name, "Second");
    // A second read gives the migrated trace the same id, so it is stable across loads without any
    // save.
    EXPECT_EQ(store.get(id)->traces[0].id, trace.id);

    // The file keeps its older form until the project is saved.
    EXPECT_EQ(read_text(dir.path() / (std::string(legacy_id) + ".json")), legacy_file_text());
    // Saving writes the new form. `traces` appears, and neither a top-level `source` object nor a
    // top-level `variables` key at two-space indent remains.
    ASSERT_TRUE(store.save(*first));
    const std::string saved = read_text(dir.path() / (std::string(legacy_id) + ".json"));
    EXPECT_NE(saved.find("\"traces\""), std::string::npos);
    EXPECT_EQ(saved.find("\"source\": {\n    \"kind\""), std::string::npos);
    EXPECT_EQ(saved.find("\n  \"variables\""), std::string::npos);
    // The trace id survives the save as well.
    EXPECT_EQ(store.get(id)->traces[0].id, trace.id);
}

TEST(ProjectStore, LegacyFilesWithoutUsableValuesHaveNoTraces) {
    struct Case {
        const char* what;
        const char* extra;
    };
    // A legacy file with a missing, null or empty part yields no trace, not an error.
    const std::vector<Case> cases = {
        {"no legacy keys", ""},
        {"empty legacy variables", R"("source":{"kind":"sim"},"variables":[],)"},
        {"null legacy source", R"("source":null,"variables":[{"id":"a","name":"A","color":"c","visible":true}],)"},
        {"no legacy source", R"("variables":[{"id":"a","name":"A","color":"c","visible":true}],)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const ProjectStore store(dir.path());
        write_text(
            dir.path() / (std::string(legacy_id) + ".json"),
            std::string(R"({"id":")") + legacy_id + R"(","name":"P",)" + c.extra + R"("createdAt":1,"updatedAt":2})");
        // Each case must list and load, and both show zero traces.
        EXPECT_EQ(store.list()->at(0).trace_count, 0u);
        EXPECT_TRUE(store.get(Uuid::parse(legacy_id).value())->traces.empty());
    }
}

TEST(ProjectStore, TracesBesideLegacyKeysAreKeptAndTheLegacyKeysDropped) {
    TempDir dir;
    const ProjectStore store(dir.path());
    const Project project = Project::create("P", std::nullopt);
    std::string text = json::to_pretty(project);
    // Inserts the legacy keys before the last two characters of the pretty text, inside the
    // closing brace.
    text.insert(text.size() - 2, ",\n  \"source\": {\"kind\": \"s7\"},\n  \"variables\": []");
    write_text(store.file_for(project.id), text);

    auto read_back = store.get(project.id);
    ASSERT_TRUE(read_back) << read_back.error().display();
    // The traces win: the legacy keys are ignored on read, and the next save writes them out of
    // the file.
    EXPECT_EQ(*read_back, project);
    ASSERT_TRUE(store.save(*read_back));
    EXPECT_EQ(read_text(store.file_for(project.id)), json::to_pretty(project));
}

TEST(ProjectStore, ListIsNewestFirstAndKeepsDirectoryOrderForEqualTimes) {
    TempDir dir;
    const ProjectStore store(dir.path());
    saved_project(store, "old", 100);
    saved_project(store, "new", 300);
    for (int i = 0; i < 6; ++i) saved_project(store, "tie " + std::to_string(i), 200);

    // The order in which the directory yields the tied files.
    std::vector<std::string> tied;
    // Reads the files in the order the directory gives them, which is the order the store sees.
    // The tied names are expected in that same order.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        auto project = ProjectStore::read_file(entry.path());
        if (project && project->updated_at == 200) tied.push_back(project->name);
    }
    std::vector<std::string> expected = {"new"};
    expected.insert(expected.end(), tied.begin(), tied.end());
    expected.push_back("old");
    // Newest first: "new" (300), the six ties (200) in directory order, then "old" (100).
    EXPECT_EQ(names_of(*store.list()), expected);
}

TEST(ProjectStore, ListTriesEveryJsonFileAndWarnsAboutUnreadableOnes) {
    TempDir dir;
    const ProjectStore store(dir.path());
    saved_project(store, "good", 1);
    // Non-project JSON files are not exempt. Each one gives a warning and is left out of the list.
    write_text(dir.path() / "measures.json", "[]");
    write_text(dir.path() / "settings.json", "{}");
    const std::string trailing = json::to_pretty(Project::create("t", std::nullopt));
    write_text(dir.path() / "trailing.json", trailing + "\n x");
    std::filesystem::create_directory(dir.path() / "folder.json");
    // Neither `upper.JSON`, the file named only `.json`, nor `notes.txt` is listed, and none of
    // them gives a warning.
    write_text(dir.path() / "upper.JSON", json::to_pretty(Project::create("upper", std::nullopt)));
    write_text(dir.path() / ".json", json::to_pretty(Project::create("hidden", std::nullopt)));
    write_text(dir.path() / "notes.txt", "x");
    write_text(dir.path() / "broken\xFF.json", "{");

    LogCapture log("korvanqx_lib::projects");
    auto summaries = store.list();
    ASSERT_TRUE(summaries);
    EXPECT_EQ(names_of(*summaries), std::vector<std::string>{"good"});

    std::vector<std::string> lines = log.lines();
    // Sorted because directory order is not fixed, which would leave the warning order
    // unpredictable.
    std::sort(lines.begin(), lines.end());
    const std::string prefix = "warning skipping unreadable project file " + dir.path().string() + "/";
    const std::vector<std::string> expected = {
        prefix + "broken\xEF\xBF\xBD.json: JSON error: EOF while parsing an object at line 1 column 1",
        prefix + "folder.json: IO error: " + os_error_text(EISDIR),
        prefix +
            "measures.json: JSON error: invalid length 0, expected struct Project with 8 elements at line 1 column 2",
        prefix + "settings.json: JSON error: missing field `id` at line 1 column 2",
        prefix + "trailing.json: JSON error: trailing characters at line " +
            std::to_string(std::count(trailing.begin(), trailing.end(), '\n') + 2) + " column 2",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ProjectStore, OnlyMeasuresAndSettingsListEmptyWithTwoWarnings) {
    TempDir dir;
    const ProjectStore store(dir.path());
    write_text(dir.path() / "measures.json", "[]");
    write_text(dir.path() / "settings.json", "{}");
    LogCapture log("korvanqx_lib::projects");
    auto summaries = store.list();
    ASSERT_TRUE(summaries);
    EXPECT_TRUE(summaries->empty());
    // Two warnings: one for `measures.json` and one for `settings.json`.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(ProjectStore, GetWrapsEveryFailureWithTheId) {
    struct Case {
        const char* what;
        std::string content;  // empty: no file
        std::string cause;
    };
    // The content "" means no file is written, so the first case reads a missing file.
    const std::vector<Case> cases = {
        {"no file", "", "IO error: " + os_error_text(ENOENT)},
        {"trailing characters",
         R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"P","createdAt":1,"updatedAt":2}x)",
         "JSON error: trailing characters at line 1 column 85"},
        {"not a project", "[]",
         "JSON error: invalid length 0, expected struct Project with 8 elements at line 1 column 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const ProjectStore store(dir.path());
        const Uuid id = Uuid::parse(legacy_id_upper).value();
        if (!c.content.empty()) write_text(store.file_for(id), c.content);
        auto project = store.get(id);
        ASSERT_FALSE(project);
        // The id was parsed from upper case but is printed in lower case in the wrapped message.
        EXPECT_EQ(project.error(),
                  AppError::other(std::string("project ") + legacy_id + " not found or unreadable: " + c.cause));
    }
}

TEST(ProjectStore, FileNameAndInnerIdAreIndependent) {
    TempDir dir;
    const ProjectStore store(dir.path());
    const Project inner = Project::create("inner", std::nullopt);
    const Uuid outer = Uuid::new_v4();
    // The file is named after `outer` but holds `inner`'s project.
    write_text(store.file_for(outer), json::to_pretty(inner));

    EXPECT_EQ(store.list()->at(0).id, inner.id);
    // `get` looks a project up by file name, so the inner id finds nothing.
    EXPECT_FALSE(store.get(inner.id));
    EXPECT_EQ(store.get(outer)->id, inner.id);
    ASSERT_TRUE(store.save(inner));
    EXPECT_TRUE(std::filesystem::exists(store.file_for(outer)));
    // `save` writes under the project's own id and leaves the old file in place, so both files
    // exist.
    EXPECT_TRUE(std::filesystem::exists(store.file_for(inner.id)));
}

TEST(ProjectStore, DeleteOfAMissingFileSucceeds) {
    TempDir dir;
    const ProjectStore store(dir.path());
    const Project project = saved_project(store, "p", 1);
    EXPECT_TRUE(store.remove(project.id));
    EXPECT_FALSE(std::filesystem::exists(store.file_for(project.id)));
    // Removing an id that has no file succeeds, even when the whole directory is missing.
    EXPECT_TRUE(store.remove(project.id));
    EXPECT_TRUE(ProjectStore(dir.path() / "missing").remove(project.id));
}

TEST(ProjectStore, DeleteOfADirectoryFailsWithIo) {
    TempDir dir;
    const ProjectStore store(dir.path());
    const Uuid id = Uuid::new_v4();
    // A directory where the project file should be makes `remove` fail with EISDIR as an IO error.
    std::filesystem::create_directory(store.file_for(id));
    auto removed = store.remove(id);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), AppError::io(os_error_text(EISDIR)));
}

TEST(ProjectStore, MissingDirectoryFailsListAndSaveWithIo) {
    TempDir dir;
    const ProjectStore store(dir.path() / "missing");
    // With no directory, `list` fails with ENOENT and `save` fails with an IO error.
    auto summaries = store.list();
    ASSERT_FALSE(summaries);
    EXPECT_EQ(summaries.error(), AppError::io(os_error_text(ENOENT)));
    auto saved = store.save(Project::create("p", std::nullopt));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), AppError::Kind::Io);
}

}  // namespace
