#include "comm/streaming.h"

#include <algorithm>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/this_coro.hpp>

#include "comm/source_factory.h"
#include "runtime/race.h"
#include "runtime/timers.h"

namespace {

constexpr std::uint64_t shortest_period_ms = 20;
constexpr std::uint64_t longest_period_ms = 60000;

bool send(Channel& channel, const DataEvent& event) { return channel.send(event_json(event)); }

// Polls on every tick until the token is cancelled, the source gives up or a batch cannot
// be delivered.
asio::awaitable<void> poll_until_stopped(CommunicationSource& source, const StreamSetup& setup) {
    using namespace asio::experimental::awaitable_operators;
    runtime::Interval interval(co_await asio::this_coro::executor, setup.period);
    for (;;) {
        auto woken = co_await runtime::race(setup.token.wait(), interval.tick());
        if (woken.index() == 0) co_return;
        // The poll is started first, so one that has its data at hand still beats a stop
        // that came at the same moment, while a stop ends a poll that waits for data.
        auto polled = co_await (source.poll() || setup.token.wait());
        if (polled.index() == 1) co_return;
        std::optional<DataBatch>& batch = std::get<0>(polled);
        if (!batch) co_return;
        if (!send(*setup.channel, DataEvent{std::move(*batch)})) co_return;
    }
}

}  // namespace

std::chrono::milliseconds stream_period(const SourceConfig& source) {
    std::uint64_t rate_ms = models::with_selected_config(source, [](const auto& config) { return config.rate_ms; });
    return std::chrono::milliseconds(std::clamp(rate_ms, shortest_period_ms, longest_period_ms));
}

asio::awaitable<void> run_stream(SourceConfig source, std::filesystem::path certificate_dir, StreamSetup setup) {
    Result<std::unique_ptr<CommunicationSource>> created = create_source(source, certificate_dir);
    if (!created) {
        (void)send(*setup.channel, DataEvent{ErrorEvent{created.error().display()}});
        co_return;
    }
    co_await stream_source(**created, std::move(setup));
}

asio::awaitable<void> stream_source(CommunicationSource& source, StreamSetup setup) {
    // Awaited results are kept in locals: g++ 12 mishandles temporaries around a co_await
    // inside one expression.
    std::vector<VariableMeta> variables = co_await source.variables();
    if (!send(*setup.channel, DataEvent{MetadataEvent{std::move(variables)}})) co_return;
    Result<void> started = co_await source.start();
    if (!started) {
        (void)send(*setup.channel, DataEvent{ErrorEvent{started.error().display()}});
        co_return;
    }
    co_await poll_until_stopped(source, setup);
    co_await source.stop();
    (void)send(*setup.channel, DataEvent{StoppedEvent{}});
}
