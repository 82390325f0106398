#pragma once
// What lives for the whole process: the data directory, the stores, the maps of running
// tasks and the run time. The program and korvanqx-drive prepare it the same way. The maps
// hold one cancellation token per trace (streams) or per preview session; their lock is held
// for one map operation and its cancellation, never across a wait.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.h"
#include "base/uuid.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "stores/measures.h"
#include "stores/projects.h"
#include "stores/recording_keeper.h"
#include "stores/settings.h"
#include "stores/trace_data.h"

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

struct AppState {
    AppState(const std::filesystem::path& data_dir, MeasureStore measures, SettingsStore settings);

    std::filesystem::path data_dir;
    ProjectStore projects;
    MeasureStore measures;
    TraceDataStore trace_data;
    // Saves and loads of recordings in the binary form, and the JSON ones in order with them.
    RecordingKeeper recordings;
    SettingsStore settings;
    StreamState streams;
    PreviewState previews;
    // Set by the host (window shell or driver): leave the event loop with status 0.
    std::function<void()> request_exit;
    // Declared last so its workers stop before anything a task might still touch goes away.
    // Two workers: tasks only wait on timers, sockets and the pool for blocking work, and
    // every further idle worker is woken in vain at the steps of each stream, costing CPU.
    runtime::Runtime runtime{2};
};

// Resolves the data directory by the XDG rules and prepares it: creates it, removes the
// temporary files of saves that were killed, seeds "measures.json", creates "trace-data"
// and builds the stores. The first failure is returned.
[[nodiscard]] Result<std::unique_ptr<AppState>> prepare_app_state();
