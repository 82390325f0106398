// The TCP telegram source against real devices on 127.0.0.1.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comm/source_factory.h"
#include "comm/tcp_source.h"
#include "log_capture.h"
#include "runtime/cancellation.h"
#include "runtime/race.h"
#include "runtime/runtime.h"
#include "telegram_device.h"

namespace {

using namespace std::chrono_literals;

TcpVariableSpec tcp_signal(std::string id, std::string path) {
    return {id, id, std::nullopt, "#38bdf8", std::move(path)};
}

TcpConfig device_config(std::uint16_t port, std::vector<TcpVariableSpec> signals) {
    TcpConfig config;
    config.port = port;
    config.timeout_ms = 2000;
    config.variables = std::move(signals);
    return config;
}

// Samples as (id, value) pairs, for comparing batches without their timestamps.
std::vector<std::pair<std::string, double>> values_of(const std::optional<DataBatch>& batch) {
    std::vector<std::pair<std::string, double>> values;
    if (batch)
        for (const auto& sample : batch->samples) values.emplace_back(sample.variable_id, sample.value);
    return values;
}

using Values = std::vector<std::pair<std::string, double>>;

// A source started against the device, with the device's side of the connection accepted.
struct Connected {
    runtime::Runtime rt{2};
    TelegramDevice device;
    TcpSource source;

    explicit Connected(std::vector<TcpVariableSpec> signals)
        : source(device_config(device.port(), std::move(signals))) {
        const auto started = rt.block_on(source.start());
        EXPECT_TRUE(started.ok()) << started.error().display();
        device.accept();
    }

    std::optional<DataBatch> poll() { return rt.block_on(source.poll()); }
};

}  // namespace

TEST(TcpSource, TelegramsGiveTheLatestValueOfEachSignal) {
    struct Step {
        std::string sent;  // one write of the device before the poll
        Values expected;   // samples of the poll's batch
        bool new_batch;    // false: the previous batch came back (same timestamp)
    };
    const std::vector<Step> steps = {
        {"{\"motor\":{\"speed\":12.5},\"on\":true}\n", {{"speed", 12.5}, {"on", 1.0}}, true},
        // Split over two reads: nothing new until the line feed arrives.
        {"{\"motor\":{\"speed\":", {{"speed", 12.5}, {"on", 1.0}}, false},
        {"13}}\r\n", {{"speed", 13.0}, {"on", 1.0}}, true},
        // Two telegrams in one read: one batch with the later values.
        {"{\"motor\":{\"speed\":1}}\n{\"motor\":{\"speed\":2},\"on\":false}\n", {{"speed", 2.0}, {"on", 0.0}}, true},
        // Unparsable lines, an invalid UTF-8 byte in a string, a path that finds nothing.
        {"\n   \n1 2\n{\"x\":1e400}\n{\"motor\":{\"speed\":\"\xff\"}}\n{\"other\":1}\n",
         {{"speed", 2.0}, {"on", 0.0}},
         false},
        {"{\"motor\":{\"speed\":\"12.5\"},\"on\":null}\n", {{"speed", 2.0}, {"on", 0.0}}, false},
    };
    Connected c({tcp_signal("speed", "motor.speed"), tcp_signal("on", "on")});
    std::optional<DataBatch> previous;
    for (const auto& step : steps) {
        c.device.send(step.sent);
        const auto batch = c.poll();
        ASSERT_TRUE(batch.has_value()) << step.sent;
        EXPECT_EQ(values_of(batch), step.expected) << step.sent;
        if (!step.new_batch) {
            EXPECT_EQ(batch, previous) << step.sent;
        }
        previous = batch;
    }
}

TEST(TcpSource, SignalWithoutValueIsLeftOutAndSharedIdsShareOneValue) {
    Connected c(
        {tcp_signal("a", "a"), tcp_signal("never", "missing"), tcp_signal("twin", "x"), tcp_signal("twin", "y")});
    c.device.send("{\"a\":1,\"x\":5}\n");
    EXPECT_EQ(values_of(c.poll()), (Values{{"a", 1.0}, {"twin", 5.0}, {"twin", 5.0}}));
    c.device.send("{\"x\":6,\"y\":7}\n");
    EXPECT_EQ(values_of(c.poll()), (Values{{"a", 1.0}, {"twin", 7.0}, {"twin", 7.0}}));
}

