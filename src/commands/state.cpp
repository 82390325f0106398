#include "state.h"

#include <utility>

std::optional<runtime::CancellationToken> TaskTokens::insert(const Uuid& id, runtime::CancellationToken token) {
    std::lock_guard lock(mutex_);
    auto [entry, inserted] = tokens_.try_emplace(id, token);
    if (inserted) return std::nullopt;
    return std::exchange(entry->second, std::move(token));
}

void TaskTokens::remove(const Uuid& id, const runtime::CancellationToken& token) {
    std::lock_guard lock(mutex_);
    auto entry = tokens_.find(id);
    if (entry != tokens_.end() && entry->second == token) tokens_.erase(entry);
}

void TaskTokens::cancel(const Uuid& id) {
    std::lock_guard lock(mutex_);
    cancel_locked(id);
}

void TaskTokens::cancel_all(const std::vector<Uuid>& ids) {
    std::lock_guard lock(mutex_);
    for (const Uuid& id : ids) cancel_locked(id);
}

void TaskTokens::cancel_locked(const Uuid& id) {
    auto entry = tokens_.find(id);
    if (entry == tokens_.end()) return;
    entry->second.cancel();
    tokens_.erase(entry);
}
