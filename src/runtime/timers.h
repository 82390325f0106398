#pragma once
// Timers for coroutines: a plain sleep and a periodic interval that does not burst.

#include <chrono>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>

namespace runtime {

using Clock = std::chrono::steady_clock;

// Completes after the duration; abandoning it ends the wait at once.
asio::awaitable<void> sleep_for(Clock::duration duration);

// A periodic timer. The first tick is due at once, each later one a period after the previous
// one was due. A tick served more than 5 ms late moves the schedule: the next one is due a
// period after it was served, so missed ticks never come in a burst.
class Interval {
public:
    Interval(const asio::any_io_executor& executor, Clock::duration period);

    // Waits for the next tick. Abandoning the wait leaves the schedule unchanged.
    asio::awaitable<void> tick();

private:
    asio::steady_timer timer_;
    Clock::duration period_;
    Clock::time_point next_due_;
};

}  // namespace runtime
