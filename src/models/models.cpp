/*
 * Fixed application data: the default simulation setup, a sample rate, a window length and seven
 * variables driven by generator patterns, and the built-in measures that every project starts
 * from.
 */
#include "models/models.h"

namespace models {

SimConfig default_sim_config() {
    return SimConfig{
        .rate_ms = 100,
        .window_secs = 60,
        .variables =
            {
                {"reactor_temp", "Reactor Temp", "temperature", "#38bdf8",
                 NoisySinePattern{0.05, 18.0, 72.0, 0.0, 1.2}},
                {"flow_rate", "Flow Rate", "flow", "#a78bfa", RandomWalkPattern{0.35, 42.0, 20.0, 60.0}},
                {"pressure", "Pressure", "pressure", "#34d399", SawtoothPattern{0.1, 2.4, 5.5, 0.0}},
                {"vibration", "Vibration", "vibration", "#fbbf24", NoisySinePattern{0.6, 1.6, 2.8, 1.2, 0.35}},
                {"speed", "Speed", "rotation", "#f87171", StepPattern{{1200.0, 1500.0, 1800.0, 2100.0}, 4.0, 9.0}},
                {"pump_running", "Pump Running", std::nullopt, "#4ade80", BooleanPattern{4.0, 12.0}},
                {"alarm_active", "Alarm Active", std::nullopt, "#f472b6", BooleanPattern{8.0, 25.0}},
            },
    };
}

namespace {

// Every unit starts without min or max, so its value axis is automatic.
std::vector<MeasureUnit> units(std::initializer_list<const char*> symbols) {
    std::vector<MeasureUnit> result;
    for (const char* symbol : symbols) result.push_back(MeasureUnit{symbol, std::nullopt, std::nullopt});
    return result;
}

}  // namespace

// Every entry is built-in, so none of them can be deleted. The order of the list is the order in
// which the measures are offered.
std::vector<Measure> standard_measures() {
    // Non-ASCII symbols spelt as UTF-8 bytes so the source encoding can't change them.
    return {
        {"temperature", "Temperature", true,
         units({"\xC2\xB0"
                "C",
                "\xC2\xB0"
                "F",
                "K"})},
        {"pressure", "Pressure", true, units({"bar", "kPa", "Pa", "psi", "atm"})},
        {"flow", "Flow Rate", true, units({"m\xC2\xB3/h", "L/min", "L/s", "gpm"})},
        {"vibration", "Vibration", true, units({"mm/s", "m/s\xC2\xB2", "in/s", "g"})},
        {"rotation", "Rotation Speed", true, units({"RPM", "rad/s", "Hz"})},
        {"level", "Level", true, units({"%", "m", "mm", "in"})},
        {"electrical", "Electrical", true, units({"V", "kV", "mA", "A", "kW"})},
        {"mass", "Mass", true, units({"kg", "g", "t", "lb"})},
    };
}

}  // namespace models
