// The stream task against a scripted source: the order of messages, the calls made on the
// source, and how stops and undeliverable messages end the task.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "comm/streaming.h"
#include "runtime/runtime.h"
#include "runtime/timers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A source whose behaviour each test sets; it notes when and how it was called.
class ScriptedSource final : public CommunicationSource {
public:
    // When this is set, start fails with the stored error; otherwise it succeeds.
    std::optional<AppError> start_failure;
    // Polls numbered above this return no batch, so 0 makes the very first poll give up.
    std::size_t batches_before_giving_up = SIZE_MAX;
    // Poll number (from 1) -> how long that poll takes.
    std::map<std::size_t, Clock::duration> slow_polls;
    // From this poll on (from 1) a poll never finishes by itself.
    std::size_t endless_poll_from = SIZE_MAX;

    // The counters are atomic because the source runs on the runtime's threads while the test
    // thread reads them.
    std::atomic<int> stops{0};
    std::atomic<std::size_t> polls{0};

    // It returns a copy taken under the lock, so the test can read it while polls continue.
    std::vector<Clock::time_point> poll_starts() {
        std::lock_guard lock(mutex_);
        return poll_starts_;
    }
    std::vector<Clock::time_point> poll_ends() {
        std::lock_guard lock(mutex_);
        return poll_ends_;
    }

    asio::awaitable<std::vector<VariableMeta>> variables() const override {
        co_return std::vector<VariableMeta>{{"a", "A", std::nullopt, "#fff"}};
    }
    asio::awaitable<Result<void>> start() override {
        if (start_failure) co_return *start_failure;
        co_return success();
    }
    asio::awaitable<void> stop() override {
        ++stops;
        co_return;
    }
    asio::awaitable<std::optional<DataBatch>> poll() override {
        // Poll numbers start at 1 because the increment happens before the value is read.
        const std::size_t number = ++polls;
        note(poll_starts_, Clock::now());
        // An endless poll sleeps for an hour, so within any test's limits only cancellation by the
        // task can end it.
        if (number >= endless_poll_from) co_await runtime::sleep_for(1h);
        if (auto slow = slow_polls.find(number); slow != slow_polls.end()) co_await runtime::sleep_for(slow->second);
        // The end time is noted before the give-up check, so polls that return nothing are timed
        // too.
        note(poll_ends_, Clock::now());
        if (number > batches_before_giving_up) co_return std::nullopt;
        // Timestamp and value both equal the poll number, so the first batch has timestamp 1 and
        // value 1.0.
        co_return DataBatch{static_cast<std::int64_t>(number), {{"a", static_cast<double>(number)}}};
    }

private:
    void note(std::vector<Clock::time_point>& into, Clock::time_point at) {
        std::lock_guard lock(mutex_);
        into.push_back(at);
    }

    std::mutex mutex_;
    std::vector<Clock::time_point> poll_starts_;
    std::vector<Clock::time_point> poll_ends_;
};

// Keeps what was sent; refuses every message from `refuse_from` on (counting from 0).
class RecordingChannel final : public Channel {
public:
    explicit RecordingChannel(std::size_t refuse_from = SIZE_MAX) : refuse_from_(refuse_from) {}

    bool send(std::string message) override {
        std::lock_guard lock(mutex_);
        attempts_.push_back(std::move(message));
        // Message i is accepted while i + 1 ≤ refuse_from. With refuse_from 2, messages 0 and 1
        // pass and message 2 and later are refused. Refused messages are still recorded as
        // attempts.
        return attempts_.size() <= refuse_from_;
    }

    // The kind of every message attempted: "metadata", "batch", "stopped" or "error".
    std::vector<std::string> kinds() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> kinds;
        for (const std::string& message : attempts_) {
            // The first `:"` follows the "event" key, which is written first, so the text up to
            // the next quote is the message kind.
            auto start = message.find(":\"") + 2;
            kinds.push_back(message.substr(start, message.find('"', start) - start));
        }
        return kinds;
    }
    std::vector<std::string> attempts() {
        std::lock_guard lock(mutex_);
        return attempts_;
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return attempts_.size();
    }

private:
    std::size_t refuse_from_;
    std::mutex mutex_;
    std::vector<std::string> attempts_;
};

