#pragma once
// The maps of running tasks: one cancellation token per trace (streams) or per preview
// session. The lock is held for one map operation and its cancellation, never across a wait.

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/cancellation.h"
#include "uuid.h"

class TaskTokens {
public:
    // Stores the token under the id; returns the token it displaced, if any.
    [[nodiscard]] std::optional<runtime::CancellationToken> insert(const Uuid& id, runtime::CancellationToken token);
    // Removes the id's entry without cancelling it, but only while it still holds this token:
    // a task that ends must not take away the entry of a newer task under the same id.
    void remove(const Uuid& id, const runtime::CancellationToken& token);
    // Removes the id's entry, if any, and cancels its token.
    void cancel(const Uuid& id);
    // Removes and cancels the entries of all the ids under one lock.
    void cancel_all(const std::vector<Uuid>& ids);

private:
    // Called with the lock held.
    void cancel_locked(const Uuid& id);

    std::mutex mutex_;
    std::map<Uuid, runtime::CancellationToken> tokens_;
};

// Trace id -> token of the trace's stream task.
class StreamState : public TaskTokens {};
// Preview session id -> token of the telegram preview task.
class PreviewState : public TaskTokens {};
