// The JSON forms of projects, traces and graph variables, and the making of a new project.
#include <gtest/gtest.h>

#include "models/models.h"
#include "record_json.h"

namespace {

using record_json::expect_error;
using record_json::read;

// The lower-case, hyphenated form that each accepted id spelling must parse to and be written back
// as; it also serves as a fixed, valid id inside hand-written trace and error texts.
const char* const project_id = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Only id, name and color are set, so every other field keeps the Variable{} default; the
// optional-keys test reads a record with all optional keys null and expects this value, which ties
// those defaults to the absent state, an overview area and visible true.
Variable plain_variable(std::string id) {
    return record_json::changed(Variable{}, [&](auto& v) {
        v.id = std::move(id);
        v.name = "Plain";
        v.color = "#fff";
    });
}

// Only the kind changes; the sim, tcp, s7 and opcua configurations keep their defaults, which is
// what a record holding just a kind is read as.
SourceConfig source_of(SourceKind kind) {
    return record_json::changed(SourceConfig{}, [&](auto& source) { source.kind = kind; });
}

// Every field holds a non-default value (visible false, all optionals set) so a round trip
// exercises each key. The positional order here is the order the compact writer emits the keys, as
// the expected text further down shows.
Variable full_variable() {
    return Variable{"v1", "Pressure", "pressure", Area::PerRow, "bar", "pressure", "#34d399", false,
                    -1.5, 12.25,      8,          9.0,          11.0};
}

TEST(ProjectJson, EveryRecordReadsBackEqualFromPrettyAndCompact) {
    Project project = Project::create("Plant", "line 2");
    project.traces[0].variables = {full_variable(), plain_variable("v2")};
    // A negative grid line count is stored and must survive both writers unchanged.
    project.traces[0].grid_lines = -3;
    // A second trace with no variables and no grid lines checks that empty and absent members
    // round trip next to a full one.
    project.traces.push_back(Trace{Uuid::new_v4(), "Trace 2", source_of(SourceKind::OpcUa), {}, {}});
    record_json::expect_round_trip(project);
    // An empty name and no description must also read back equal.
    record_json::expect_round_trip(Project::create("", std::nullopt));
    record_json::expect_round_trip(full_variable());
    record_json::expect_round_trip(std::vector<Measure>(models::standard_measures()));
    // The second unit leaves its first bound empty, so a null inside a nested list entry is
    // covered too.
    record_json::expect_round_trip(MeasureDraft{"Torque", {{"Nm", 0.0, 400.0}, {"kNm", std::nullopt, 0.4}}});
}

TEST(ProjectJson, NewProjectHoldsOneDefaultTrace) {
    const Project project = Project::create("Line 1", std::nullopt);
    EXPECT_EQ(project.name, "Line 1");
    EXPECT_FALSE(project.description.has_value());
    ASSERT_EQ(project.traces.size(), 1u);
    const Trace& trace = project.traces[0];
    EXPECT_EQ(trace.name, "Trace 1");
    EXPECT_EQ(trace.source, SourceConfig{});
    EXPECT_TRUE(trace.variables.empty());
    EXPECT_FALSE(trace.grid_lines.has_value());
    // Both timestamps come from one clock reading, so a new project starts out unmodified.
    EXPECT_EQ(project.created_at, project.updated_at);
    // The bound rules out a clock counting seconds, which would be far below it.
    EXPECT_GT(project.created_at, 1'600'000'000'000);
    EXPECT_NE(project.id, trace.id);
    // Ids are drawn fresh on each call, so two projects with equal arguments still differ.
    EXPECT_NE(Project::create("Line 1", std::nullopt).id, project.id);
    // Leading and trailing spaces are kept; creation does not trim.
    EXPECT_EQ(Project::create("x", "  kept as given ").description, "  kept as given ");
}

TEST(ProjectJson, OptionalKeysAreLeftOutAndMissingAreaIsOverview) {
    const Variable variable = read<Variable>(
        R"({"id":"v","name":"V","alias":null,"unit":null,"measureId":null,"color":"#abcdef","visible":true,
            "minOverride":null,"maxOverride":null,"gridLines":null,"warnThreshold":null,"critThreshold":null})");
    // Null for an optional key reads the same as the key being absent, and a missing area becomes
    // overview.
    EXPECT_EQ(variable, record_json::changed(plain_variable("v"), [](auto& v) {
                  v.name = "V";
                  v.color = "#abcdef";
              }));
    // Absent optionals are left out on write, but area and visible are written even when they
    // equal the values a missing key would give.
    EXPECT_EQ(json::to_compact(variable),
              R"({"id":"v","name":"V","area":"overview","color":"#abcdef","visible":true})");
    EXPECT_EQ(json::to_compact(full_variable()),
              R"({"id":"v1","name":"Pressure","alias":"pressure","area":"perRow","unit":"bar","measureId":"pressure",)"
              R"("color":"#34d399","visible":false,"minOverride":-1.5,"maxOverride":12.25,"gridLines":8,)"
              R"("warnThreshold":9.0,"critThreshold":11.0})");
    // An area may also be given as a one-key object naming the variant.
    EXPECT_EQ(read<Variable>(R"({"id":"v","name":"V","area":{"perRow":null},"color":"c","visible":true})").area,
              Area::PerRow);
    // The array form is positional with area fourth; eight elements (through visible) are enough,
    // as the five trailing members are optional.
    EXPECT_EQ(read<Variable>(R"(["v","V",null,"perRow",null,null,"c",false])").area, Area::PerRow);

    // A null gridLines on a trace is read as absent and then not written at all.
    const Trace trace = read<Trace>(std::string(R"({"id":")") + project_id +
                                    R"(","name":"T","source":{"kind":"sim"},"variables":[],"gridLines":null})");
    EXPECT_FALSE(trace.grid_lines.has_value());
    EXPECT_EQ(json::to_compact(trace).find("gridLines"), std::string::npos);
}

