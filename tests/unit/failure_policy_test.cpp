// The failure policy of the network sources, driven by a scripted source that plays the
// outcomes of its connects and reads.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "comm/failure_policy.h"
#include "comm/source.h"
#include "log_capture.h"
#include "runtime/runtime.h"

namespace {

// What a cycle of the scripted device does.
enum class Step { ConnectOk, ConnectFails, ReadOk, ReadFails };

// A source that follows the policy the way the network sources do: a poll without a
// connection connects and reads nothing; a failed read drops the connection.
class ScriptedSource final : public CommunicationSource {
public:
    // Each poll takes one step from the front of the script, so each test must script at least as
    // many steps as it polls; every test here scripts exactly as many.
    explicit ScriptedSource(std::deque<Step> script) : script_(std::move(script)) {}

    asio::awaitable<std::vector<VariableMeta>> variables() const override { co_return std::vector<VariableMeta>{}; }
    asio::awaitable<Result<void>> start() override { co_return success(); }
    asio::awaitable<void> stop() override { co_return; }

    asio::awaitable<std::optional<DataBatch>> poll() override {
        const Step step = script_.front();
        script_.pop_front();
        switch (step) {
        // A successful connect resets the count and returns the fallback instead of reading, so a
        // reconnect cycle gives the last good batch, or an empty batch stamped now before any good
        // read.
        case Step::ConnectOk: policy_.reset(); co_return policy_.fallback();
        // The warnings expected below show this number as "Connection refused (os error 111)".
        case Step::ConnectFails: co_return policy_.failed_cycle(AppError::from_errno(111));
        // Stamped a minute ago, so a fallback that re-stamped it would show.
        case Step::ReadOk: co_return policy_.good_batch(DataBatch{now_ms() - 60000, {{"speed", ++reads_ * 1.5}}});
        case Step::ReadFails: co_return policy_.failed_cycle(AppError::other("device went quiet"));
        }
        // Reached only by a step outside the four enumerators; it keeps every path of the
        // coroutine returning a value.
        co_return std::nullopt;
    }

