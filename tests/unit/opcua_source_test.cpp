// The OPC UA source against a real server (node-opcua): read mode and subscribe mode, the
// failure policy, lost and restarted servers, and the server's session limit.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "comm/opcua_source.h"
#include "log_capture.h"
#include "opcua/pki.h"
#include "opcua_peer_test.h"
#include "runtime/runtime.h"
#include "runtime/timers.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// LogCapture collects lines logged under this target; the OPC UA source's warnings are checked
// through it.
constexpr std::string_view log_target = "korvanqx_lib::comm::opcua";

// Every test signal is named "Signal " plus its id and has the same colour, so only the id and the
// node id differ between signals.
OpcUaVariableSpec signal(std::string id, std::string node_id) {
    return {id, "Signal " + id, std::nullopt, "#38bdf8", std::move(node_id)};
}

// Read mode defaults to Poll at 100 ms. The subscribe tests pass their own mode and rate.
OpcUaConfig config_for(std::string endpoint, std::vector<OpcUaVariableSpec> signals,
                       OpcUaReadMode mode = OpcUaReadMode::Poll, std::uint64_t rate_ms = 100) {
    OpcUaConfig config;
    config.endpoint = std::move(endpoint);
    config.read_mode = mode;
    config.rate_ms = rate_ms;
    config.variables = std::move(signals);
    return config;
}

// Returns the first sample with this id. A signal that gives no sample and a signal that is absent
// both read as nullopt.
std::optional<double> value_of(const DataBatch& batch, std::string_view id) {
    for (const auto& sample : batch.samples) {
        if (sample.variable_id == id) return sample.value;
    }
    return std::nullopt;
}

// Keeps only warning-level lines and strips the eight-character "warning " prefix, so the tests
// compare bare message texts.
std::vector<std::string> warnings(const LogCapture& log) {
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
        if (line.starts_with("warning ")) found.push_back(line.substr(8));
    }
    return found;
}

class OpcUaSourceTest : public OpcUaPeerTest {
protected:
    // Every source keeps its key and certificate in the fixture's own TempDir, so no two tests
    // share a PKI directory.
    OpcUaSource make_source(const OpcUaConfig& config) { return OpcUaSource(config, pki.path()); }

    // Polls until the source gives up, at most `limit` times; the batches it returned.
    std::vector<DataBatch> poll_until_given_up(OpcUaSource& source, int limit) {
        // Stops at the first poll that returns nullopt, which is how the source ends its stream.
        // The result therefore counts only the batches delivered before the end, up to `limit`.
        std::vector<DataBatch> batches;
        for (int i = 0; i < limit; ++i) {
            auto batch = run(source.poll());
            if (!batch) break;
            batches.push_back(*batch);
        }
        return batches;
    }
};

TEST_F(OpcUaSourceTest, ReadModeStreamsChangingServerValues) {
    // Three kinds of node: a standard one with a fixed value, a counter that keeps rising, and a
    // string.
    OpcUaSource source =
        make_source(config_for(peer->url(), {signal("level", "i=2267"), signal("counter", "ns=1;s=Counter"),
                                             signal("text", "ns=1;s=String")}));
    ASSERT_TRUE(run(source.start()));
    std::vector<double> counters;
    for (int i = 0; i < 5; ++i) {
        run(runtime::sleep_for(120ms));
        // Taken just before the poll, so `timestamp >= before` shows each batch is stamped at poll
        // time rather than reused.
        const std::int64_t before = now_ms();
        auto batch = run(source.poll());
        ASSERT_TRUE(batch);
        EXPECT_GE(batch->timestamp, before);
        EXPECT_EQ(value_of(*batch, "level"), 255.0);
        EXPECT_EQ(value_of(*batch, "text"), std::nullopt);  // a String gives no sample
        ASSERT_TRUE(value_of(*batch, "counter"));
        counters.push_back(*value_of(*batch, "counter"));
    }
    // Non-decreasing across all five polls, and strictly larger at the end, so the counter really
    // moved.
    EXPECT_TRUE(std::is_sorted(counters.begin(), counters.end()));
    EXPECT_LT(counters.front(), counters.back());
    run(source.stop());
    run(source.stop());  // twice is fine
}

