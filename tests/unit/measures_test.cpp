// The measure list: seeding, reseeding, ids for new measures and the checks of an upsert.
#include <gtest/gtest.h>

#include "app_error_print.h"
#include "file_text.h"
#include "log_capture.h"
#include "stores/measures.h"
#include "temp_dir.h"

namespace {

// The level and message exactly as LogCapture formats them.
const char* const reseed_warning = "warning measures.json was unreadable; reseeded standard measures";

// Fails the test with the error's display text if opening the store in dir returns an error.
MeasureStore open_store(const TempDir& dir) {
    auto store = MeasureStore::open(dir.path());
    EXPECT_TRUE(store) << store.error().display();
    return std::move(store).value();
}

// Builds units that have only a symbol, with no min or max.
std::vector<MeasureUnit> units(std::initializer_list<const char*> symbols) {
    std::vector<MeasureUnit> result;
    for (const char* symbol : symbols) result.push_back({symbol, std::nullopt, std::nullopt});
    return result;
}

// Opening creates the missing nested directories, writes the standard list, and logs nothing on
// this path. Units without limits are written without min or max keys. The first 8 characters pin
// two-space pretty indentation.
TEST(MeasureStore, MissingFileIsSeededQuietlyWithTheStandardMeasures) {
    TempDir dir;
    const auto data_directory = dir.path() / "nested" / "data";
    LogCapture log("korvanqx_lib::measures");
    auto store = MeasureStore::open(data_directory);
    ASSERT_TRUE(store) << store.error().display();

    auto measures = store->list();
    ASSERT_TRUE(measures);
    EXPECT_EQ(*measures, models::standard_measures());
    const std::string text = read_text(data_directory / "measures.json");
    EXPECT_EQ(text.find("\"min\""), std::string::npos);
    EXPECT_EQ(text.find("\"max\""), std::string::npos);
    EXPECT_EQ(text.substr(0, 8), "[\n  {\n  ");
    EXPECT_TRUE(log.lines().empty());
}

TEST(MeasureStore, UnreadableFileIsKeptAsideAndReseededWithOneWarning) {
    // None of these is a valid measure list: empty text, an object, a number element, a measure
    // with no units, and valid JSON followed by trailing text.
    const std::vector<std::string> contents = {
        "",
        "{}",
        "[1]",
        R"([{"id":"custom","name":"Custom"}])",
        R"([{"id":"custom","name":"Custom","units":[{"unit":"x"}]}] trailing)",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        TempDir dir;
        write_text(dir.path() / "measures.json", content);
        LogCapture log("korvanqx_lib::measures");
        const MeasureStore store = open_store(dir);

        EXPECT_EQ(*store.list(), models::standard_measures());
        EXPECT_EQ(log.lines(), std::vector<std::string>{reseed_warning});
        // The damaged bytes are kept aside unchanged, next to the reseeded file.
        EXPECT_EQ(read_text(dir.path() / "measures.json.unreadable"), content);
    }
}

// With ".unreadable" already present, the new copy goes to ".unreadable-2" and the first copy
// stays.
TEST(MeasureStore, AnEarlierKeptCopyIsNeverOverwritten) {
    TempDir dir;
    write_text(dir.path() / "measures.json.unreadable", "first damage");
    write_text(dir.path() / "measures.json", "second damage");
    (void)open_store(dir);
    EXPECT_EQ(read_text(dir.path() / "measures.json.unreadable"), "first damage");
    EXPECT_EQ(read_text(dir.path() / "measures.json.unreadable-2"), "second damage");
}

// An empty array is valid: it is neither reseeded nor rewritten, and no warning is logged.
TEST(MeasureStore, EmptyListIsValidAndStaysEmpty) {
    TempDir dir;
    write_text(dir.path() / "measures.json", "[]");
    LogCapture log("korvanqx_lib::measures");
    const MeasureStore store = open_store(dir);
    auto measures = store.list();
    ASSERT_TRUE(measures);
    EXPECT_TRUE(measures->empty());
    EXPECT_EQ(read_text(dir.path() / "measures.json"), "[]");
    EXPECT_TRUE(log.lines().empty());
}

TEST(MeasureStore, OpenFailsWithIoWhenTheFileCannotBeRead) {
    TempDir dir;
    // A directory at measures.json makes reading fail with EISDIR. This is reported as an Io error
    // instead of being treated as damage and reseeded.
    std::filesystem::create_directory(dir.path() / "measures.json");
    auto store = MeasureStore::open(dir.path());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), AppError::Kind::Io);
    EXPECT_EQ(store.error().text(), os_error_text(EISDIR));
}