TEST(ProjectJson, DescriptionNullIsAbsentAndIdsAreWrittenInLowerCase) {
    const std::vector<std::string> id_forms = {
        "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "0f8fad5bd9cb469fa16570867728950e",
        "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
    };
    // Upper case, unhyphenated, braced and URN spellings all parse to one id, which is always
    // written in the lower-case hyphenated form.
    for (const std::string& id : id_forms) {
        const Project project =
            read<Project>(R"({"id":")" + id + R"(","name":"P","description":null,"createdAt":1,"updatedAt":2})");
        EXPECT_EQ(project.id.to_string(), project_id);
        EXPECT_FALSE(project.description.has_value());
        EXPECT_TRUE(project.traces.empty());
        // A missing traces key reads as an empty list, yet traces is still written; an absent
        // description is left out.
        EXPECT_EQ(json::to_compact(project),
                  std::string(R"({"id":")") + project_id + R"(","name":"P","traces":[],"createdAt":1,"updatedAt":2})");
    }
    // Unlike Project, a summary writes an absent description as an explicit null; a negative
    // updatedAt is accepted.
    const ProjectSummary summary{Uuid::parse(project_id).value(), "P", std::nullopt, 3, -5};
    EXPECT_EQ(json::to_compact(summary), std::string(R"({"id":")") + project_id +
                                             R"(","name":"P","description":null,"traceCount":3,"updatedAt":-5})");
}

