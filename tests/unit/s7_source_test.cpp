// The S7 source end to end: values decoded from the snap7 server, the failure policy against a
// server that stops and comes back, and the failures a scripted PLC provokes.
#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "comm/s7/reading.h"
#include "comm/s7_source.h"
#include "comm/source_factory.h"
#include "log_capture.h"
#include "runtime/runtime.h"
#include "s7_fake_plc.h"
#include "s7_snap7_server.h"

using namespace std::chrono_literals;

namespace {

// Passed to LogCapture so the tests can see the warnings the S7 source logs.
constexpr char kLogTarget[] = "korvanqx_lib::comm::s7";

// Name is always "signal " plus the id and the colour is fixed, so the expected VariableMeta
// values below can be written out by hand.
S7VariableSpec signal_at(std::string id, std::uint16_t db, std::uint32_t offset, S7DataType type,
                         std::uint8_t bit = 0) {
    S7VariableSpec signal;
    signal.id = id;
    signal.name = "signal " + id;
    signal.color = "#38bdf8";
    signal.db = db;
    signal.offset = offset;
    signal.bit = bit;
    signal.data_type = type;
    return signal;
}

// Rack and slot keep S7Config's defaults, which warning_for reads back when it builds the expected
// warning text.
S7Config config_for(const std::string& host, std::vector<S7VariableSpec> signals, std::uint64_t timeout_ms = 20'000) {
    S7Config config;
    config.host = host;
    config.timeout_ms = timeout_ms;
    config.variables = std::move(signals);
    return config;
}

// Expected text of one source warning: the host, rack and slot of the config, then the error, so
// assertions can compare logged lines exactly.
std::string warning_for(const S7Config& config, const std::string& error) {
    return "warning s7 " + config.host + " rack " + std::to_string(config.rack) + " slot " +
           std::to_string(config.slot) + ": " + error;
}

// Runs the operation and cancels it once `ready` is fulfilled, as a stream task does when
// its trace is stopped while the operation waits.
template <class T>
T run_cancelled_when(runtime::Runtime& runtime, asio::awaitable<T> operation, std::future<void> ready) {
    // Spawns on a strand and later posts emit() to that same strand, so the cancellation signal is
    // touched only from the coroutine's executor. The completion handler passes either the value
    // or the exception to a promise the calling thread blocks on.
    auto strand = asio::make_strand(runtime.executor());
    asio::cancellation_signal cancel;
    std::promise<T> result;
    asio::co_spawn(strand, std::move(operation),
                   asio::bind_cancellation_slot(cancel.slot(), [&result](std::exception_ptr failure, T value) {
                       if (failure) {
                           result.set_exception(failure);
                       } else {
                           result.set_value(std::move(value));
                       }
                   }));
    // Blocks the test thread until the peer reports that the operation has reached the wait that
    // should be cancelled.
    ready.wait();
    // Terminal cancellation leaves the operation in a state it cannot resume from.
    asio::post(strand, [&cancel] { cancel.emit(asio::cancellation_type::terminal); });
    // Rethrows if the operation ended in an exception. cancel and result live on this stack frame,
    // and get() returns only after the handler has run, so both outlive their use.
    return result.get_future().get();
}

// Each reply byte holds the DB number. E.g. a 2-byte request to DB 2 gets 0x02 0x02, which decodes
// as the Word 514 that the tests expect.
Bytes four_bytes_for(const PlcPeer::ReadRequest& request) {
    return Bytes(request.amount, static_cast<std::uint8_t>(request.db));
}

}  // namespace