    comm::FailurePolicy policy_ = comm::FailurePolicy::for_tcp("127.0.0.1", 9000);

private:
    std::deque<Step> script_;
    // The count of good reads, so batch n carries speed n * 1.5 (1.5, then 3.0), and two good
    // batches never compare equal.
    int reads_ = 0;
};

std::deque<Step> repeat(Step step, int times) { return std::deque<Step>(times, step); }

// The left script is taken by value and extended, so a chain such as x + y + z builds the script
// from left to right.
std::deque<Step> operator+(std::deque<Step> a, const std::deque<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Nine refused connects before any good read each give an empty batch stamped no earlier than the
// poll began. The tenth gives nothing, which means giving up, and each of the ten failures logs
// one warning.
TEST(FailurePolicy, TenthFailureBeforeAnyGoodReadGivesUp) {
    runtime::Runtime rt(1);
    LogCapture log("korvanqx_lib::comm::tcp");
    ScriptedSource source(repeat(Step::ConnectFails, 10));
    for (int poll = 1; poll <= 9; ++poll) {
        const std::int64_t before = now_ms();
        auto batch = rt.block_on(source.poll());
        ASSERT_TRUE(batch.has_value()) << "poll " << poll;
        EXPECT_TRUE(batch->samples.empty());
        EXPECT_GE(batch->timestamp, before);
    }
    EXPECT_FALSE(rt.block_on(source.poll()).has_value());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 10u);
    for (const auto& line : lines)
        EXPECT_EQ(line, "warning tcp source 127.0.0.1:9000: IO error: Connection refused (os error 111)");
}

// After one good read, nine failures repeat that batch exactly, including its timestamp from a
// minute ago. The tenth failure gives up.
TEST(FailurePolicy, FailuresRepeatTheLastGoodBatchWithItsTimestamp) {
    runtime::Runtime rt(1);
    LogCapture log("korvanqx_lib::comm::tcp");
    ScriptedSource source(std::deque<Step>{Step::ReadOk} + repeat(Step::ReadFails, 10));
    const auto good = rt.block_on(source.poll());
    ASSERT_TRUE(good.has_value());
    for (int poll = 1; poll <= 9; ++poll) EXPECT_EQ(rt.block_on(source.poll()), good) << "poll " << poll;
    EXPECT_FALSE(rt.block_on(source.poll()).has_value());
    // An Other error is logged as its bare message, with no kind prefix.
    EXPECT_EQ(log.lines().back(), "warning tcp source 127.0.0.1:9000: device went quiet");
}

TEST(FailurePolicy, SuccessfulReconnectResetsTheCountAndReadsNothing) {
    runtime::Runtime rt(1);
    LogCapture log("korvanqx_lib::comm::tcp");
    // A device that fails every other cycle: the reconnect in between resets the count.
    std::deque<Step> script = {Step::ReadOk};
    // The script has 31 steps: one good read, then 15 pairs of a failure and a reconnect. The
    // count never gets past 1, ends at 0, and each failure logs one line, so there are 15 lines.
    for (int i = 0; i < 15; ++i) script = script + std::deque<Step>{Step::ReadFails, Step::ConnectOk};
    ScriptedSource source(script);
    const auto good = rt.block_on(source.poll());
    for (int poll = 0; poll < 30; ++poll) {
        auto batch = rt.block_on(source.poll());
        ASSERT_TRUE(batch.has_value()) << "poll " << poll;
        EXPECT_EQ(batch, good);
    }
    EXPECT_EQ(source.policy_.fail_count(), 0u);
    EXPECT_EQ(log.lines().size(), 15u);
}

// Nine failures, one reconnect, then nine more failures: every poll still gets a batch, because
// the reconnect resets the count before the tenth failure overall.
TEST(FailurePolicy, ReconnectBeforeAnyGoodReadGivesAnEmptyBatchStampedNow) {
    runtime::Runtime rt(1);
    ScriptedSource source(repeat(Step::ConnectFails, 9) + std::deque<Step>{Step::ConnectOk} +
                          repeat(Step::ConnectFails, 9));
    for (int poll = 0; poll < 9; ++poll) ASSERT_TRUE(rt.block_on(source.poll()).has_value());
    const std::int64_t before = now_ms();
    const auto reconnected = rt.block_on(source.poll());
    ASSERT_TRUE(reconnected.has_value());
    EXPECT_TRUE(reconnected->samples.empty());
    EXPECT_GE(reconnected->timestamp, before);
    for (int poll = 0; poll < 9; ++poll) EXPECT_TRUE(rt.block_on(source.poll()).has_value()) << "poll " << poll;
}

// remember() only stores the fallback and leaves the count at 1. good_batch() both stores the
// batch and resets the count to 0.
TEST(FailurePolicy, RememberedBatchDoesNotResetTheCount) {
    auto policy = comm::FailurePolicy::for_opcua("opc.tcp://plc:4840");
    (void)policy.failed_cycle(AppError::other("lost"));
    const DataBatch batch{42, {{"level", 3.0}}};
    EXPECT_EQ(policy.remember(batch), batch);
    EXPECT_EQ(policy.fail_count(), 1u);
    EXPECT_EQ(policy.fallback(), batch);
    EXPECT_EQ(policy.good_batch(batch), batch);
    EXPECT_EQ(policy.fail_count(), 0u);
}

// Each kind of source logs under its own target and names itself its own way. The OPC UA endpoint
// is printed as given, surrounding spaces included.
TEST(FailurePolicy, WarningNamesEachKindOfSource) {
    struct Case {
        const char* target;
        comm::FailurePolicy policy;
        AppError error;
        const char* line;
    };
    Case cases[] = {
        {"korvanqx_lib::comm::tcp", comm::FailurePolicy::for_tcp("plant-gw", 9001),
         AppError::other("unresolvable host 'plant-gw'"),
         "warning tcp source plant-gw:9001: unresolvable host 'plant-gw'"},
        {"korvanqx_lib::comm::s7", comm::FailurePolicy::for_s7("10.0.0.5", 0, 2),
         AppError::other("s7 read cycle timed out"), "warning s7 10.0.0.5 rack 0 slot 2: s7 read cycle timed out"},
        {"korvanqx_lib::comm::opcua", comm::FailurePolicy::for_opcua("  opc.tcp://10.0.0.9:4840 "),
         AppError::other("opc ua read: BadTimeout"),
         "warning opc ua   opc.tcp://10.0.0.9:4840 : opc ua read: BadTimeout"},
    };
    for (auto& c : cases) {
        // A fresh capture for each case, so each case's list holds only its own single warning.
        LogCapture log(c.target);
        (void)c.policy.failed_cycle(c.error);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
}
