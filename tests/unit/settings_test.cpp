// The user's preferences: defaults for every missing key, strict types, the store's directory.
#include <gtest/gtest.h>

#include "app_error_print.h"
#include "file_text.h"
#include "record_json.h"
#include "stores/settings.h"
#include "temp_dir.h"

namespace {

// Settings are always read from a parsed value: the file is parsed first, arguments arrive parsed.
Result<AppSettings> read_settings(std::string_view text) {
    auto value = json::parse(text);
    // Parse failures are recorded with their error text but do not end the test; each caller's own
    // assertion then reports the case.
    EXPECT_TRUE(value) << value.error().text();
    return json::from_value<AppSettings>(*value);
}

TEST(AppSettingsJson, MissingKeysTakeTheirDefaults) {
    struct Case {
        const char* text;
        AppSettings expected;
    };
    // An object keyed by camelCase names and a positional array are both accepted. In the array,
    // positions follow the field order of the eight-value case at the end, so "[false]" sets only
    // auto_fold_projects and "[]" keeps every default. Keys match case-sensitively, so
    // "AutoFoldProjects" is ignored, and a null lastProjectId leaves the id absent. For the
    // duplicated "sidebarVisible" the result equals the defaults, whose sidebarVisible is true, so
    // the later occurrence is the one kept.
    const std::vector<Case> cases = {
        {"{}", AppSettings{}},
        {"[]", AppSettings{}},
        {R"({"accent":"rose"})", record_json::changed(AppSettings{}, [](auto& s) { s.accent = "rose"; })},
        {"[false]", record_json::changed(AppSettings{}, [](auto& s) { s.auto_fold_projects = false; })},
        {R"({"lastProjectId":null,"lastTraceId":"t","autoFoldProjects":true,"AutoFoldProjects":false})",
         record_json::changed(AppSettings{}, [](auto& s) { s.last_trace_id = std::string("t"); })},
        // The older snake_case names are ignored here; the settings command maps them first.
        {R"({"auto_fold_projects":false,"custom_accent":"#000000","sidebar_visible":false})", AppSettings{}},
        {R"({"accent":"purple","customAccent":"blue"})", record_json::changed(AppSettings{},
                                                                              [](auto& s) {
                                                                                  s.accent = "purple";
                                                                                  s.custom_accent = "blue";
                                                                              })},
        {R"({"sidebarVisible":false,"sidebarVisible":true})", AppSettings{}},
        {R"([true,false,"amber","#112233",false,"p","t","c"])",
         AppSettings{true, false, "amber", "#112233", false, "p", "t", "c"}},
    };
    for (const Case& c : cases) {
        auto settings = read_settings(c.text);
        // ASSERT ends the whole test at the first case that fails to read, and the message names
        // that case's text.
        ASSERT_TRUE(settings) << c.text << ": " << settings.error().text();
        EXPECT_EQ(*settings, c.expected) << c.text;
    }
}

// The writer emits every key in field order, and writes the three ids as null when they are
// absent, so written settings always list all eight keys.
TEST(AppSettingsJson, WritesAllEightKeysWithAbsentIdsAsNull) {
    EXPECT_EQ(json::to_compact(record_json::changed(AppSettings{}, [](auto& s) { s.accent = "rose"; })),
              R"({"autoFoldProjects":true,"retainOpcUaLocation":true,"accent":"rose","customAccent":"#3b82f6",)"
              R"("sidebarVisible":true,"lastProjectId":null,"lastTraceId":null,"lastConfigTraceId":null})");
    // The positional initializer follows the same order as the array form. The quoted last id
    // checks that escaping survives both pretty and compact output.
    const AppSettings full{false, false, "custom", "#010203", false, "project", "trace", "config \"trace\""};
    for (const std::string& text : {json::to_pretty(full), json::to_compact(full)}) {
        auto read_back = read_settings(text);
        ASSERT_TRUE(read_back);
        EXPECT_EQ(*read_back, full);
    }
}

// One value of the wrong type fails the whole read instead of falling back to that field's
// default, and null for a non-optional field counts as a wrong type. An array may hold at most
// eight values, so nine gives a length error. A top-level null, number or string is refused as a
// whole.
TEST(AppSettingsJson, AWrongTypeFailsTheWholeRead) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {R"({"autoFoldProjects":"no"})", "invalid type: string \"no\", expected a boolean"},
        {R"({"autoFoldProjects":null})", "invalid type: null, expected a boolean"},
        {R"({"accent":null})", "invalid type: null, expected a string"},
        {R"({"lastProjectId":5})", "invalid type: integer `5`, expected a string"},
        {R"([true,true,"sky","#3b82f6",true,null,null,null,null])",
         "invalid length 9, expected fewer elements in array"},
        {"null", "invalid type: null, expected struct AppSettings"},
        {"7", "invalid type: integer `7`, expected struct AppSettings"},
        {R"("sky")", "invalid type: string \"sky\", expected struct AppSettings"},
    };
    for (const Case& c : cases) {
        auto settings = read_settings(c.text);
        ASSERT_FALSE(settings) << c.text;
        // The whole AppError is compared, so both its JSON kind and its exact message text must
        // match.
        EXPECT_EQ(settings.error(), AppError::json(c.message));
    }
}

TEST(SettingsStore, CreatesTheDirectoryButNotTheFile) {
    TempDir dir;
    const auto data_directory = dir.path() / "a" / "b";
    // Neither "a" nor "b" exists beforehand, so open has to create nested directories.
    auto store = SettingsStore::open(data_directory);
    ASSERT_TRUE(store) << store.error().display();
    // The store's file is always settings.json directly inside the data directory.
    EXPECT_EQ(store->file(), data_directory / "settings.json");
    EXPECT_TRUE(std::filesystem::is_directory(data_directory));
    EXPECT_FALSE(std::filesystem::exists(store->file()));

    // A regular file in the middle of the path makes directory creation impossible, and open
    // reports this as an Io error.
    write_text(dir.path() / "plain", "x");
    auto failed = SettingsStore::open(dir.path() / "plain" / "data");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), AppError::Kind::Io);
}

}  // namespace