TEST(S7Reading, TimeOutsFollowTheConfiguredTimeOut) {
    // A zero time-out becomes 1 ms rather than none, and the largest value saturates at
    // milliseconds::max instead of wrapping.
    EXPECT_EQ(comm::s7_reading::socket_timeout(0), 1ms);
    EXPECT_EQ(comm::s7_reading::socket_timeout(2000), 2000ms);
    EXPECT_EQ(comm::s7_reading::socket_timeout(std::numeric_limits<std::uint64_t>::max()),
              std::chrono::milliseconds::max());

    // The expected limits equal (signals + 2) socket time-outs, with 0 ms counted as 1 ms. E.g. 16
    // signals at 100 ms give 18 × 100 = 1800 ms, and 1 signal at 0 ms gives 3 × 1 = 3 ms.
    const struct {
        std::size_t signals;
        std::uint64_t timeout_ms;
        std::optional<runtime::Clock::duration> limit;
    } cases[] = {
        {1, 0, 3ms},
        {0, 0, 2ms},
        {3, 2000, 10'000ms},
        {16, 100, 1800ms},
        // Too large for the clock, or for the arithmetic: no limit rather than a wrapped one.
        {3, std::numeric_limits<std::uint64_t>::max(), std::nullopt},
        {1, std::uint64_t{1} << 62, std::nullopt},
        {std::numeric_limits<std::size_t>::max(), 2, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(comm::s7_reading::read_cycle_limit(c.signals, c.timeout_ms), c.limit)
            << c.signals << " x " << c.timeout_ms;
    }
}

TEST(S7SourceWithSnap7, DecodesEveryDataType) {
    // Bits count from the least significant: 0xA5 is 1010 0101, so bits 0, 2, 5 and 7 are set.
    // Multi-byte values are big-endian, e.g. 0x12 0x34 is 4660, and Real uses IEEE 754 single
    // precision, including the denormal, infinity and NaN cases.
    const struct {
        Bytes bytes;
        S7DataType type;
        std::uint8_t bit;
        double value;
    } cases[] = {
        {{0xA5}, S7DataType::Bool, 0, 1.0},
        {{0xA5}, S7DataType::Bool, 1, 0.0},
        {{0xA5}, S7DataType::Bool, 2, 1.0},
        {{0xA5}, S7DataType::Bool, 3, 0.0},
        {{0xA5}, S7DataType::Bool, 4, 0.0},
        {{0xA5}, S7DataType::Bool, 5, 1.0},
        {{0xA5}, S7DataType::Bool, 6, 0.0},
        {{0xA5}, S7DataType::Bool, 7, 1.0},
        {{0x08}, S7DataType::Bool, 3, 1.0},
        {{0x08}, S7DataType::Bool, 11, 1.0},  // only the low three bits of `bit` count
        {{0x08}, S7DataType::Bool, 2, 0.0},
        {{0x00}, S7DataType::Byte, 0, 0.0},
        {{0xFF}, S7DataType::Byte, 0, 255.0},
        {{0x80, 0x00}, S7DataType::Word, 0, 32768.0},
        {{0xFF, 0xFF}, S7DataType::Word, 0, 65535.0},
        {{0x12, 0x34}, S7DataType::Word, 0, 4660.0},
        {{0xFF, 0xFF, 0xFF, 0xFE}, S7DataType::DWord, 0, 4294967294.0},
        {{0x00, 0x01, 0x00, 0x00}, S7DataType::DWord, 0, 65536.0},
        {{0x80, 0x00}, S7DataType::Int, 0, -32768.0},
        {{0xFF, 0xFE}, S7DataType::Int, 0, -2.0},
        {{0x7F, 0xFF}, S7DataType::Int, 0, 32767.0},
        {{0xFF, 0xFF, 0xFF, 0xFE}, S7DataType::DInt, 0, -2.0},
        {{0x80, 0x00, 0x00, 0x00}, S7DataType::DInt, 0, -2147483648.0},
        {{0x7F, 0xFF, 0xFF, 0xFF}, S7DataType::DInt, 0, 2147483647.0},
        {{0x3F, 0x80, 0x00, 0x00}, S7DataType::Real, 0, 1.0},
        {{0xC0, 0x49, 0x0F, 0xDB}, S7DataType::Real, 0, static_cast<double>(-3.14159265f)},
        {{0x00, 0x00, 0x00, 0x01}, S7DataType::Real, 0, static_cast<double>(std::numeric_limits<float>::denorm_min())},
        {{0xFF, 0x80, 0x00, 0x00}, S7DataType::Real, 0, -std::numeric_limits<double>::infinity()},
        {{0x7F, 0xC0, 0x00, 0x00}, S7DataType::Real, 0, std::numeric_limits<double>::quiet_NaN()},
    };
    // Each case at an offset of its own in DB 3, with bytes of another case's look around it.
    Bytes db(4 * std::size(cases) + 4, 0xEE);
    std::vector<S7VariableSpec> signals;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Case i starts at byte 4·i + 1, e.g. case 2 at 9. The byte before each value and any
        // unused bytes after it are 0xEE, or belong to the next case, so a decoder that reads one
        // byte early or late gets a wrong value.
        std::copy(cases[i].bytes.begin(), cases[i].bytes.end(), db.begin() + static_cast<std::ptrdiff_t>(4 * i + 1));
        signals.push_back(signal_at(std::string("v").append(std::to_string(i)), 3,
                                    static_cast<std::uint32_t>(4 * i + 1), cases[i].type, cases[i].bit));
    }
    Snap7Server server({{3, db}});
    runtime::Runtime runtime(2);
    S7Source source(config_for(server.host(), signals));
    ASSERT_TRUE(runtime.block_on(source.start()).ok());

    // One poll yields one batch holding a sample for every signal, in the configuration's order.
    const auto batch = runtime.block_on(source.poll());
    ASSERT_TRUE(batch.has_value());
    ASSERT_EQ(batch->samples.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(batch->samples[i].variable_id, signals[i].id);
        // NaN never compares equal to itself, so only its NaN-ness is checked.
        if (std::isnan(cases[i].value)) {
            EXPECT_TRUE(std::isnan(batch->samples[i].value)) << i;
        } else {
            // Exact equality works because every expected value converts exactly from the float or
            // integer that is read.
            EXPECT_EQ(batch->samples[i].value, cases[i].value) << i;
        }
    }
}

TEST(S7SourceWithSnap7, StoppedServerGivesTheLastBatchThenGivesUp) {
    Snap7Server server({{1, Bytes{0x00, 0x2A}}});
    runtime::Runtime runtime(2);
    const S7Config config = config_for(server.host(), {signal_at("level", 1, 0, S7DataType::Word)});
    S7Source source(config);
    ASSERT_TRUE(runtime.block_on(source.start()).ok());
    const auto good = runtime.block_on(source.poll());
    ASSERT_TRUE(good.has_value());
    // The Word 0x00 0x2A is 42.
    EXPECT_EQ(good->samples, (std::vector<Sample>{{"level", 42.0}}));

    LogCapture log(kLogTarget);
    server.stop();
    // Nine failed polls in a row still return the last good batch unchanged, and the tenth ends
    // the source with nullopt.
    for (int failure = 1; failure <= 9; ++failure) {
        EXPECT_EQ(runtime.block_on(source.poll()), good) << failure;  // same values, same timestamp
    }
    EXPECT_EQ(runtime.block_on(source.poll()), std::nullopt);

    const auto lines = log.lines();
    // One warning per failed poll. The first comes from the read on the dropped connection, and
    // the tenth from a reconnect that the stopped server refuses; the IO error text of the first
    // varies, so only its prefix is checked.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_TRUE(lines.front().starts_with(warning_for(config, "s7 read DB1 @ byte 0: IO error: "))) << lines.front();
    EXPECT_EQ(lines.back(), warning_for(config, "s7 connect to " + config.host + ": IO error: ConnectionRefused"));
}

TEST(S7SourceWithSnap7, ServerBackWithinTenCyclesIsReadAgain) {
    Snap7Server server({{1, Bytes{0x00, 0x07}}});
    runtime::Runtime runtime(2);
    S7Source source(config_for(server.host(), {signal_at("count", 1, 0, S7DataType::Int)}));
    ASSERT_TRUE(runtime.block_on(source.start()).ok());
    const auto first = runtime.block_on(source.poll());
    ASSERT_TRUE(first.has_value());

    server.stop();
    for (int failure = 1; failure <= 9; ++failure) EXPECT_EQ(runtime.block_on(source.poll()), first) << failure;
    // start() brings the server back on the same address, so the source's configured host reaches
    // it again.
    server.start();
    EXPECT_EQ(runtime.block_on(source.poll()), first);  // the reconnect reads nothing
    const auto again = runtime.block_on(source.poll());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->samples, first->samples);
    // The fresh batch may carry the same timestamp or a later one, but never an earlier one.
    EXPECT_GE(again->timestamp, first->timestamp);

    // The reconnect started the count afresh: nine more failures still give the last batch.
    server.stop();
    for (int failure = 1; failure <= 9; ++failure) EXPECT_EQ(runtime.block_on(source.poll()), again) << failure;
    // After the restarted count reaches ten failures, the source gives up as in the test above.
    EXPECT_EQ(runtime.block_on(source.poll()), std::nullopt);
}