class StreamTaskTest : public ::testing::Test {
protected:
    runtime::TaskHandle start(std::shared_ptr<RecordingChannel> channel, std::chrono::milliseconds period = 20ms) {
        return runtime.spawn(stream_source(source, StreamSetup{std::move(channel), period, token}));
    }

    // The condition is checked every 2 ms, and false is returned once the limit passes, so an
    // ASSERT fails instead of hanging.
    static bool wait_until(const std::function<bool()>& condition, Clock::duration limit = 20s) {
        const auto deadline = Clock::now() + limit;
        while (!condition()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    ScriptedSource source;
    // All tests share this token, and calling cancel() on it is how a test stops the stream.
    runtime::CancellationToken token;
    // Last, so a task still running when a test fails ends before the source goes away.
    runtime::Runtime runtime{2};
};

TEST_F(StreamTaskTest, ASourceThatGivesUpAtOnceIsStoppedOnce) {
    // The first poll returns nothing, which ends the stream with "stopped" and exactly one stop
    // call.
    source.batches_before_giving_up = 0;
    auto channel = std::make_shared<RecordingChannel>();
    auto task = start(channel);
    ASSERT_TRUE(wait_until([&] { return task.is_finished(); }));
    EXPECT_EQ(channel->kinds(), (std::vector<std::string>{"metadata", "stopped"}));
    EXPECT_EQ(source.stops, 1);
    // Metadata goes out before start and lists the single scripted variable with a null measure.
    EXPECT_EQ(channel->attempts()[0],
              "{\"event\":\"metadata\",\"variables\":[{\"id\":\"a\",\"name\":\"A\","
              "\"measureId\":null,\"color\":\"#fff\"}]}");
    EXPECT_EQ(channel->attempts()[1], "{\"event\":\"stopped\"}");
}

TEST_F(StreamTaskTest, ASourceThatRefusesToStartGetsAnErrorAndNoStop) {
    // Metadata is still sent first, because it precedes start. The error message then carries the
    // error's display text, with its "IO error: " prefix.
    source.start_failure = AppError::io("Connection refused (os error 111)");
    auto channel = std::make_shared<RecordingChannel>();
    auto task = start(channel);
    ASSERT_TRUE(wait_until([&] { return task.is_finished(); }));
    EXPECT_EQ(channel->kinds(), (std::vector<std::string>{"metadata", "error"}));
    EXPECT_EQ(channel->attempts()[1],
              "{\"event\":\"error\",\"message\":\"IO error: Connection refused (os error 111)\"}");
    // A source that never started is neither stopped nor polled.
    EXPECT_EQ(source.stops, 0);
    EXPECT_EQ(source.polls, 0u);
}

TEST_F(StreamTaskTest, AStopEndsTheStreamWithStoppedAndNothingAfter) {
    auto channel = std::make_shared<RecordingChannel>();
    auto task = start(channel);
    // Three messages mean metadata plus at least two batches before the stop.
    ASSERT_TRUE(wait_until([&] { return channel->count() >= 3; }));
    token.cancel();
    ASSERT_TRUE(wait_until([&] { return task.is_finished(); }));
    std::vector<std::string> kinds = channel->kinds();
    EXPECT_EQ(kinds.front(), "metadata");
    EXPECT_EQ(kinds.back(), "stopped");
    // Everything between the first and the last message must be a batch.
    for (std::size_t i = 1; i + 1 < kinds.size(); ++i) EXPECT_EQ(kinds[i], "batch");
    EXPECT_EQ(channel->attempts()[1],
              "{\"event\":\"batch\",\"timestamp\":1,\"samples\":[{\"variableId\":\"a\","
              "\"value\":1.0}]}");
    EXPECT_EQ(source.stops, 1);
}

TEST_F(StreamTaskTest, AStopEndsAPollThatWaitsForData) {
    // The second poll never ends by itself, so the stop has to interrupt a poll in progress,
    // within 10 seconds.
    source.endless_poll_from = 2;
    auto channel = std::make_shared<RecordingChannel>();
    auto task = start(channel);
    ASSERT_TRUE(wait_until([&] { return source.polls >= 2; }));
    token.cancel();
    ASSERT_TRUE(wait_until([&] { return task.is_finished(); }, 10s));
    // Only the first poll's batch gets through before the stop.
    EXPECT_EQ(channel->kinds(), (std::vector<std::string>{"metadata", "batch", "stopped"}));
    EXPECT_EQ(source.stops, 1);
}

TEST_F(StreamTaskTest, AnUndeliverableBatchStopsTheSourceAndPollsNoMore) {
    // The second batch is refused. The task then stops the source and still attempts a "stopped"
    // message, which is also refused, and it does not poll a third time.
    auto channel = std::make_shared<RecordingChannel>(2);  // metadata and one batch get through
    auto task = start(channel);
    ASSERT_TRUE(wait_until([&] { return task.is_finished(); }));
    EXPECT_EQ(channel->kinds(), (std::vector<std::string>{"metadata", "batch", "batch", "stopped"}));
    EXPECT_EQ(source.polls, 2u);
    EXPECT_EQ(source.stops, 1);
}

TEST_F(StreamTaskTest, UndeliverableMetadataEndsTheTaskWithoutStartingTheSource) {
    // With refuse_from 0 even the metadata is refused, so the task ends before it calls start.
    auto channel = std::make_shared<RecordingChannel>(0);
    auto task = start(channel);
    ASSERT_TRUE(wait_until([&] { return task.is_finished(); }));
    EXPECT_EQ(channel->kinds(), (std::vector<std::string>{"metadata"}));
    EXPECT_EQ(source.polls, 0u);
    EXPECT_EQ(source.stops, 0);
}

TEST_F(StreamTaskTest, APollLongerThanThePeriodIsFollowedAtOnceAndThenAFullPeriodLater) {
    // With a 200 ms period, poll 2 takes 450 ms and so overruns by more than two periods.
    source.slow_polls[2] = 450ms;
    auto channel = std::make_shared<RecordingChannel>();
    auto task = start(channel, 200ms);
    ASSERT_TRUE(wait_until([&] { return source.polls >= 4; }));
    token.cancel();
    ASSERT_TRUE(wait_until([&] { return task.is_finished(); }));
    auto starts = source.poll_starts();
    auto ends = source.poll_ends();
    // starts and ends are indexed from 0, so starts[2] is the start of poll 3 and ends[1] is the
    // end of poll 2.
    EXPECT_LT(starts[2] - ends[1], 100ms);    // the overdue tick comes at once
    // The bound is 190 ms rather than 200 ms to leave slack for timer jitter.
    EXPECT_GE(starts[3] - starts[2], 190ms);  // and then no burst of catch-up ticks
}

// The period is the selected kind's rate clamped to 20 to 60000 ms. So 0 and 19 become 20, 60001
// and UINT64_MAX become 60000, and OpcUa's 5 becomes 20.
TEST(StreamPeriodTest, IsTheSelectedKindsRateWithin20To60000Ms) {
    struct {
        SourceKind kind;
        std::uint64_t rate_ms;
        std::chrono::milliseconds period;
    } const cases[] = {
        {SourceKind::Sim, 0, 20ms},        {SourceKind::Sim, 19, 20ms},       {SourceKind::Sim, 20, 20ms},
        {SourceKind::Sim, 60000, 60000ms}, {SourceKind::Sim, 60001, 60000ms}, {SourceKind::Sim, UINT64_MAX, 60000ms},
        {SourceKind::Tcp, 250, 250ms},     {SourceKind::S7, 300, 300ms},      {SourceKind::OpcUa, 5, 20ms},
    };
    for (const auto& c : cases) {
        SourceConfig source;
        source.kind = c.kind;
        // Every other kind holds a different rate, which must play no part.
        source.sim.rate_ms = source.tcp.rate_ms = source.s7.rate_ms = source.opcua.rate_ms = 777;
        switch (c.kind) {
        case SourceKind::Sim: source.sim.rate_ms = c.rate_ms; break;
        case SourceKind::Tcp: source.tcp.rate_ms = c.rate_ms; break;
        case SourceKind::S7: source.s7.rate_ms = c.rate_ms; break;
        case SourceKind::OpcUa: source.opcua.rate_ms = c.rate_ms; break;
        }
        EXPECT_EQ(stream_period(source), c.period) << c.rate_ms;
    }
}

}  // namespace
