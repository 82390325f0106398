#pragma once
// The built-in simulator: one value per simulated signal at every poll, from the signal's
// waveform. Its random draws come from a generator with a fixed key, so every run of the same
// configuration draws the same sequence.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "comm/sim/chacha_rng.h"
#include "comm/sim/waveforms.h"
#include "comm/source.h"

class SimSource final : public CommunicationSource {
public:
    // The generator's key, the same for every source and every run.
    static const sim::ChaChaRng::Seed seed;

    // Refuses signals the waveforms cannot work with (see sim::check_signals); otherwise makes
    // the initial draws of every signal in configuration order.
    [[nodiscard]] static Result<std::unique_ptr<SimSource>> create(SimConfig config);

    asio::awaitable<std::vector<VariableMeta>> variables() const override;
    asio::awaitable<Result<void>> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<std::optional<DataBatch>> poll() override;

    // One signal's value at t seconds after the start, dt after the previous poll.
    double value(const std::string& id, const Pattern& pattern, double t, double dt);
    double std_normal();

private:
    explicit SimSource(SimConfig config);

    // Seconds on the monotonic clock since the start instant.
    double seconds_since_start() const;

    SimConfig config_;
    sim::ChaChaRng rng_{seed};
    sim::SignalStates states_;
    std::optional<std::chrono::steady_clock::time_point> started_;
    double previous_poll_ = 0.0;
};
