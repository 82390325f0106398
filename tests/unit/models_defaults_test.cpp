// The defaults every new trace, project and installation starts from.
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "models/models.h"
#include "stores/settings.h"
#include "stores/trace_data.h"

namespace {

// A default SourceConfig selects the simulator but still fills the settings of every kind. Each
// kind is checked field by field, so any changed default fails here. The timeouts differ: 5000 ms
// for TCP and 2000 ms for S7.
TEST(ModelsDefaults, SourceConfigStartsOnTheSimulatorWithEveryKindAtItsDefault) {
    const SourceConfig source;
    EXPECT_EQ(source.kind, SourceKind::Sim);
    EXPECT_EQ(source.sim, models::default_sim_config());
    EXPECT_EQ(source.tcp.host, "127.0.0.1");
    EXPECT_EQ(source.tcp.port, 9000);
    EXPECT_EQ(source.tcp.rate_ms, 100u);
    EXPECT_EQ(source.tcp.window_secs, 60u);
    EXPECT_EQ(source.tcp.timeout_ms, 5000u);
    EXPECT_TRUE(source.tcp.variables.empty());
    EXPECT_EQ(source.s7.host, "127.0.0.1");
    EXPECT_EQ(source.s7.rack, 0);
    EXPECT_EQ(source.s7.slot, 1);
    EXPECT_EQ(source.s7.rate_ms, 100u);
    EXPECT_EQ(source.s7.window_secs, 60u);
    EXPECT_EQ(source.s7.timeout_ms, 2000u);
    EXPECT_TRUE(source.s7.variables.empty());
    EXPECT_EQ(source.opcua.endpoint, "opc.tcp://127.0.0.1:4840");
    EXPECT_EQ(source.opcua.read_mode, OpcUaReadMode::Poll);
    EXPECT_EQ(source.opcua.rate_ms, 100u);
    EXPECT_EQ(source.opcua.window_secs, 60u);
    EXPECT_TRUE(source.opcua.variables.empty());
}

// Demo signal ids must not repeat. A signal may have no measure, but any measure_id it does name
// must be the id of a standard measure.
TEST(ModelsDefaults, EveryDemoSignalNamesAStandardMeasure) {
    const SimConfig sim = models::default_sim_config();
    EXPECT_EQ(sim.rate_ms, 100u);
    EXPECT_EQ(sim.window_secs, 60u);
    const std::vector<Measure> measures = models::standard_measures();
    std::set<std::string> ids;
    for (const SimVariableSpec& signal : sim.variables) {
        SCOPED_TRACE(signal.id);
        EXPECT_TRUE(ids.insert(signal.id).second) << "signal ids repeat";
        if (!signal.measure_id) continue;
        const bool known = std::any_of(measures.begin(), measures.end(),
                                       [&](const Measure& measure) { return measure.id == *signal.measure_id; });
        EXPECT_TRUE(known) << "no standard measure " << *signal.measure_id;
    }
}

// Unit symbols are written as byte escapes, so the comparison does not depend on the source file's
// encoding. Every standard measure is builtin and has no limits, which is why the seeded file
// carries no min or max keys.
TEST(ModelsDefaults, StandardMeasuresCarryByteExactUnits) {
    struct Row {
        const char* id;
        const char* name;
        std::vector<std::string> units;
    };
    const std::vector<Row> expected = {
        {"temperature", "Temperature", {"\xC2\xB0\x43", "\xC2\xB0\x46", "K"}},
        {"pressure", "Pressure", {"bar", "kPa", "Pa", "psi", "atm"}},
        {"flow", "Flow Rate", {"\x6D\xC2\xB3\x2F\x68", "L/min", "L/s", "gpm"}},
        {"vibration", "Vibration", {"mm/s", "\x6D\x2F\x73\xC2\xB2", "in/s", "g"}},
        {"rotation", "Rotation Speed", {"RPM", "rad/s", "Hz"}},
        {"level", "Level", {"%", "m", "mm", "in"}},
        {"electrical", "Electrical", {"V", "kV", "mA", "A", "kW"}},
        {"mass", "Mass", {"kg", "g", "t", "lb"}},
    };
    const std::vector<Measure> measures = models::standard_measures();
    // Checked before the loop so every index below is in range for both lists.
    ASSERT_EQ(measures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(measures[i].id, expected[i].id);
        EXPECT_EQ(measures[i].name, expected[i].name);
        EXPECT_TRUE(measures[i].builtin);
        std::vector<std::string> units;
        for (const MeasureUnit& unit : measures[i].units) {
            units.push_back(unit.unit);
            EXPECT_FALSE(unit.min.has_value());
            EXPECT_FALSE(unit.max.has_value());
        }
        EXPECT_EQ(units, expected[i].units);
    }
}

// A default AppSettings uses the "sky" accent with a fallback custom colour, and every remembered
// id is empty.
TEST(ModelsDefaults, SettingsDefaultToTheSkyAccentWithNothingRemembered) {
    const AppSettings settings;
    EXPECT_TRUE(settings.auto_fold_projects);
    EXPECT_TRUE(settings.retain_opc_ua_location);
    EXPECT_EQ(settings.accent, "sky");
    EXPECT_EQ(settings.custom_accent, "#3b82f6");
    EXPECT_TRUE(settings.sidebar_visible);
    EXPECT_FALSE(settings.last_project_id || settings.last_trace_id || settings.last_config_trace_id);
}

}  // namespace
