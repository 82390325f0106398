#pragma once
// The six simulated waveforms and the per-signal state that the random ones keep.
// Times are seconds since the source started.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/result.h"
#include "comm/sim/chacha_rng.h"
#include "models/source_config.h"

namespace sim {

double sine_value(const SinePattern& sine, double t);
double sawtooth_value(const SawtoothPattern& sawtooth, double t);

// A signal whose parameters the waveforms cannot work with (an empty level list, an interval
// range that is empty, a walk whose bounds are crossed) names itself and the problem.
[[nodiscard]] Result<void> check_signals(const SimConfig& config);

class SignalStates {
public:
    // The initial draws of one signal, made at creation in configuration order.
    void initialise(const SimVariableSpec& signal, ChaChaRng& rng);

    // The signal's value at t, dt seconds after the previous poll; advances its state.
    double value(const std::string& id, const Pattern& pattern, double t, double dt, ChaChaRng& rng);

private:
    struct Switching {
        double next_switch = 0.0;  // seconds
        std::uint64_t level = 0;   // step: index into the levels
        bool on = false;           // boolean: the current state
    };

    std::map<std::string, double> walks_;
    std::map<std::string, Switching> steps_;
    std::map<std::string, Switching> booleans_;
};

}  // namespace sim
