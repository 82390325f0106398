/*
 * abandoned reads the coroutine's cancellation state; coin_flip gives race its random start order
 * from a per-thread engine.
 */
#include "runtime/race.h"

#include <asio/this_coro.hpp>

namespace runtime {

asio::awaitable<bool> abandoned() {
    const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

namespace detail {

bool coin_flip() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return (engine() & 1u) != 0;
}

}  // namespace detail
}  // namespace runtime
