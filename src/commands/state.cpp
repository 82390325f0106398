/*
 * Implements the token maps and the assembly of the process state. TaskTokens keeps at most one
 * cancellation token per id, and each method takes the mutex for a single find, insert or erase.
 * prepare_app_state runs the steps that can fail one after another, returning the first error, and
 * builds AppState only once every store has opened.
 */
#include "commands/state.h"

#include <cstdlib>
#include <utility>

#include "base/app_dirs.h"
#include "base/file_io.h"
#include "base/logging.h"

// try_emplace adds the token only if the id is absent. If the id is present, std::exchange stores
// the new token and hands back the old one without cancelling it. For example, a second insert
// under one id returns the first token: begin_stream cancels it, while the preview discards it.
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

// The entry is erased as well as cancelled, so a later insert under the same id finds it absent
// and returns nullopt.
void TaskTokens::cancel_locked(const Uuid& id) {
    auto entry = tokens_.find(id);
    if (entry == tokens_.end()) return;
    entry->second.cancel();
    tokens_.erase(entry);
}

// trace_data is declared before recordings in AppState, so it is fully built before recordings is
// constructed from it.
AppState::AppState(const std::filesystem::path& data_dir, MeasureStore measures, SettingsStore settings)
    : data_dir(data_dir),
      projects(data_dir),
      measures(std::move(measures)),
      trace_data(data_dir / "trace-data"),
      recordings(trace_data),
      settings(std::move(settings)),
      // A host that installs no exit of its own still ends the process as asked; both hosts
      // install theirs, so exit's unsafety beside running threads never comes into play.
      request_exit([] { std::exit(0); }) {}  // NOLINT(concurrency-mt-unsafe)

namespace {

// Before anything is saved: a save killed at the wrong moment left its temporary file.
void remove_files_of_interrupted_saves(const std::filesystem::path& data_dir) {
    // The count is logged only when at least one file went.
    if (const std::size_t removed = file_io::remove_stale_temporary_files(data_dir); removed > 0)
        logging::target("korvanqx_lib::file_io")->info("removed {} temporary files of interrupted saves", removed);
}

}  // namespace

Result<std::unique_ptr<AppState>> prepare_app_state() {
    Result<std::filesystem::path> data_dir = app_dirs::data_dir();
    if (!data_dir) return std::move(data_dir).error();
    if (auto created = file_io::create_directories(*data_dir); !created) return std::move(created).error();
    // This runs after the directory exists and before any store opens, so no store reads a
    // leftover temporary file.
    remove_files_of_interrupted_saves(*data_dir);
    Result<MeasureStore> measures = MeasureStore::open(*data_dir);
    if (!measures) return std::move(measures).error();
    // If this fails, the error returns before settings are opened and no AppState is built.
    if (auto created = file_io::create_directories(*data_dir / "trace-data"); !created)
        return std::move(created).error();
    Result<SettingsStore> settings = SettingsStore::open(*data_dir);
    if (!settings) return std::move(settings).error();
    return std::make_unique<AppState>(*data_dir, std::move(*measures), std::move(*settings));
}
