/*
 * Reads telegram lines from a TCP device and turns them into batches. Each poll reconnects when
 * the connection is gone, waits for data, appends what it reads to the line buffer and takes every
 * complete telegram. The values found are kept per signal id across polls, and each batch carries
 * the latest value of every signal seen so far. Failures and fallbacks are left to the failure
 * policy, which a successful connect resets.
 */
#include "comm/tcp_source.h"

#include "comm/tcp/connection.h"
#include "runtime/io_error.h"
#include "runtime/race.h"

namespace {

using comm::tcp::ReadOutcome;

}  // namespace

TcpSource::TcpSource(TcpConfig config)
    : config_(std::move(config)), failures_(comm::FailurePolicy::for_tcp(config_.host, config_.port)) {}

asio::awaitable<std::vector<VariableMeta>> TcpSource::variables() const {
    co_return comm::variable_metas(config_.variables);
}

asio::awaitable<Result<void>> TcpSource::start() { co_return co_await connect(); }

asio::awaitable<void> TcpSource::stop() {
    connection_.reset();
    co_return;
}

asio::awaitable<Result<void>> TcpSource::connect() {
    auto socket = co_await comm::tcp::connect(config_.host, config_.port, config_.timeout_ms);
    if (!socket) co_return std::move(socket).error();
    connection_.emplace(std::move(socket).value());
    failures_.reset();
    co_return success();
}

asio::awaitable<std::optional<DataBatch>> TcpSource::poll() {
    // With no signals there is nothing to read, so the source gives up at once.
    if (config_.variables.empty()) co_return std::nullopt;
    for (;;) {
        if (!connection_) {
            // A successful reconnect does not read in the same cycle: the cycle ends with the
            // policy's fallback.
            auto connected = co_await connect();
            // A poll that was abandoned during the await returns at once, without touching the
            // failure policy.
            if (co_await runtime::abandoned()) co_return std::nullopt;
            if (!connected) co_return failures_.failed_cycle(connected.error());
            co_return failures_.fallback();
        }
        const std::error_code waited = co_await comm::tcp::wait_readable(*connection_);
        if (co_await runtime::abandoned()) co_return std::nullopt;
        if (waited) {
            connection_.reset();
            co_return failures_.failed_cycle(runtime::io_error(waited));
        }
        const ReadOutcome read = comm::tcp::read_waiting(*connection_, chunk_);
        switch (read.kind) {
        case ReadOutcome::Kind::NothingWaiting: continue;
        case ReadOutcome::Kind::Closed: connection_.reset(); continue;  // reconnect within this poll
        case ReadOutcome::Kind::Failed:
            connection_.reset();
            co_return failures_.failed_cycle(runtime::io_error(read.error));
        case ReadOutcome::Kind::Bytes: break;
        }
        received_.append(std::string_view(chunk_.data(), read.size));
        // The whole buffer is dropped, complete lines included, before any of its lines is taken.
        if (received_.over_limit()) received_.clear();
        // Bytes that complete no telegram carrying a configured path give the fallback, not a
        // batch.
        if (!take_telegrams()) co_return failures_.fallback();
        co_return failures_.good_batch(build_batch());
    }
}

bool TcpSource::take_telegrams() {
    bool updated = false;
    while (auto line = received_.take_line()) {
        const auto telegram = comm::telegram::parse_line(*line);
        if (!telegram) continue;
        for (const auto& signal : config_.variables) {
            if (auto value = comm::telegram::value_at_path(*telegram, signal.json_path)) {
                latest_[signal.id] = *value;
                updated = true;
            }
        }
    }
    return updated;
}

DataBatch TcpSource::build_batch() const {
    DataBatch batch{now_ms(), {}};
    // Samples follow configuration order. A signal never found in any telegram is left out, and a
    // value may date from an earlier poll.
    for (const auto& signal : config_.variables) {
        if (auto found = latest_.find(signal.id); found != latest_.end())
            batch.samples.push_back({signal.id, found->second});
    }
    return batch;
}