// The old top-level source and variables keys are read into legacy_source and legacy_variables.
TEST(ProjectJson, LegacyKeysAreReadButNeverWritten) {
    const std::string text =
        std::string(R"({"id":")") + project_id +
        R"(","name":"P","source":{"kind":"tcp"},"variables":[{"id":"a","name":"A","color":"c","visible":true}],)"
        R"("createdAt":1,"updatedAt":2})";
    const Project project = read<Project>(text);
    ASSERT_TRUE(project.legacy_source.has_value());
    EXPECT_EQ(project.legacy_source->kind, SourceKind::Tcp);
    EXPECT_EQ(project.legacy_variables.size(), 1u);
    const std::string written = json::to_compact(project);
    EXPECT_EQ(written.find("source"), std::string::npos);
    // Dropping the first letter matches both variables and legacyVariables, so neither spelling
    // may be written.
    EXPECT_EQ(written.find("ariables"), std::string::npos);
    // An argument is taken as it is: reading never migrates.
    EXPECT_TRUE(project.traces.empty());
}

TEST(ProjectJson, MigrationMakesOneTraceFromALegacySourceWithVariables) {
    Project legacy;
    legacy.id = Uuid::parse(project_id).value();
    legacy.legacy_source = source_of(SourceKind::S7);
    legacy.legacy_variables = {full_variable(), plain_variable("v2")};

    Project migrated = legacy;
    // One trace named Trace 1 is built from the legacy source and its variables, with no grid
    // lines, and both legacy members are emptied.
    migrated.migrate();
    ASSERT_EQ(migrated.traces.size(), 1u);
    EXPECT_EQ(migrated.traces[0].name, "Trace 1");
    EXPECT_EQ(migrated.traces[0].source.kind, SourceKind::S7);
    EXPECT_EQ(migrated.traces[0].variables, legacy.legacy_variables);
    EXPECT_FALSE(migrated.traces[0].grid_lines.has_value());
    EXPECT_FALSE(migrated.legacy_source.has_value());
    EXPECT_TRUE(migrated.legacy_variables.empty());
    EXPECT_NE(migrated.traces[0].id, migrated.id);

    // Migrating the same project twice gives the same trace id, while another project id gives a
    // different one, so the trace id follows from the project and is not drawn at random.
    Project again = legacy;
    again.migrate();
    EXPECT_EQ(again.traces[0].id, migrated.traces[0].id);
    Project other = legacy;
    other.id = Uuid::new_v4();
    other.migrate();
    EXPECT_NE(other.traces[0].id, migrated.traces[0].id);
}