TEST(S7SourceWithSnap7, WithoutSignalsStartConnectsAndPollEnds) {
    Snap7Server server({{1, Bytes{0x01}}});
    runtime::Runtime runtime(2);
    S7Source source(config_for(server.host(), {}));
    // variables() comes from the configuration alone, so it is empty even before start() has
    // connected.
    EXPECT_TRUE(runtime.block_on(source.variables()).empty());
    ASSERT_TRUE(runtime.block_on(source.start()).ok());
    // With nothing to read, the first poll ends the source at once instead of returning an empty
    // batch.
    EXPECT_EQ(runtime.block_on(source.poll()), std::nullopt);
    runtime.block_on(source.stop());
}

TEST(S7Source, VariablesFollowTheConfiguration) {
    auto level = signal_at("level", 1, 0, S7DataType::Real);
    level.measure_id = "temperature";
    S7Source source(config_for("127.0.0.1", {level, signal_at("alarm", 1, 4, S7DataType::Bool, 2)}));
    runtime::Runtime runtime(1);
    // A measure_id left unset comes back as nullopt, and name and colour follow signal_at.
    EXPECT_EQ(runtime.block_on(source.variables()),
              (std::vector<VariableMeta>{{"level", "signal level", "temperature", "#38bdf8"},
                                         {"alarm", "signal alarm", std::nullopt, "#38bdf8"}}));
}