TEST(MeasureStore, OpenFailsWithIoWhenTheDirectoryCannotBeCreated) {
    TempDir dir;
    // A regular file in the path stops the data directory from being created.
    write_text(dir.path() / "file", "x");
    auto store = MeasureStore::open(dir.path() / "file" / "data");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), AppError::Kind::Io);
}

// Damage found after opening is reported as a Json error with its position. The file is neither
// set aside nor rewritten, unlike damage found at open.
TEST(MeasureStore, ListFailsWithJsonOnceRunningAndLeavesTheFile) {
    TempDir dir;
    const MeasureStore store = open_store(dir);
    write_text(store.file(), "[{]");
    auto measures = store.list();
    ASSERT_FALSE(measures);
    EXPECT_EQ(measures.error().kind(), AppError::Kind::Json);
    EXPECT_EQ(measures.error().text(), "key must be a string at line 1 column 3");
    EXPECT_EQ(read_text(store.file()), "[{]");
}

// Unknown keys at both the measure and unit level are ignored on reading. The next upsert rewrites
// the whole file without them.
TEST(MeasureStore, UnknownKeysAreReadAndDroppedByTheNextWrite) {
    TempDir dir;
    write_text(dir.path() / "measures.json",
               R"([{"id":"a","name":"A","colour":"red","units":[{"unit":"x","note":{"deep":[1]}}]}])");
    const MeasureStore store = open_store(dir);
    auto measures = store.list();
    ASSERT_TRUE(measures);
    // The positional fields are id, name, the builtin flag and units.
    EXPECT_EQ(*measures, (std::vector<Measure>{{"a", "A", false, units({"x"})}}));
    ASSERT_TRUE(store.upsert({"b", "B", false, units({"y"})}));
    EXPECT_EQ(read_text(store.file()).find("colour"), std::string::npos);
}

// The slug is trimmed and lowercased, and each run of characters other than ASCII letters and
// digits becomes one hyphen, with hyphens at the ends dropped. A name with no ASCII letters or
// digits yields an empty id, not an error. An id already taken by a standard measure gets "-2".
TEST(MeasureStore, UniqueIdIsASlugOfTheNameMadeUnique) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Flow Rate", "flow-rate"},
        {"  Rotation   Speed 2  ", "rotation-speed-2"},
        {"Temp\xC3\xA9rature", "temp-rature"},
        {"CO\xE2\x82\x82 level", "co-level"},
        {"\xCE\x94", ""},
        {"--a__b--", "a-b"},
        {"\xE2\x80\x83Pump\xE2\x80\x83", "pump"},  // em spaces trimmed first
        {"Temperature", "temperature-2"},
        {"Level", "level-2"},
    };
    TempDir dir;
    const MeasureStore store = open_store(dir);
    for (const Case& c : cases) {
        auto id = store.unique_id_for(c.name);
        ASSERT_TRUE(id);
        EXPECT_EQ(*id, c.expected) << c.name;
    }
}

// With temperature-2 stored, the next free suffix is -3.
TEST(MeasureStore, UniqueIdCountsOnPastTakenSuffixes) {
    TempDir dir;
    const MeasureStore store = open_store(dir);
    ASSERT_TRUE(store.upsert({"temperature-2", "Temperature two", false, units({"x"})}));
    EXPECT_EQ(*store.unique_id_for("Temperature"), "temperature-3");
}

