/*
 * Cancelling sets the shared flag and completes every parked waiter with true; abandoning
 * completes one waiter with false. Both take handlers out under the mutex and complete them after
 * unlocking.
 */
#include "runtime/cancellation.h"

namespace runtime {

void CancellationToken::cancel() const {
    std::map<std::uint64_t, detail::ParkedHandler<bool>> woken;
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        woken.swap(state_->waiters);
    }
    for (auto& [id, waiter] : woken) std::move(waiter).complete(true);
}

bool CancellationToken::is_cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

asio::awaitable<void> CancellationToken::wait_on(CancellationToken token) {
    co_await token.async_wait(asio::use_awaitable);
}

void CancellationToken::abandon(State& state, std::uint64_t id) {
    std::unique_lock lock(state.mutex);
    auto found = state.waiters.find(id);
    // A waiter already woken by cancel is gone from the map, so abandoning it afterwards does
    // nothing.
    if (found == state.waiters.end()) return;
    auto waiter = std::move(found->second);
    state.waiters.erase(found);
    lock.unlock();
    std::move(waiter).complete(false);
}

}  // namespace runtime
