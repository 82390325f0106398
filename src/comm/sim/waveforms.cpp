/*
 * Computes the values of simulated signals. Sine and sawtooth depend only on time. Noisy sine,
 * random walk, step and boolean draw from a ChaChaRng, and SignalStates keeps their state per id.
 * check_signals rejects duplicate ids and unusable parameters, initialise sets each signal's
 * starting state, and value advances it. The values depend on the order of draws, so the seed and
 * the order of calls both decide them.
 */
#include "comm/sim/waveforms.h"

#include <cmath>
#include <set>
#include <type_traits>

#include "comm/sim/draws.h"

namespace sim {
namespace {

template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;  // clang 14 does not deduce it by itself

std::string signal_problem(const std::string& id, const std::string& problem) {
    return "simulated signal '" + id + "': " + problem;
}

// A NaN makes the comparison false, and min 0 with max infinity fails the finiteness check.
bool usable_interval(double min_interval, double max_interval) {
    return min_interval < max_interval && std::isfinite(max_interval - min_interval);
}

// The problem of one signal's parameters, or an empty text.
std::string parameter_problem(const Pattern& pattern) {
    // Patterns without a case of their own pass without a check.
    return std::visit(
        Overloaded{
            [](const RandomWalkPattern& walk) -> std::string {
                // min equal to max is allowed, which gives a constant walk.
                if (std::isnan(walk.min) || std::isnan(walk.max)) return "randomWalk min and max must be numbers";
                if (walk.min > walk.max) return "randomWalk min must not be greater than max";
                return {};
            },
            [](const StepPattern& step) -> std::string {
                if (step.levels.empty()) return "step needs at least one level";
                if (!usable_interval(step.min_interval, step.max_interval))
                    return "step min_interval must be less than max_interval, with a finite difference";
                return {};
            },
            [](const BooleanPattern& boolean) -> std::string {
                if (!usable_interval(boolean.min_interval, boolean.max_interval))
                    return "boolean min_interval must be less than max_interval, with a finite difference";
                return {};
            },
            [](const auto&) -> std::string { return {}; },
        },
        pattern);
}

}  // namespace

double sine_value(const SinePattern& sine, double t) {
    // sin(2π·f·t + phase)·amplitude + offset.
    return std::sin(t * (sine.frequency * two_pi) + sine.phase) * sine.amplitude + sine.offset;
}

double sawtooth_value(const SawtoothPattern& sawtooth, double t) {
    // The phase is turned into cycles, and the fractional part gives the ramp. For example, phase
    // 0, f 2 and t 0.3 give p 0.6, so the value is 0.6·amplitude + offset. A negative p gives a
    // fraction in (-1, 0].
    const double p = sawtooth.phase / two_pi + t * sawtooth.frequency;
    return (p - std::trunc(p)) * sawtooth.amplitude + sawtooth.offset;
}

Result<void> check_signals(const SimConfig& config) {
    // Stops at the first signal with a problem.
    std::set<std::string> ids;
    for (const auto& signal : config.variables) {
        // The state is kept per id: two signals with one id would share it.
        if (!ids.insert(signal.id).second)
            return AppError::other(signal_problem(signal.id, "the id is used more than once"));
        if (auto problem = parameter_problem(signal.pattern); !problem.empty())
            return AppError::other(signal_problem(signal.id, problem));
    }
    return success();
}

// Step and boolean switch times are drawn from the start of time, not from any given t. For
// booleans the switch time is drawn before the coin, and this draw order fixes the values.
void SignalStates::initialise(const SimVariableSpec& signal, ChaChaRng& rng) {
    std::visit(
        Overloaded{
            [&](const RandomWalkPattern& walk) { walks_[signal.id] = unit53(rng) * (walk.max - walk.min) + walk.min; },
            [&](const StepPattern& step) {
                Switching state;
                state.level = uniform_index(rng, step.levels.size());
                state.next_switch = uniform_real(rng, step.min_interval, step.max_interval);
                steps_[signal.id] = state;
            },
            [&](const BooleanPattern& boolean) {
                Switching state;
                state.next_switch = uniform_real(rng, boolean.min_interval, boolean.max_interval);
                state.on = coin(rng);
                booleans_[signal.id] = state;
            },
            [](const auto&) {},
        },
        signal.pattern);
}

// State comes from map operator[], so a walk whose id was never initialised starts from 0.0.
double SignalStates::value(const std::string& id, const Pattern& pattern, double t, double dt, ChaChaRng& rng) {
    return std::visit(
        Overloaded{
            [&](const SinePattern& sine) { return sine_value(sine, t); },
            [&](const NoisySinePattern& noisy) {
                const double clean = sine_value({noisy.frequency, noisy.amplitude, noisy.offset, noisy.phase}, t);
                return clean + standard_normal(rng) * noisy.noise;
            },
            [&](const RandomWalkPattern& walk) {
                double& current = walks_[id];
                // The step scales with the square root of dt, floored at 1e-6. For example, dt
                // 0.25 and volatility 2 give 0.5 × 2 = 1 times a standard normal draw.
                const double moved =
                    current + std::sqrt(std::fmax(dt, 0.000001)) * walk.volatility * standard_normal(rng);
                // fmax/fmin drop a NaN step instead of spreading it.
                current = std::fmin(walk.max, std::fmax(walk.min, moved));
                return current;
            },
            [&](const SawtoothPattern& sawtooth) { return sawtooth_value(sawtooth, t); },
            [&](const StepPattern& step) {
                Switching& state = steps_[id];
                // Switches at most once per call, even when several intervals have passed; the
                // next switch is counted from t.
                if (state.next_switch <= t) {
                    state.level = uniform_index(rng, step.levels.size());
                    state.next_switch = t + uniform_real(rng, step.min_interval, step.max_interval);
                }
                // The level index is below levels.size(), because uniform_index draws from [0, n).
                return step.levels[state.level];
            },
            [&](const BooleanPattern& boolean) {
                Switching& state = booleans_[id];
                if (state.next_switch <= t) {
                    // Booleans toggle instead of drawing a new state.
                    state.on = !state.on;
                    state.next_switch = t + uniform_real(rng, boolean.min_interval, boolean.max_interval);
                }
                return state.on ? 1.0 : 0.0;
            },
        },
        pattern);
}

}  // namespace sim