// Several cases break more than one rule, and the expected error is the first one reached: id,
// name, units present, unit symbols and limits, then name clash. The limits case shows units are
// checked one at a time. Name clashes ignore ASCII case and include standard measures. The file
// must be unchanged after a refusal.
TEST(MeasureStore, UpsertRefusesInvalidMeasuresInCheckOrder) {
    struct Case {
        const char* what;
        Measure measure;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"empty id and no units", {"", "Name", false, {}}, "measure id must not be empty"},
        {"blank id", {" \t", "Name", false, units({"x"})}, "measure id must not be empty"},
        {"slug of a non-ASCII name", {"", "\xCE\x94", false, units({"x"})}, "measure id must not be empty"},
        {"blank name", {"id", "\xE3\x80\x80", false, {}}, "measure name must not be empty"},
        {"no units", {"id", "Name", false, {}}, "measure must have at least one unit"},
        {"repeated unit", {"id", "Name", false, units({"kg", "kg"})}, "measure units must be non-empty and unique"},
        {"blank unit", {"id", "Name", false, units({" "})}, "measure units must be non-empty and unique"},
        {"equal limits", {"id", "Name", false, {{"kg", 5.0, 5.0}}}, "unit max must be greater than unit min"},
        {"first unit's limits before second unit's repetition",
         {"id", "Name", false, {{"a", 2.0, 1.0}, {"a", std::nullopt, std::nullopt}}},
         "unit max must be greater than unit min"},
        {"name of another measure in other case",
         {"new", "TEMPERATURE", false, units({"x"})},
         "a measure named 'TEMPERATURE' already exists"},
        {"name of a standard measure", {"new", "Mass", false, units({"x"})}, "a measure named 'Mass' already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const MeasureStore store = open_store(dir);
        const std::string before = read_text(store.file());
        auto stored = store.upsert(c.measure);
        ASSERT_FALSE(stored);
        // A refusal is AppError::other carrying exactly this message.
        EXPECT_EQ(stored.error(), AppError::other(c.error));
        EXPECT_EQ(read_text(store.file()), before);
    }
}

// Unit symbols are unique only case-sensitively, and one-sided limits are allowed. Name clashes
// ignore ASCII case only and do not trim the new name. Each measure here has a new id, so it lands
// last.
TEST(MeasureStore, UpsertAcceptsWhatTheChecksAllow) {
    struct Case {
        const char* what;
        Measure measure;
    };
    const std::vector<Case> cases = {
        {"units differing in case", {"m", "Weight", false, units({"kg", "KG"})}},
        {"only a lower limit", {"m", "Weight", false, {{"kg", 5.0, std::nullopt}}}},
        {"only an upper limit", {"m", "Weight", false, {{"kg", std::nullopt, 5.0}}}},
        {"a name differing outside ASCII case", {"m", "Mass\xC3\xA9", false, units({"kg"})}},
        {"a name with blanks around a stored one", {"m", " Mass ", false, units({"kg"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const MeasureStore store = open_store(dir);
        ASSERT_TRUE(store.upsert(c.measure));
        EXPECT_EQ(store.list()->back(), c.measure);
    }
}

// An existing id is replaced at its position, and a new id is appended. Reopening reads the same
// list, so both changes reached the file.
TEST(MeasureStore, UpsertReplacesInPlaceOrAppends) {
    TempDir dir;
    const MeasureStore store = open_store(dir);
    Measure temperature = models::standard_measures().front();
    // A third unit, with both limits, added to the first standard measure.
    temperature.units.push_back({"\xC2\xB0R", -10.0, 500.0});
    ASSERT_TRUE(store.upsert(temperature));
    ASSERT_TRUE(store.upsert({"custom", "Custom", false, units({"u"})}));

    auto expected = models::standard_measures();
    expected.front() = temperature;
    expected.push_back({"custom", "Custom", false, units({"u"})});
    EXPECT_EQ(*store.list(), expected);
    auto reopened = MeasureStore::open(dir.path());
    EXPECT_EQ(*reopened->list(), expected);
}

// On update the stored builtin flag is kept whatever the caller passes. This holds both for a
// standard measure and for a custom one.
TEST(MeasureStore, TheStoredBuiltinFlagWinsOnUpdate) {
    TempDir dir;
    const MeasureStore store = open_store(dir);
    // get returns a result wrapping an optional, so -> reaches the optional and value() the
    // measure.
    Measure mass = store.get("mass")->value();
    mass.builtin = false;
    ASSERT_TRUE(store.upsert(mass));
    EXPECT_TRUE(store.get("mass")->value().builtin);

    ASSERT_TRUE(store.upsert({"custom", "Custom", false, units({"u"})}));
    ASSERT_TRUE(store.upsert({"custom", "Custom", true, units({"u"})}));
    EXPECT_FALSE(store.get("custom")->value().builtin);
}

// Ids must match exactly, with no case folding or trimming. A missing id gives an empty optional,
// not an error.
TEST(MeasureStore, GetMatchesIdsExactly) {
    TempDir dir;
    const MeasureStore store = open_store(dir);
    EXPECT_EQ(store.get("flow")->value().name, "Flow Rate");
    EXPECT_FALSE(store.get("Flow")->has_value());
    EXPECT_FALSE(store.get(" flow")->has_value());
}

}  // namespace