TEST(TcpSource, PartialLineBeforeAnyValueGivesAnEmptyBatchStampedNow) {
    Connected c({tcp_signal("a", "a")});
    c.device.send("{\"a\":");
    const std::int64_t before = now_ms();
    const auto batch = c.poll();
    ASSERT_TRUE(batch.has_value());
    EXPECT_TRUE(batch->samples.empty());
    EXPECT_GE(batch->timestamp, before);
}

TEST(TcpSource, ClosedConnectionReconnectsWithinThePoll) {
    LogCapture log("korvanqx_lib::comm::tcp");
    Connected c({tcp_signal("a", "a")});
    c.device.send("{\"a\":3}\n");
    const auto good = c.poll();
    // The device closes after half a telegram: one poll takes the half, the next finds the
    // end of the stream and reconnects within the same poll, reading nothing.
    c.device.send("{\"a\":");
    c.device.close_client();
    EXPECT_EQ(c.poll(), good);
    EXPECT_EQ(c.poll(), good);
    c.device.accept();
    // The unterminated line of the old connection is continued by the new one.
    c.device.send("4}\n");
    EXPECT_EQ(values_of(c.poll()), (Values{{"a", 4.0}}));
    // Closed again, and now refused: one failed cycle, counted and logged.
    c.device.close_client();
    c.device.stop_listening();
    const auto fallback = c.poll();
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(values_of(fallback), (Values{{"a", 4.0}}));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(TcpSource, RefusingDeviceGivesUpOnTheTenthPoll) {
    runtime::Runtime rt(2);
    LogCapture log("korvanqx_lib::comm::tcp");
    const std::uint16_t port = refusing_port();
    TcpSource source(device_config(port, {tcp_signal("a", "a")}));
    EXPECT_EQ(rt.block_on(source.start()).error().display(), "IO error: Connection refused (os error 111)");
    for (int poll = 1; poll <= 9; ++poll) {
        const auto batch = rt.block_on(source.poll());
        ASSERT_TRUE(batch.has_value()) << "poll " << poll;
        EXPECT_TRUE(batch->samples.empty());
    }
    EXPECT_FALSE(rt.block_on(source.poll()).has_value());
    const std::string warning =
        "warning tcp source 127.0.0.1:" + std::to_string(port) + ": IO error: Connection refused (os error 111)";
    EXPECT_EQ(log.lines(), std::vector<std::string>(10, warning));
}

TEST(TcpSource, NoSignalsStartsButFirstPollGivesNoneWithoutConnecting) {
    runtime::Runtime rt(2);
    LogCapture log("korvanqx_lib::comm::tcp");
    TcpSource refused(device_config(refusing_port(), {}));
    EXPECT_FALSE(rt.block_on(refused.start()).ok());
    EXPECT_FALSE(rt.block_on(refused.poll()).has_value());
    EXPECT_TRUE(log.lines().empty());
}

TEST(TcpSource, ConnectErrorsNameTheCause) {
    runtime::Runtime rt(2);
    FullListener full;
    struct Case {
        std::string host;
        std::uint16_t port;
        std::uint64_t timeout_ms;
        std::string error;
    };
    const Case cases[] = {
        {"", 9000, 1000, "unresolvable host '': Name or service not known"},
        {"127.0.0.1", full.port(), 0, "connect to 127.0.0.1:" + std::to_string(full.port()) + " timed out after 0 ms"},
        {"127.0.0.1", full.port(), 50,
         "connect to 127.0.0.1:" + std::to_string(full.port()) + " timed out after 50 ms"},
    };
    for (const auto& c : cases) {
        TcpConfig config = device_config(c.port, {tcp_signal("a", "a")});
        config.host = c.host;
        config.timeout_ms = c.timeout_ms;
        TcpSource source(config);
        const auto started = rt.block_on(source.start());
        ASSERT_FALSE(started.ok()) << c.error;
        EXPECT_EQ(started.error(), AppError::other(c.error));
    }
}

TEST(TcpSource, HostLiteralsAndNamesConnect) {
    runtime::Runtime rt(2);
    asio::io_context io;
    asio::ip::tcp::acceptor v6(io, {asio::ip::make_address_v6("::1"), 0});
    TelegramDevice v4;
    struct Case {
        std::string host;
        std::uint16_t port;
    };
    const Case cases[] = {{"127.0.0.1", v4.port()},
                          {"localhost", v4.port()},
                          {"[::1]", v6.local_endpoint().port()},
                          {"::1", v6.local_endpoint().port()}};
    for (const auto& c : cases) {
        TcpConfig config = device_config(c.port, {});
        config.host = c.host;
        TcpSource source(config);
        const auto started = rt.block_on(source.start());
        EXPECT_TRUE(started.ok()) << c.host << ": " << started.error().display();
    }
}

TEST(TcpSource, OverlongLineIsThrownAwayWithTheReadThatCrossesTheLimit) {
    Connected c({tcp_signal("v", "v")});
    c.device.send("{\"v\":1}\n");
    const auto first = c.poll();
    ASSERT_EQ(values_of(first), (Values{{"v", 1.0}}));
    // Fill the receive buffer exactly to its limit, one read per poll.
    const std::string block(comm::telegram::read_size, 'x');
    for (std::size_t sent = 0; sent < comm::telegram::receive_buffer_limit; sent += block.size()) {
        c.device.send(block);
        EXPECT_EQ(c.poll(), first);
    }
    // The read that crosses the limit ends the overlong line and brings a whole telegram:
    // all of it is thrown away.
    c.device.send("\n{\"v\":3}\n");
    EXPECT_EQ(c.poll(), first);
    c.device.send("{\"v\":4}\n");
    EXPECT_EQ(values_of(c.poll()), (Values{{"v", 4.0}}));
}

TEST(TcpSource, StopEndsAPollWaitingOnASilentDeviceAndLosesNoByte) {
    Connected c({tcp_signal("v", "v")});
    runtime::CancellationToken stop;
    std::thread stopper([stop] {
        std::this_thread::sleep_for(50ms);
        stop.cancel();
    });
    const auto outcome = c.rt.block_on(runtime::race(c.source.poll(), stop.wait()));
    stopper.join();
    EXPECT_EQ(outcome.index(), 1u);
    // The abandoned wait took nothing: the next telegram arrives whole.
    c.device.send("{\"v\":7}\n");
    EXPECT_EQ(values_of(c.poll()), (Values{{"v", 7.0}}));
}

TEST(TcpSource, AbandonedPollsAroundArrivingDataLoseNothing) {
    // Telegram k carries only the key "k<k>", so a telegram that lost a byte to an abandoned
    // poll would leave its signal without a value for good.
    constexpr int telegrams = 200;
    std::vector<TcpVariableSpec> signals;
    for (int k = 1; k <= telegrams; ++k)
        signals.push_back(
            tcp_signal(std::string("s").append(std::to_string(k)), std::string("k").append(std::to_string(k))));
    Connected c(signals);
    std::thread writer([&] {
        for (int k = 1; k <= telegrams; ++k) {
            c.device.send("{\"k" + std::to_string(k) + "\":" + std::to_string(k) + "}\n");
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (k % 7)));
        }
    });
    std::size_t seen = 0;
    for (int round = 0; round < 20000 && seen < telegrams; ++round) {
        // Time limits from nothing up to a millisecond abandon polls at every stage.
        const auto limit = std::chrono::microseconds(round % 1000);
        auto outcome = c.rt.block_on(runtime::race(c.source.poll(), runtime::sleep_for(limit)));
        if (outcome.index() == 0 && std::get<0>(outcome)) seen = std::get<0>(outcome)->samples.size();
    }
    writer.join();
    EXPECT_EQ(seen, static_cast<std::size_t>(telegrams));
}

TEST(TcpSource, FactoryBuildsTcpSourceWithoutConnecting) {
    runtime::Runtime rt(1);
    SourceConfig config;
    config.kind = SourceKind::Tcp;
    config.tcp = device_config(refusing_port(), {tcp_signal("a", "a.b")});
    auto made = create_source(config, {});
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(rt.block_on((*made)->variables()), (std::vector<VariableMeta>{{"a", "a", std::nullopt, "#38bdf8"}}));
}