TEST(S7Source, CreatedForAnyHostTextAndRefusedAtStart) {
    SourceConfig config;
    config.kind = SourceKind::S7;
    config.s7 = config_for("plc.local", {signal_at("level", 1, 0, S7DataType::Real)});
    // create_source accepts a host that is not an IP address; the host is only checked when
    // start() runs.
    auto source = create_source(config, {});
    ASSERT_TRUE(source.ok()) << source.error().display();
    runtime::Runtime runtime(1);
    EXPECT_EQ(runtime.block_on((*source)->variables()).size(), 1u);
    const auto started = runtime.block_on((*source)->start());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().display(), "'plc.local' is not a valid IP address");
}

TEST(S7Source, StartFailures) {
    runtime::Runtime runtime(2);
    const auto start_error = [&](const S7Config& config) {
        S7Source source(config);
        const auto started = runtime.block_on(source.start());
        return started.ok() ? std::string("started") : started.error().display();
    };
    // Surrounding spaces are not trimmed, and an empty host is refused with the same message.
    for (const std::string host : {" 127.0.0.1", "127.0.0.1 ", "plc.local", ""}) {
        EXPECT_EQ(start_error(config_for(host, {})), "'" + host + "' is not a valid IP address");
    }

    const std::string nobody = unused_loopback_host();
    EXPECT_EQ(start_error(config_for(nobody, {signal_at("a", 1, 0, S7DataType::Byte)})),
              "s7 connect to " + nobody + ": IO error: ConnectionRefused");

    // The peer returns after reading 22 bytes, so the handshake meets the end of the stream.
    FakePlc closing([](PlcPeer& peer) { (void)peer.receive(22); });
    EXPECT_EQ(start_error(config_for(closing.host(), {})),
              "s7 handshake with " + closing.host() + ": connection error: IO error: UnexpectedEof");

    FakePlc silent([](PlcPeer& peer) { peer.wait_for_close(); });
    // A 0 ms time-out becomes a 1 ms socket time-out, so the silent peer fails the handshake with
    // WouldBlock almost at once.
    EXPECT_EQ(start_error(config_for(silent.host(), {}, 0)),
              "s7 handshake with " + silent.host() + ": connection error: IO error: WouldBlock");

    // The request's 24-bit bit address ends at this byte; nothing is connected for a larger one.
    FakePlc counted([](PlcPeer& peer) {
        peer.accept_handshake();
        peer.wait_for_close();
    });
    // 2^24 bits / 8 = 2,097,152 bytes, so 2,097,151 is the last byte that a read request can
    // address.
    EXPECT_EQ(start_error(config_for(counted.host(), {signal_at("last", 1, 2'097'151, S7DataType::Byte)})), "started");
    EXPECT_EQ(start_error(config_for(counted.host(), {signal_at("beyond", 1, 2'097'152, S7DataType::Byte)})),
              "s7 signal beyond: byte offset 2097152 is beyond the largest addressable byte 2097151");
    // Only the valid offset connected: the offset beyond the limit is refused before any
    // connection is made.
    EXPECT_EQ(counted.connections(), 1);
}

