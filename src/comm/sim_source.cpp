/*
 * Runs the simulator behind the source interface: creation checks the signals and makes their
 * initial draws, start notes a monotonic start instant, and each poll turns the elapsed time into
 * one sample per signal through the shared signal states. All random draws, std_normal included,
 * come from the one generator, so the order of creation, polls and std_normal calls fixes the
 * sequence each signal sees.
 */
#include "comm/sim_source.h"

#include "comm/sim/draws.h"

// Each key byte is the matching character of the literal, so the literal must hold at least as
// many characters as the key has bytes.
const sim::ChaChaRng::Seed SimSource::seed = [] {
    constexpr char text[] = "korvanqx-simulator-chacha12-seed";
    sim::ChaChaRng::Seed bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}();

Result<std::unique_ptr<SimSource>> SimSource::create(SimConfig config) {
    if (auto checked = sim::check_signals(config); !checked) return std::move(checked).error();
    return std::unique_ptr<SimSource>(new SimSource(std::move(config)));
}

SimSource::SimSource(SimConfig config) : config_(std::move(config)) {
    // Configuration order matters here: each signal's initial draws consume the shared generator.
    for (const auto& signal : config_.variables) states_.initialise(signal, rng_);
}

asio::awaitable<std::vector<VariableMeta>> SimSource::variables() const {
    co_return comm::variable_metas(config_.variables);
}

asio::awaitable<Result<void>> SimSource::start() {
    started_ = std::chrono::steady_clock::now();
    previous_poll_ = 0.0;
    co_return success();
}

asio::awaitable<void> SimSource::stop() {
    started_.reset();
    co_return;
}

asio::awaitable<std::optional<DataBatch>> SimSource::poll() {
    if (!started_) co_return std::nullopt;
    const double t = seconds_since_start();
    // Clamped at zero. The first poll after start gets dt equal to t, because start reset
    // previous_poll_ to 0.
    const double dt = t - previous_poll_ > 0.0 ? t - previous_poll_ : 0.0;
    previous_poll_ = t;
    DataBatch batch{now_ms(), {}};
    batch.samples.reserve(config_.variables.size());
    for (const auto& signal : config_.variables)
        batch.samples.push_back({signal.id, value(signal.id, signal.pattern, t, dt)});
    co_return batch;
}

double SimSource::value(const std::string& id, const Pattern& pattern, double t, double dt) {
    return states_.value(id, pattern, t, dt, rng_);
}

double SimSource::std_normal() { return sim::standard_normal(rng_); }

double SimSource::seconds_since_start() const {
    using namespace std::chrono;
    // Needs started_ to be set, which poll checks first. Example: 2,500,000,000 ns splits into 2
    // whole seconds and 500,000,000 ns, giving 2.5.
    const auto elapsed = duration_cast<nanoseconds>(steady_clock::now() - *started_).count();
    // Whole seconds and the rest apart, so that no nanosecond is lost to the double.
    const auto whole_seconds = elapsed / 1'000'000'000;
    return static_cast<double>(whole_seconds) + static_cast<double>(elapsed % 1'000'000'000) / 1e9;
}