TEST_F(OpcUaSourceTest, ValuesOfEveryNumericTypeConvert) {
    OpcUaSource source = make_source(config_for(
        peer->url(), {signal("bool", "ns=1;s=Boolean"), signal("int", "ns=1;s=Int32"), signal("big", "ns=1;s=UInt64"),
                      signal("float", "ns=1;s=Float"), signal("nan", "ns=1;s=NaN"), signal("date", "ns=1;s=DateTime"),
                      signal("missing", "ns=1;s=NoSuchNode")}));
    ASSERT_TRUE(run(source.start()));
    auto batch = run(source.poll());
    ASSERT_TRUE(batch);
    EXPECT_EQ(value_of(*batch, "bool"), 1.0);
    EXPECT_EQ(value_of(*batch, "int"), -42.0);
    // A UInt64 is converted to a double, so the expected value is compared as a double.
    EXPECT_EQ(value_of(*batch, "big"), 18446744073709551616.0);
    EXPECT_EQ(value_of(*batch, "float"), 1.5);
    ASSERT_TRUE(value_of(*batch, "nan"));
    EXPECT_TRUE(std::isnan(*value_of(*batch, "nan")));
    EXPECT_EQ(value_of(*batch, "date"), std::nullopt);
    EXPECT_EQ(value_of(*batch, "missing"), std::nullopt);  // a bad result without value
    // Five samples: bool, int, big, float and nan. The DateTime and the unknown node give none.
    EXPECT_EQ(batch->samples.size(), 5u);
    run(source.stop());
}

TEST_F(OpcUaSourceTest, NoSignalsEndsTheStreamWithoutConnecting) {
    for (auto mode : {OpcUaReadMode::Poll, OpcUaReadMode::Subscribe}) {
        // Port 1 on localhost is never contacted. With no signals, poll ends the stream at once in
        // both modes, even without start.
        OpcUaSource source = make_source(config_for("opc.tcp://127.0.0.1:1", {}, mode));
        EXPECT_EQ(run(source.poll()), std::nullopt);
    }
}

TEST_F(OpcUaSourceTest, InvalidNodeIdFailsEveryReadCycleUntilTheStreamEnds) {
    LogCapture log(log_target);
    // The leading space stays in the warning prefix, so the expected text uses `endpoint`, not the
    // trimmed URL.
    const std::string endpoint = " " + peer->url();
    // "ns=1;x=1" is not a valid node id. In read mode start still succeeds, and the failure shows
    // up on each poll instead.
    OpcUaSource source = make_source(config_for(endpoint, {signal("ok", "i=2267"), signal("bad", "ns=1;x=1")}));
    ASSERT_TRUE(run(source.start()));
    const auto batches = poll_until_given_up(source, 20);
    // Failure policy traced: ten failed cycles each log one warning. The first nine return an
    // empty batch, and the tenth returns nullopt. That gives 9 batches and 10 warnings.
    ASSERT_EQ(batches.size(), 9u);
    for (const auto& batch : batches) EXPECT_TRUE(batch.samples.empty());
    const auto lines = warnings(log);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "opc ua " + endpoint + ": opc ua config has an invalid node id");
    run(source.stop());
}

TEST_F(OpcUaSourceTest, UnreachableEndpointFailsStartWithTheTrimmedUrl) {
    // A server started and then killed leaves a URL where nothing listens any more.
    OpcUaPeer gone;
    const std::string url = gone.url();
    gone.kill();
    OpcUaSource source = make_source(config_for("\t" + url + "  ", {signal("level", "i=2267")}));
    auto started = run(source.start());
    ASSERT_FALSE(started);
    // The error quotes the URL without the tab and trailing spaces it was configured with.
    EXPECT_TRUE(started.error().text().starts_with("opc ua connect to " + url + ": BadCommunicationError: "))
        << started.error().text();
}

TEST_F(OpcUaSourceTest, PkiDirectoryHoldsKeyAndCertificateAfterTheFirstConnect) {
    const auto paths = opcua::pki_paths(pki.path());
    // Fresh per-test directory: no key exists until the first start creates one.
    EXPECT_FALSE(std::filesystem::exists(paths.private_key));
    OpcUaSource source = make_source(config_for(peer->url(), {signal("level", "i=2267")}));
    ASSERT_TRUE(run(source.start()));
    EXPECT_TRUE(std::filesystem::exists(paths.certificate));
    EXPECT_TRUE(std::filesystem::exists(paths.private_key));
    run(source.stop());
}

TEST_F(OpcUaSourceTest, StartStopCyclesNeverMeetTheSessionLimit) {
    // The fixture's server allows 10 sessions. Fifteen cycles in each mode would hit that limit by
    // cycle 10 unless stop closes each session.
    for (auto mode : {OpcUaReadMode::Poll, OpcUaReadMode::Subscribe}) {
        for (int cycle = 0; cycle < 15; ++cycle) {
            OpcUaSource source = make_source(config_for(peer->url(), {signal("counter", "ns=1;s=Counter")}, mode));
            auto started = run(source.start());
            ASSERT_TRUE(started) << "cycle " << cycle << ": " << started.error().text();
            ASSERT_TRUE(run(source.poll()));
            run(source.stop());
        }
    }
}