TEST(S7Source, FailedSignalEndsTheCycleAndTheConnection) {
    std::atomic<int> reads{0};
    FakePlc plc([&](PlcPeer& peer) {
        peer.accept_handshake();
        peer.serve_reads([&](PlcPeer& reply_to, const PlcPeer::ReadRequest& request) {
            // The fifth read is the second signal of the second cycle.
            const std::uint8_t code = ++reads == 5 ? 0x0A : 0xFF;
            reply_to.send(read_reply(four_bytes_for(request), code));
        });
    });
    const S7Config config =
        config_for(plc.host(), {signal_at("a", 1, 0, S7DataType::Byte), signal_at("b", 2, 6, S7DataType::Word),
                                signal_at("c", 3, 8, S7DataType::Byte)});
    runtime::Runtime runtime(2);
    S7Source source(config);
    ASSERT_TRUE(runtime.block_on(source.start()).ok());
    const auto good = runtime.block_on(source.poll());
    ASSERT_TRUE(good.has_value());
    // Each value is the DB number repeated: DB 1 byte 1, DB 2 word 0x0202 = 514, DB 3 byte 3.
    EXPECT_EQ(good->samples, (std::vector<Sample>{{"a", 1.0}, {"b", 514.0}, {"c", 3.0}}));

    LogCapture log(kLogTarget);
    // A failed cycle logs one warning and returns the last good batch.
    EXPECT_EQ(runtime.block_on(source.poll()), good);
    EXPECT_EQ(log.lines(), std::vector<std::string>{warning_for(
                               config, "s7 read DB2 @ byte 6: Error response CPU: CPU : Item not available")});
    EXPECT_EQ(reads, 5);                               // the third signal was not asked for
    EXPECT_EQ(runtime.block_on(source.poll()), good);  // reconnects, reads nothing
    // The second poll after the failure opened a new connection to the same PLC.
    EXPECT_EQ(plc.connections(), 2);
    const auto again = runtime.block_on(source.poll());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->samples, good->samples);
    // 5 reads up to the failure plus 3 for the full cycle after the reconnect make 8.
    EXPECT_EQ(reads, 8);
}

