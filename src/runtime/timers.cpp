/*
 * Implements the coroutine sleep and the Interval schedule on asio steady timers; each wait
 * reports its error as a tuple instead of throwing, so a cancelled wait returns quietly.
 */
#include "runtime/timers.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace runtime {
namespace {

constexpr auto late_tick_tolerance = std::chrono::milliseconds(5);
constexpr auto as_result = asio::experimental::as_tuple(asio::use_awaitable);

}  // namespace

asio::awaitable<void> sleep_for(Clock::duration duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(as_result);
}

Interval::Interval(const asio::any_io_executor& executor, Clock::duration period)
    : timer_(executor), period_(period), next_due_(Clock::now()) {}

asio::awaitable<void> Interval::tick() {
    timer_.expires_at(next_due_);
    auto [error] = co_await timer_.async_wait(as_result);
    if (error) co_return;
    const auto served = Clock::now();
    // With a 100 ms period, a tick due at 1000 ms and served at 1020 ms is 20 ms late, so the next
    // is due at 1120 rather than 1100.
    next_due_ = served - next_due_ > late_tick_tolerance ? served + period_ : next_due_ + period_;
}

}  // namespace runtime