// No trace is made unless there is a legacy source, at least one legacy variable and no existing
// traces; in every case the legacy members are still cleared, so they are dropped.
TEST(ProjectJson, MigrationLeavesOtherProjectsWithoutLegacyValues) {
    struct Case {
        const char* what;
        std::optional<SourceConfig> source;
        std::vector<Variable> variables;
        std::vector<Trace> traces;
    };
    // A grid line count of 5 makes any change to a kept trace visible in the comparison.
    const Trace kept{Uuid::new_v4(), "Kept", source_of(SourceKind::Tcp), {}, 5};
    const std::vector<Case> cases = {
        {"no legacy values", std::nullopt, {}, {}},
        {"a source without variables", SourceConfig{}, {}, {}},
        {"variables without a source", std::nullopt, {full_variable()}, {}},
        {"traces beside legacy values", SourceConfig{}, {full_variable()}, {kept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project project;
        project.id = Uuid::new_v4();
        project.traces = c.traces;
        project.legacy_source = c.source;
        project.legacy_variables = c.variables;
        project.migrate();
        EXPECT_EQ(project.traces, c.traces);
        EXPECT_FALSE(project.legacy_source.has_value());
        EXPECT_TRUE(project.legacy_variables.empty());
    }
}

TEST(ProjectJson, RefusesBadProjectsTracesAndVariables) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The id already in quotes, ready to be spliced into object and array texts.
    const std::string id = std::string(R"(")") + project_id + '"';
    // For a short array the reported length is not its size: [id,"P"] reports 6, the position
    // reached once the optional and defaulted elements are passed over. A source key next to
    // legacySource, or variables next to legacyVariables, is a duplicate, so each old key is a
    // second name for its legacy field. A bad legacy source kind is refused even when traces are
    // present.
    const std::vector<Case> project_cases = {
        {R"({"name":"P","createdAt":1,"updatedAt":2})", "missing field `id`"},
        {R"({"id":)" + id + R"(,"createdAt":1,"updatedAt":2})", "missing field `name`"},
        {R"({"id":)" + id + R"(,"name":"P","updatedAt":2})", "missing field `createdAt`"},
        {R"({"id":)" + id + R"(,"name":"P","createdAt":2})", "missing field `updatedAt`"},
        {R"({"id":5,"name":"P","createdAt":1,"updatedAt":2})",
         "invalid type: integer `5`, expected a formatted UUID string"},
        {"[" + id + R"(,"P"])", "invalid length 6, expected struct Project with 8 elements"},
        {"[" + id + R"(,"P",null,[],null,[],1])", "invalid length 7, expected struct Project with 8 elements"},
        {"[]", "invalid length 0, expected struct Project with 8 elements"},
        {R"({"id":)" + id +
             R"(,"name":"P","source":{"kind":"sim"},"legacySource":{"kind":"sim"},"createdAt":1,"updatedAt":2})",
         "duplicate field `legacySource`"},
        {R"({"id":)" + id + R"(,"name":"P","variables":[],"legacyVariables":[],"createdAt":1,"updatedAt":2})",
         "duplicate field `legacyVariables`"},
        {R"({"id":)" + id + R"(,"name":"P","traces":[],"source":{"kind":"x"},"createdAt":1,"updatedAt":2})",
         "unknown variant `x`, expected one of `sim`, `tcp`, `s7`, `opcUa`"},
        {R"({"id":)" + id + R"(,"name":"P","variables":7,"createdAt":1,"updatedAt":2})",
         "invalid type: integer `7`, expected a sequence"},
    };
    for (const Case& c : project_cases) expect_error<Project>(c.text, c.message);
    // Only the prefix of this message is fixed here.
    EXPECT_TRUE(record_json::value_error<Project>(R"({"id":"not-an-id","name":"P","createdAt":1,"updatedAt":2})")
                    .starts_with("UUID parsing failed: "));

    // gridLines must fit a signed 32-bit integer: 2147483648 is one past the largest value.
    const std::vector<Case> trace_cases = {
        {R"({"id":)" + id + R"(,"name":"T","variables":[]})", "missing field `source`"},
        {R"({"id":)" + id + R"(,"name":"T","source":{"kind":"sim"}})", "missing field `variables`"},
        {"[" + id + R"(,"T",{"kind":"sim"}])", "invalid length 3, expected struct Trace with 5 elements"},
        {R"({"id":)" + id + R"(,"name":"T","source":{"kind":"sim"},"variables":[],"gridLines":2147483648})",
         "invalid value: integer `2147483648`, expected i32"},
    };
    for (const Case& c : trace_cases) expect_error<Trace>(c.text, c.message);

    // The area variant is case-sensitive, and gridLines one below the smallest signed 32-bit value
    // is refused. ["v","V"] reports length 6 because alias and area may be skipped and color, at
    // index 6, is the first required element missing.
    const std::vector<Case> variable_cases = {
        {R"({"id":"v","name":"V","color":"c"})", "missing field `visible`"},
        {R"({"name":"V","color":"c","visible":true})", "missing field `id`"},
        {R"({"id":"v","name":"V","area":"PerRow","color":"c","visible":true})",
         "unknown variant `PerRow`, expected `overview` or `perRow`"},
        {R"({"id":"v","name":"V","color":"c","visible":true,"gridLines":-2147483649})",
         "invalid value: integer `-2147483649`, expected i32"},
        {R"({"id":"v","name":"V","color":"c","visible":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"(["v","V"])", "invalid length 6, expected struct Variable with 13 elements"},
        {R"(["v","V",null,"overview",null,null,"c"])", "invalid length 7, expected struct Variable with 13 elements"},
    };
    for (const Case& c : variable_cases) expect_error<Variable>(c.text, c.message);
}

}  // namespace
