// The run time: blocking jobs and their failure texts, cancellation tokens, races, timers.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "runtime/blocking_pool.h"
#include "runtime/cancellation.h"
#include "runtime/race.h"
#include "runtime/runtime.h"
#include "runtime/timers.h"

namespace {

using namespace std::chrono_literals;
using runtime::CancellationToken;
using runtime::Runtime;

// Completes after one trip through the executor, like an event that is ready right away.
asio::awaitable<int> ready_after_one_post(int value) {
    // Posting to its own executor suspends the coroutine once, so its result is never available at
    // the moment it starts, only one step later.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    co_return value;
}

}  // namespace

TEST(BlockingPool, JobValueReachesTheAwaitingTask) {
    Runtime rt(2);
    auto result = rt.block_on(runtime::spawn_blocking([] { return std::string("resolved"); }));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), "resolved");
    // A job returning void still yields a Result, and it reports ok.
    auto nothing = rt.block_on(runtime::spawn_blocking([] {}));
    EXPECT_TRUE(nothing.ok());
}

TEST(BlockingPool, FailedJobIsDescribedWithItsNumber) {
    struct Case {
        std::function<int()> job;
        std::string pattern;
    };
    // The exception message appears quoted, with inner quotes escaped by backslashes; a thrown
    // value that is not a std::exception gives only the "panicked" text without a message.
    const Case cases[] = {
        {[]() -> int { throw std::runtime_error("socket \"gone\""); },
         R"(task [0-9]+ panicked with message "socket \\"gone\\"")"},
        {[]() -> int { throw 42; }, R"(task [0-9]+ panicked)"},
    };
    Runtime rt(2);
    for (const auto& c : cases) {
        auto result = rt.block_on(runtime::spawn_blocking(c.job));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), AppError::Kind::Other);
        EXPECT_TRUE(std::regex_match(result.error().text(), std::regex(c.pattern))) << result.error().text();
    }
}

TEST(BlockingPool, JobsGetDistinctNumbers) {
    Runtime rt(2);
    auto first = rt.block_on(runtime::spawn_blocking([]() -> int { throw 1; }));
    auto second = rt.block_on(runtime::spawn_blocking([]() -> int { throw 1; }));
    ASSERT_FALSE(first.ok());
    ASSERT_FALSE(second.ok());
    // Both jobs throw the same value, so their texts can differ only in the task number.
    EXPECT_NE(first.error().text(), second.error().text());
}

TEST(BlockingPool, BlockedJobsDoNotStallEachOther) {
    // A hung job (a silent device) must not keep a second job from running.
    Runtime rt(2);
    std::promise<void> release;
    auto released = release.get_future().share();
    // The first job stays blocked until `release` is set, which happens only after `quick` has
    // returned; if one blocked job could stall the other, the test would hang here.
    std::thread waiter([&] { (void)rt.block_on(runtime::spawn_blocking([released] { released.wait(); })); });
    auto quick = rt.block_on(runtime::spawn_blocking([] { return 7; }));
    EXPECT_EQ(quick.value(), 7);
    release.set_value();
    waiter.join();
}

TEST(BlockingPool, AbandonedJobRunsOnAndItsResultIsDropped) {
    Runtime rt(2);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> job_done{false};
    // The 10 ms limit gives up on the job while it is still blocked, so job_done is still false
    // right after the timeout.
    auto outcome = rt.block_on(runtime::with_timeout(10ms, runtime::spawn_blocking([released, &job_done] {
                                                         released.wait();
                                                         job_done = true;
                                                         return 1;
                                                     })));
    EXPECT_FALSE(outcome.has_value());
    EXPECT_FALSE(job_done);
    release.set_value();
    while (!job_done) std::this_thread::sleep_for(1ms);
}

TEST(BlockingPool, JobDroppedAtShutDownReportsCancelled) {
    asio::io_context waiter_context;
    // The work guard keeps run() from returning while no handlers are queued.
    auto keep = asio::make_work_guard(waiter_context);
    std::thread waiter_thread([&] { waiter_context.run(); });

    auto pool_context = std::make_unique<asio::io_context>();
    auto& pool = asio::make_service<runtime::BlockingPool>(*pool_context, 1);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<std::string> dropped_text;
    // Completions are bound to waiter_context, so they run on waiter_thread rather than on the
    // context being destroyed; the first job holds the pool while the second stays queued.
    pool.async_run([released] { released.wait(); }, asio::bind_executor(waiter_context, [](Result<void>) {}));
    pool.async_run([] { return 1; }, asio::bind_executor(waiter_context, [&](Result<int> result) {
                       dropped_text.set_value(result.ok() ? "ran" : result.error().text());
                   }));
    // Destroying the context runs on its own thread, since it may wait for the blocked first job,
    // which is released only after the cancelled text has been checked.
    std::thread shutdown([&] { pool_context.reset(); });
    auto text = dropped_text.get_future();
    EXPECT_TRUE(std::regex_match(text.get(), std::regex("task [0-9]+ was cancelled")));
    release.set_value();
    shutdown.join();
    keep.reset();
    waiter_thread.join();
}

TEST(CancellationToken, WaitEndsWhenAnyCopyIsCancelled) {
    Runtime rt(2);
    CancellationToken token;
    // The copy shares the original's state, so cancelling it ends the wait on `token`.
    const CancellationToken copy = token;
    std::thread canceller([copy] {
        std::this_thread::sleep_for(5ms);
        copy.cancel();
    });
    rt.block_on(token.wait());
    EXPECT_TRUE(token.is_cancelled());
    canceller.join();
    rt.block_on(token.wait());  // already cancelled: completes at once
}

