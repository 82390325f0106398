#pragma once
// Waiting for the first of two events.

#include <optional>
#include <random>
#include <type_traits>
#include <utility>
#include <variant>

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include "runtime/timers.h"

namespace runtime {

// What an awaitable<T> yields inside a race: T, or std::monostate for void.
template <class T>
using RaceValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

namespace detail {

bool coin_flip();

template <class A, class B>
std::variant<A, B> swap_sides(std::variant<B, A>&& swapped) {
    if (swapped.index() == 0) return std::variant<A, B>(std::in_place_index<1>, std::get<0>(std::move(swapped)));
    return std::variant<A, B>(std::in_place_index<0>, std::get<1>(std::move(swapped)));
}

}  // namespace detail

// True once the current coroutine has been abandoned (it lost a race, or its time limit
// passed). Whatever a wait returned after that means nothing: code that resumes from a wait
// checks this before it changes any state.
asio::awaitable<bool> abandoned();

// Waits for whichever of a and b finishes first and abandons the other. Which of the two is
// started first, and so examined first when both are ready, is drawn afresh at random at
// every call. The result's index tells the winner (0: a, 1: b).
template <class A, class B>
asio::awaitable<std::variant<RaceValue<A>, RaceValue<B>>> race(asio::awaitable<A> a, asio::awaitable<B> b) {
    using namespace asio::experimental::awaitable_operators;
    if (detail::coin_flip()) co_return co_await (std::move(a) || std::move(b));
    auto swapped = co_await (std::move(b) || std::move(a));
    co_return detail::swap_sides<RaceValue<A>, RaceValue<B>>(std::move(swapped));
}

// Runs task with a time limit: its value, or none when the limit passed first (the task is
// then abandoned). The task is examined first, so a finished task beats an expired limit.
// When the caller is abandoned meanwhile, the outcome is arbitrary (see abandoned()).
template <class T>
asio::awaitable<std::optional<RaceValue<T>>> with_timeout(Clock::duration limit, asio::awaitable<T> task) {
    using namespace asio::experimental::awaitable_operators;
    auto outcome = co_await (std::move(task) || sleep_for(limit));
    if (outcome.index() == 1) co_return std::nullopt;
    co_return std::get<0>(std::move(outcome));
}

}  // namespace runtime
