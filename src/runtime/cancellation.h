#pragma once
// A shared cancellation flag that tasks can wait on. Copies share one state: cancelling any
// copy cancels them all. Cancellation is cooperative: a task sees it only where it waits.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/use_awaitable.hpp>

#include "runtime/completion.h"

namespace runtime {

class CancellationToken {
public:
    CancellationToken() : state_(std::make_shared<State>()) {}

    // Idempotent; wakes every current waiter.
    void cancel() const;
    [[nodiscard]] bool is_cancelled() const;
    // Copies of one token are equal; separately made tokens are not.
    bool operator==(const CancellationToken&) const = default;

    // Completes once the token is cancelled (at once when it already is). Abandoning the
    // wait, e.g. because it lost a race, detaches it from the token.
    asio::awaitable<void> wait() const { return wait_on(*this); }

    template <class CompletionToken>
    auto async_wait(CompletionToken&& token) const {
        return asio::async_initiate<CompletionToken, void(bool)>(
            [state = state_](auto handler) { park(state, std::move(handler)); }, token);
    }

private:
    struct State {
        std::mutex mutex;
        bool cancelled = false;
        std::uint64_t next_waiter = 0;
        std::map<std::uint64_t, detail::ParkedHandler<bool>> waiters;
    };

    // The handler receives true when the token was cancelled, false when the wait was abandoned.
    template <class Handler>
    static void park(const std::shared_ptr<State>& state, Handler handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        std::unique_lock lock(state->mutex);
        if (state->cancelled) {
            lock.unlock();
            detail::ParkedHandler<bool>(std::move(handler)).complete(true);
            return;
        }
        const std::uint64_t id = state->next_waiter++;
        if (slot.is_connected()) {
            slot.assign([weak = std::weak_ptr<State>(state), id](asio::cancellation_type) {
                if (auto alive = weak.lock()) abandon(*alive, id);
            });
        }
        state->waiters.emplace(id, detail::ParkedHandler<bool>(std::move(handler)));
    }

    static void abandon(State& state, std::uint64_t id);
    // A parameter, not `this`: the frame must own its copy because the body starts later.
    static asio::awaitable<void> wait_on(CancellationToken token);

    std::shared_ptr<State> state_;
};

}  // namespace runtime