// The fixture grants tokens of three seconds; the channel must be renewed in time.
TEST_F(OpcUaSourceTest, StreamOutlivesShortTokenLifetimesWithoutWarnings) {
    LogCapture log(log_target);
    OpcUaSource source = make_source(config_for(peer->url(), {signal("counter", "ns=1;s=Counter")}));
    ASSERT_TRUE(run(source.start()));
    // Eight seconds with three-second tokens means the channel has to be renewed at least twice
    // during the run.
    const auto end = std::chrono::steady_clock::now() + 8s;
    std::int64_t previous = 0;
    while (std::chrono::steady_clock::now() < end) {
        run(runtime::sleep_for(200ms));
        auto batch = run(source.poll());
        ASSERT_TRUE(batch);
        // A fallback batch keeps its old timestamp, so a strictly rising timestamp shows each poll
        // really read.
        EXPECT_GT(batch->timestamp, previous);  // fresh, never a fallback
        previous = batch->timestamp;
    }
    EXPECT_TRUE(warnings(log).empty());
    run(source.stop());
}

// Its own server, which the test kills and starts again.
class OpcUaSourceLostServerTest : public OpcUaSourceTest {
protected:
    // Built per test, so killing and restarting it leaves the shared suite server untouched.
    OpcUaPeer own_peer;
};

TEST_F(OpcUaSourceLostServerTest, KilledServerFollowsTheFailurePolicy) {
    ASSERT_FALSE(own_peer.url().empty());
    LogCapture log(log_target);
    OpcUaSource source = make_source(config_for(own_peer.url(), {signal("level", "i=2267")}));
    ASSERT_TRUE(run(source.start()));
    auto good = run(source.poll());
    ASSERT_TRUE(good);
    own_peer.kill();
    const auto batches = poll_until_given_up(source, 20);
    // The same 9-batches, 10-warnings count as the invalid node id case. Here the nine batches
    // repeat the last good batch instead of being empty.
    ASSERT_EQ(batches.size(), 9u);
    for (const auto& batch : batches) EXPECT_EQ(batch, *good);  // the last good batch, old timestamp kept
    const auto lines = warnings(log);
    ASSERT_EQ(lines.size(), 10u);
    // The first failure is a read on the lost session. The next warning comes from an attempt to
    // reconnect.
    EXPECT_TRUE(lines[0].starts_with("opc ua " + own_peer.url() + ": opc ua read: Bad")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("opc ua " + own_peer.url() + ": opc ua connect to " + own_peer.url() + ": Bad"))
        << lines[1];
}

TEST_F(OpcUaSourceLostServerTest, RestartedServerIsReadAgain) {
    ASSERT_FALSE(own_peer.url().empty());
    OpcUaSource source = make_source(config_for(own_peer.url(), {signal("level", "i=2267")}));
    ASSERT_TRUE(run(source.start()));
    ASSERT_TRUE(run(source.poll()));
    own_peer.kill();
    // Three polls after the kill still return batches, so the source has not given up yet.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(source.poll()));
    own_peer.restart();
    ASSERT_FALSE(own_peer.url().empty());
    std::optional<double> level;
    // Up to eight polls to see a reconnect. Only a batch stamped within the last second counts,
    // which rules out the old fallback batch.
    for (int i = 0; i < 8 && !level; ++i) {
        auto batch = run(source.poll());
        ASSERT_TRUE(batch) << "gave up after the restart";
        if (batch->timestamp > now_ms() - 1000) level = value_of(*batch, "level");
    }
    EXPECT_EQ(level, 255.0);
    run(source.stop());
}

TEST_F(OpcUaSourceTest, SubscribeModeDeliversTheCounterInRisingOrder) {
    OpcUaSource source = make_source(config_for(
        peer->url(), {signal("counter", "ns=1;s=Counter"), signal("level", "i=2267")}, OpcUaReadMode::Subscribe, 200));
    ASSERT_TRUE(run(source.start()));
    auto first = run(source.poll());
    ASSERT_TRUE(first);
    EXPECT_EQ(value_of(*first, "level"), 255.0);  // seeded by the initial Read
    std::vector<double> counters;
    for (int i = 0; i < 10; ++i) {
        run(runtime::sleep_for(200ms));
        auto batch = run(source.poll());
        ASSERT_TRUE(batch);
        // Every batch must carry a counter value, whether or not a new notification came in since
        // the last poll.
        ASSERT_TRUE(value_of(*batch, "counter"));
        counters.push_back(*value_of(*batch, "counter"));
    }
    EXPECT_TRUE(std::is_sorted(counters.begin(), counters.end()));
    EXPECT_GT(counters.back(), counters.front() + 10);  // notifications keep arriving
    run(source.stop());
}

