/*
 * Builds the process-wide AppState: it resolves the data directory, creates it and the trace-data
 * directory, opens the measure and settings stores, and stops at the first failure by returning
 * its error.
 */
#include "lib.h"

#include <cstdlib>

#include "app_dirs.h"
#include "file_io.h"

// Members are built in declaration order. recordings is given the trace_data member, which is
// declared before it and so already constructed.
AppState::AppState(std::filesystem::path data_dir, MeasureStore measures, SettingsStore settings)
    : data_dir(data_dir),
      projects(data_dir),
      measures(std::move(measures)),
      trace_data(data_dir / "trace-data"),
      recordings(trace_data),
      settings(std::move(settings)),
      // A host that installs no exit of its own still ends the process as asked.
      request_exit([] { std::exit(0); }) {}

Result<std::unique_ptr<AppState>> prepare_app_state() {
    Result<std::filesystem::path> data_dir = app_dirs::data_dir();
    if (!data_dir) return std::move(data_dir).error();
    if (auto created = file_io::create_directories(*data_dir); !created) return std::move(created).error();
    Result<MeasureStore> measures = MeasureStore::open(*data_dir);
    if (!measures) return std::move(measures).error();
    // The trace-data directory must exist before AppState constructs its TraceDataStore on it.
    if (auto created = file_io::create_directories(*data_dir / "trace-data"); !created)
        return std::move(created).error();
    Result<SettingsStore> settings = SettingsStore::open(*data_dir);
    if (!settings) return std::move(settings).error();
    return std::make_unique<AppState>(*data_dir, std::move(*measures), std::move(*settings));
}
