/*
 * Reads the configured S7 data-block values once per poll, with the blocking client moved into
 * pool jobs. start() checks offsets and connects, and poll() reconnects whenever no client is
 * held, returning the policy's fallback for that cycle. Otherwise read_cycle moves client_ into a
 * read job, bounds the wait with the derived cycle limit and takes the client back only on
 * success. Any failure leaves client_ empty, so the next poll reconnects, and failures_ shapes
 * every outcome.
 */
#include "comm/s7_source.h"

#include <array>
#include <utility>

#include "base/clock.h"
#include "comm/s7/reading.h"
#include "runtime/blocking_pool.h"
#include "runtime/race.h"

namespace reading = comm::s7_reading;

namespace {

// What a read job hands back: the client it was lent and the values of the cycle.
struct CycleRead {
    s7::Client client;
    std::vector<double> values;
};

// Blocking: runs in the pool.
Result<s7::Client> connect_blocking(const S7Config& config) {
    // host must parse as an IP address; text that does not parse fails before any connection is
    // tried.
    const auto address = s7::IpAddress::parse(config.host);
    if (!address) return AppError::other("'" + config.host + "' is not a valid IP address");
    s7::Options options(*address, config.rack, config.slot, s7::kConnectionTypePg);
    options.read_timeout = reading::socket_timeout(config.timeout_ms);
    // Writes use the same clamped time-out as reads.
    options.write_timeout = options.read_timeout;

    auto transport = s7::Transport::connect(options);
    if (!transport) return AppError::other("s7 connect to " + config.host + ": " + transport.error().display());
    if (auto negotiated = transport->negotiate(); !negotiated) {
        return AppError::other("s7 handshake with " + config.host + ": " + negotiated.error().display());
    }
    return s7::Client(std::move(*transport));
}

// Blocking: runs in the pool. Owns all it uses, so it may outlive the source that started it;
// the deadline makes sure it ends even against a PLC that trickles bytes.
Result<CycleRead> read_all_blocking(s7::Client client, const std::vector<S7VariableSpec>& signals,
                                    runtime::Clock::time_point deadline) {
    // The deadline covers the whole cycle; it is lifted again before the client is handed back.
    client.set_deadline(deadline);
    std::vector<double> values;
    values.reserve(signals.size());
    for (const S7VariableSpec& signal : signals) {
        // Four zeroed bytes, the largest value_size, fresh for each signal.
        std::array<std::uint8_t, 4> buffer{};
        const std::int32_t size = reading::value_size(signal.data_type);
        // One request per signal, for value_size bytes.
        auto read = client.read(s7::kAreaDataBlock, signal.db, static_cast<std::int32_t>(signal.offset), size,
                                s7::kWordLengthByte, buffer);
        // The first failing read ends the job, and the client is dropped with it.
        if (!read) {
            return AppError::other("s7 read DB" + std::to_string(signal.db) + " @ byte " +
                                   std::to_string(signal.offset) + ": " + read.error().display());
        }
        values.push_back(reading::decode(signal.data_type, signal.bit, buffer));
    }
    client.set_deadline(runtime::Clock::time_point::max());
    return CycleRead{std::move(client), std::move(values)};
}

// When an abandoned read job must have ended: one socket time-out after the cycle's limit.
runtime::Clock::time_point job_deadline(std::optional<runtime::Clock::duration> limit, std::uint64_t timeout_ms) {
    const auto now = runtime::Clock::now();
    const auto grace = std::chrono::duration_cast<runtime::Clock::duration>(reading::socket_timeout(timeout_ms));
    if (!limit || *limit > runtime::Clock::time_point::max() - now - grace) return runtime::Clock::time_point::max();
    return now + *limit + grace;
}

DataBatch batch_of(const std::vector<S7VariableSpec>& signals, const std::vector<double>& values) {
    DataBatch batch{now_ms(), {}};
    batch.samples.reserve(signals.size());
    // values has one entry per signal whenever read_all_blocking succeeded.
    for (std::size_t i = 0; i < signals.size(); ++i) batch.samples.push_back({signals[i].id, values[i]});
    return batch;
}

}  // namespace

S7Source::S7Source(S7Config config)
    : config_(std::move(config)), failures_(comm::FailurePolicy::for_s7(config_.host, config_.rack, config_.slot)) {}

asio::awaitable<std::vector<VariableMeta>> S7Source::variables() const {
    co_return comm::variable_metas(config_.variables);
}

asio::awaitable<Result<void>> S7Source::start() {
    // Offsets are checked here only; poll's reconnect path does not repeat the check.
    if (auto offsets = reading::check_offsets(config_.variables); !offsets) co_return offsets;
    auto connected = co_await connect();
    if (!connected) co_return std::move(connected).error();
    client_ = std::move(*connected);
    failures_.reset();
    co_return success();
}

asio::awaitable<void> S7Source::stop() {
    // Dropping the client ends the connection; nothing is awaited.
    client_.reset();
    co_return;
}

asio::awaitable<std::optional<DataBatch>> S7Source::poll() {
    // An empty signal list yields nothing and never connects.
    if (config_.variables.empty()) co_return std::nullopt;
    if (!client_) {
        auto connected = co_await connect();
        if (!connected) co_return failures_.failed_cycle(connected.error());
        client_ = std::move(*connected);
        failures_.reset();
        // A successful reconnect returns the fallback; reading resumes on the next poll.
        co_return failures_.fallback();
    }
    auto values = co_await read_cycle();
    if (!values) co_return failures_.failed_cycle(values.error());
    co_return failures_.good_batch(batch_of(config_.variables, *values));
}

asio::awaitable<Result<s7::Client>> S7Source::connect() const {
    // Built outside the co_await expression: g++ 12 mishandles non-trivial temporaries there.
    auto connecting = runtime::spawn_blocking([config = config_] { return connect_blocking(config); });
    auto job = co_await std::move(connecting);
    // This error is the pool job failing as a task, which is separate from a failed connect inside
    // it.
    if (!job) co_return AppError::other("s7 connect task: " + job.error().text());
    co_return std::move(job).value();
}

asio::awaitable<Result<std::vector<double>>> S7Source::read_cycle() {
    // The limit is computed before the client is moved out.
    const auto limit = reading::read_cycle_limit(config_.variables.size(), config_.timeout_ms);
    auto read =
        runtime::spawn_blocking([client = std::move(*std::exchange(client_, std::nullopt)), signals = config_.variables,
                                 deadline = job_deadline(limit, config_.timeout_ms)]() mutable {
            return read_all_blocking(std::move(client), signals, deadline);
        });

    std::optional<Result<Result<CycleRead>>> job;
    if (limit) {
        // On time-out the job keeps running until its deadline and keeps the client, so the source
        // holds none.
        job = co_await runtime::with_timeout(*limit, std::move(read));
        if (!job) co_return AppError::other("s7 read cycle timed out");
    } else {
        // Without a limit, the wait has no bound here and the job has no deadline.
        job = co_await std::move(read);
    }
    // The outer result is the task itself; the inner one is the read.
    if (!*job) co_return AppError::other("s7 read task: " + job->error().text());
    auto cycle = std::move(*job).value();
    if (!cycle) co_return std::move(cycle).error();
    // The client comes back only after a read that succeeded in time.
    client_ = std::move(cycle->client);
    co_return std::move(cycle->values);
}