TEST_F(OpcUaSourceTest, RefusedMonitoredItemIsLoggedAndTheOthersStream) {
    LogCapture log(log_target);
    // Built by hand so it gets its own name "X". The warning quotes this name.
    OpcUaVariableSpec unknown{"x", "X", std::nullopt, "#fff", "ns=1;s=NoSuchNode"};
    OpcUaSource source =
        make_source(config_for(peer->url(), {signal("counter", "ns=1;s=Counter"), signal("level", "i=2267"), unknown},
                               OpcUaReadMode::Subscribe, 100));
    ASSERT_TRUE(run(source.start()));
    // Item 3 is the third configured variable, counted from 1. Start still succeeds, and the one
    // refused item is the only warning.
    EXPECT_EQ(warnings(log), std::vector<std::string>{"opc ua monitored item 3 ('X') failed: BadNodeIdUnknown"});
    run(runtime::sleep_for(300ms));
    auto batch = run(source.poll());
    ASSERT_TRUE(batch);
    EXPECT_TRUE(value_of(*batch, "counter"));
    // The refused item never gives a sample, while the counter keeps streaming.
    EXPECT_FALSE(value_of(*batch, "x"));
    run(source.stop());
}

TEST_F(OpcUaSourceTest, SubscribeModeRefusesAnInvalidNodeIdAtStart) {
    // "ns=1,s=x" uses a comma, not a semicolon. Unlike read mode, subscribe mode makes start
    // itself fail.
    OpcUaSource bad = make_source(config_for(peer->url(), {signal("bad", "ns=1,s=x")}, OpcUaReadMode::Subscribe));
    auto started = run(bad.start());
    ASSERT_FALSE(started);
    // A bare config message, without the "opc ua <url>:" prefix that the per-cycle warnings carry.
    EXPECT_EQ(started.error().text(), "opc ua config has an invalid node id");
}

TEST_F(OpcUaSourceLostServerTest, KilledServerEndsTheSubscriptionAfterTenFailedCycles) {
    ASSERT_FALSE(own_peer.url().empty());
    LogCapture log(log_target);
    OpcUaSource source =
        make_source(config_for(own_peer.url(), {signal("counter", "ns=1;s=Counter")}, OpcUaReadMode::Subscribe, 100));
    ASSERT_TRUE(run(source.start()));
    ASSERT_TRUE(run(source.poll()));
    own_peer.kill();
    run(runtime::sleep_for(500ms));  // the session's loop sees the connection go
    const auto batches = poll_until_given_up(source, 20);
    // Same count as read mode: ten failed cycles, nine batches before the stream ends.
    EXPECT_EQ(batches.size(), 9u);
    const auto lines = warnings(log);
    ASSERT_EQ(lines.size(), 10u);
    // In subscribe mode the first warning reports the lost connection, not a failed read.
    EXPECT_EQ(lines[0], "opc ua " + own_peer.url() + ": opc ua: connection to " + own_peer.url() + " lost");
}

TEST_F(OpcUaSourceLostServerTest, RestartedServerResumesTheSubscription) {
    ASSERT_FALSE(own_peer.url().empty());
    OpcUaSource source =
        make_source(config_for(own_peer.url(), {signal("counter", "ns=1;s=Counter")}, OpcUaReadMode::Subscribe, 100));
    ASSERT_TRUE(run(source.start()));
    // Killed before any poll, so the source never delivered a batch from this server before the
    // loss.
    own_peer.kill();
    run(runtime::sleep_for(500ms));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(source.poll()));
    own_peer.restart();
    ASSERT_FALSE(own_peer.url().empty());
    // Counters count only from batches stamped at or after the restart, which rules out values
    // from before the kill.
    const std::int64_t restarted = now_ms();
    std::vector<double> counters;
    // Up to 20 polls 200 ms apart, about four seconds, to gather three fresh counter values.
    for (int i = 0; i < 20 && counters.size() < 3; ++i) {
        auto batch = run(source.poll());
        ASSERT_TRUE(batch) << "gave up after the restart";
        auto counter = value_of(*batch, "counter");
        if (counter && batch->timestamp >= restarted) counters.push_back(*counter);
        run(runtime::sleep_for(200ms));
    }
    ASSERT_EQ(counters.size(), 3u);
    // The counter rising across the three values shows the resumed subscription keeps delivering.
    EXPECT_LT(counters.front(), counters.back());
    run(source.stop());
}

}  // namespace