TEST(CancellationToken, RaceEndsWithTheTokenWhileTheOtherWaitIsLong) {
    Runtime rt(2);
    CancellationToken token;
    std::thread canceller([token] {
        std::this_thread::sleep_for(5ms);
        token.cancel();
    });
    // Index 0 is token.wait(), which wins after about 5 ms against the hour-long sleep.
    auto winner = rt.block_on(runtime::race(token.wait(), runtime::sleep_for(1h)));
    EXPECT_EQ(winner.index(), 0u);
    canceller.join();
}

TEST(CancellationToken, LostWaitDetachesAndLaterCancelIsHarmless) {
    Runtime rt(2);
    CancellationToken token;
    for (int i = 0; i < 3; ++i) {
        // Each round the post finishes first and the token's wait loses, leaving three abandoned
        // waits that the cancel below must not trip over.
        auto winner = rt.block_on(runtime::race(token.wait(), ready_after_one_post(i)));
        ASSERT_EQ(winner.index(), 1u);
        EXPECT_EQ(std::get<1>(winner), i);
    }
    token.cancel();
    EXPECT_TRUE(token.is_cancelled());
}

TEST(Race, BothReadyWinnerIsDrawnAtRandom) {
    Runtime rt(2);
    CancellationToken cancelled;
    // Already cancelled, so in each round both sides are ready; over 200 rounds each side must win
    // at least once.
    cancelled.cancel();
    int token_wins = 0;
    int other_wins = 0;
    for (int i = 0; i < 200; ++i) {
        auto winner = rt.block_on(runtime::race(cancelled.wait(), ready_after_one_post(1)));
        (winner.index() == 0 ? token_wins : other_wins) += 1;
    }
    EXPECT_GT(token_wins, 0);
    EXPECT_GT(other_wins, 0);
}

TEST(Timeout, FinishedTaskBeatsTheLimit) {
    Runtime rt(2);
    auto value = rt.block_on(runtime::with_timeout(1h, ready_after_one_post(5)));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 5);
    // The 1 ms limit ends the hour-long sleep, giving an empty result.
    auto expired = rt.block_on(runtime::with_timeout(1ms, runtime::sleep_for(1h)));
    EXPECT_FALSE(expired.has_value());
}

TEST(Interval, FirstTickAtOnceAndLateTickDoesNotBurst) {
    Runtime rt(2);
    // Long enough that a loaded machine or a sanitizer build still serves the first tick in time.
    const auto period = 250ms;
    auto schedule = [period]() -> asio::awaitable<void> {
        runtime::Interval interval(co_await asio::this_coro::executor, period);
        const auto created = runtime::Clock::now();
        co_await interval.tick();
        // The first tick comes without waiting a period.
        EXPECT_LT(runtime::Clock::now() - created, period);
        // Sleeping four periods lets several ticks go by unserved.
        co_await runtime::sleep_for(4 * period);  // misses several ticks
        const auto late_call = runtime::Clock::now();
        co_await interval.tick();  // served late, at once
        co_await interval.tick();
        // The tick after the late one waits a full period instead of firing the missed ticks in a
        // burst.
        EXPECT_GE(runtime::Clock::now() - late_call, period);
    };
    rt.block_on(schedule());
}

TEST(Interval, AbandonedTickEndsTheWait) {
    Runtime rt(2);
    auto schedule = []() -> asio::awaitable<void> {
        runtime::Interval interval(co_await asio::this_coro::executor, 1h);
        co_await interval.tick();
        // With a period of an hour the second tick cannot come in 5 ms, so the timeout abandons
        // it.
        auto outcome = co_await runtime::with_timeout(5ms, interval.tick());
        EXPECT_FALSE(outcome.has_value());
    };
    rt.block_on(schedule());
}

TEST(Runtime, SpawnedTaskReportsItsEnd) {
    Runtime rt(2);
    CancellationToken go;
    // The coroutine is created at once with a copy of `go` and stays parked until go.cancel()
    // below.
    auto handle = rt.spawn([](CancellationToken go) -> asio::awaitable<void> { co_await go.wait(); }(go));
    EXPECT_FALSE(handle.is_finished());
    go.cancel();
    rt.block_on(handle.wait());
    EXPECT_TRUE(handle.is_finished());
}

TEST(Runtime, ShutDownCancelsATaskStillWaitingAndItUnwinds) {
    // Without the cancellation the task would stay parked on the token for good, the token
    // and the task's frame holding each other.
    CancellationToken never;
    std::promise<void> waiting;
    auto unwound = std::make_shared<std::atomic<bool>>(false);
    {
        Runtime rt(2);
        // `waiting` is captured by reference and `unwound` is shared, so the frame's destructor
        // writes a flag that outlives the runtime.
        rt.spawn([](CancellationToken never, std::promise<void>& waiting,
                    std::shared_ptr<std::atomic<bool>> unwound) -> asio::awaitable<void> {
            struct MarkOnUnwind {
                std::shared_ptr<std::atomic<bool>> unwound;
                ~MarkOnUnwind() { *unwound = true; }
            } const mark{std::move(unwound)};
            waiting.set_value();
            co_await never.wait();
        }(never, waiting, unwound));
        // Once the task is known to be parked, leaving the block destroys the runtime.
        waiting.get_future().wait();
    }
    EXPECT_TRUE(*unwound);
    // Shutdown cancels the task's wait, not the token itself.
    EXPECT_FALSE(never.is_cancelled());
}
