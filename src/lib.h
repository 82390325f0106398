#pragma once
// What lives for the whole process: the data directory, the stores, the maps of running
// tasks and the run time. The program and korvanqx-drive prepare it the same way.

#include <filesystem>
#include <functional>
#include <memory>

#include "measures.h"
#include "projects.h"
#include "recording_keeper.h"
#include "result.h"
#include "runtime/runtime.h"
#include "settings.h"
#include "state.h"
#include "trace_data.h"

struct AppState {
    AppState(std::filesystem::path data_dir, MeasureStore measures, SettingsStore settings);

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

// Resolves the data directory by the XDG rules and prepares it: creates it, seeds
// "measures.json", creates "trace-data" and builds the stores. The first failure is returned.
[[nodiscard]] Result<std::unique_ptr<AppState>> prepare_app_state();