TEST(S7Source, SilentOrTricklingPlcFailsTheCycle) {
    const struct {
        const char* name;
        PlcPeer::Answer answer;
        std::string error;
    } cases[] = {
        {"silent", [](PlcPeer&, const PlcPeer::ReadRequest&) {}, "s7 read DB1 @ byte 0: IO error: WouldBlock"},
        // Each byte within the socket time-out, but the reply takes longer than the whole cycle may.
        {"trickling", [](PlcPeer& peer, const PlcPeer::ReadRequest&) { peer.send_slowly(read_reply(Bytes{1}), 100ms); },
         "s7 read cycle timed out"},
    };
    for (const auto& c : cases) {
        FakePlc plc([&](PlcPeer& peer) {
            peer.accept_handshake();
            peer.serve_reads(c.answer);
        });
        const S7Config config = config_for(plc.host(), {signal_at("a", 1, 0, S7DataType::Byte)}, 500);
        runtime::Runtime runtime(2);
        S7Source source(config);
        ASSERT_TRUE(runtime.block_on(source.start()).ok()) << c.name;
        LogCapture log(kLogTarget);
        const auto fallback = runtime.block_on(source.poll());
        ASSERT_TRUE(fallback.has_value()) << c.name;
        // No good batch exists yet, so the failed first cycle returns a batch with no samples
        // rather than nullopt.
        EXPECT_TRUE(fallback->samples.empty()) << c.name;
        EXPECT_EQ(log.lines(), std::vector<std::string>{warning_for(config, c.error)}) << c.name;
    }
}

TEST(S7Source, AbandonedReadJobsEndOnTheirOwnAndCannotPileUp) {
    // Replies of the largest packet, one byte every 20 ms: each read would take ten seconds.
    FakePlc plc([](PlcPeer& peer) {
        // Returns without serving reads when the handshake does not complete.
        if (!peer.accept_handshake()) return;
        peer.serve_reads(
            [](PlcPeer& reply_to, const PlcPeer::ReadRequest&) { reply_to.send_slowly(packet_of_length(487), 20ms); });
    });
    const S7Config config = config_for(plc.host(), {signal_at("a", 1, 0, S7DataType::DInt)}, 500);
    runtime::Runtime runtime(2);
    {
        S7Source source(config);
        ASSERT_TRUE(runtime.block_on(source.start()).ok());
        LogCapture log(kLogTarget);
        // Reads time out and reconnects succeed by turns, so the source never gives up.
        for (int poll = 0; poll < 8; ++poll) ASSERT_TRUE(runtime.block_on(source.poll()).has_value());
        const auto lines = log.lines();
        // At least two cycles had to end by the cycle limit, not by a socket error.
        EXPECT_GE(std::count(lines.begin(), lines.end(), warning_for(config, "s7 read cycle timed out")), 2);
    }
    // The source is gone while its last job still reads; the job ends by itself and closes.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (plc.open_connections() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(plc.open_connections(), 0);
    // At most three connections were ever open at once, so abandoned jobs did not accumulate
    // across the eight polls.
    EXPECT_LE(plc.most_open_connections(), 3);
}

TEST(S7Source, FailedJobsAreReportedWithTheRunTimesDescription) {
    runtime::Runtime runtime(2);
    {
        std::promise<void> asked;
        FakePlc plc([&](PlcPeer& peer) {
            (void)peer.receive(22);
            asked.set_value();
            peer.wait_for_close();
        });
        S7Source source(config_for(plc.host(), {}));
        const auto started = run_cancelled_when(runtime, source.start(), asked.get_future());
        ASSERT_FALSE(started.ok());
        // The task's description sits between the fixed prefix and suffix and is not fixed, so
        // only the two ends are checked.
        EXPECT_TRUE(started.error().text().starts_with("s7 connect task: task ")) << started.error().text();
        EXPECT_TRUE(started.error().text().ends_with(" was cancelled")) << started.error().text();
    }
    {
        std::promise<void> asked;
        FakePlc plc([&](PlcPeer& peer) {
            peer.accept_handshake();
            // Never replies, so the poll is waiting on its read when the cancel arrives.
            peer.serve_reads([&](PlcPeer&, const PlcPeer::ReadRequest&) { asked.set_value(); });
        });
        const S7Config config = config_for(plc.host(), {signal_at("a", 1, 0, S7DataType::Byte)});
        S7Source source(config);
        ASSERT_TRUE(runtime.block_on(source.start()).ok());
        LogCapture log(kLogTarget);
        const auto fallback = run_cancelled_when(runtime, source.poll(), asked.get_future());
        // A cancelled poll still returns a fallback batch and logs exactly one warning naming the
        // cancelled read task.
        ASSERT_TRUE(fallback.has_value());
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(warning_for(config, "s7 read task: task "))) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(" was cancelled")) << lines[0];
    }
}
