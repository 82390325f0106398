// Settings, application info and exit.

#include <array>
#include <utility>

#include "app_dirs.h"
#include "build_info.h"
#include "commands/bodies.h"
#include "commands/reply.h"
#include "file_io.h"
#include "lib.h"

namespace commands {
namespace {

// Older snake_case keys still found in settings files, and the keys they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> older_settings_keys{{
    {"auto_fold_projects", "autoFoldProjects"},
    {"retain_opc_ua_location", "retainOpcUaLocation"},
    {"custom_accent", "customAccent"},
    {"sidebar_visible", "sidebarVisible"},
    {"last_project_id", "lastProjectId"},
    {"last_trace_id", "lastTraceId"},
}};

// Copies each older key's value under its current name, unless the current name is there.
void adopt_older_keys(json::Value& settings) {
    if (settings.kind() != json::Value::Kind::Object || settings.as_object().empty()) return;
    for (const auto& [older, current] : older_settings_keys) {
        if (settings.find(current) != nullptr) continue;
        if (const json::Value* value = settings.find(older)) settings.set(current, *value);
    }
}

Result<AppSettings> read_settings(const SettingsStore& store) {
    Result<std::string> bytes = file_io::read_all(store.file());
    if (!bytes) {
        if (file_io::is_not_found(bytes.error())) return AppSettings{};
        return std::move(bytes).error();
    }
    Result<json::Value> parsed = json::parse(*bytes);
    json::Value value = parsed ? std::move(*parsed) : json::Value();
    adopt_older_keys(value);
    // Anything that does not read as settings gives the defaults, silently.
    Result<AppSettings> settings = json::from_value<AppSettings>(value);
    return settings ? std::move(*settings) : AppSettings{};
}

Result<AppSettings> write_settings(const SettingsStore& store, AppSettings settings) {
    if (auto written = file_io::write_atomically(store.file(), json::to_pretty(settings)); !written)
        return std::move(written).error();
    return settings;
}

std::string app_info_json() {
    json::Object info{
        {"name", json::Value(build_info::product_name)},
        {"version", json::Value(build_info::version)},
        {"identifier", json::Value(app_dirs::identifier)},
        {"commit", json::Value(build_info::commit)},
    };
    return json::to_compact_text(json::Value(std::move(info)));
}

}  // namespace

CommandReply get_settings(AppState& app, Arguments&) { return reply_with(read_settings(app.settings)); }

CommandReply save_settings(AppState& app, Arguments& args) {
    auto settings = args.required<AppSettings>("settings");
    if (!args) return args.rejection();
    return reply_with(write_settings(app.settings, std::move(*settings)));
}

CommandReply get_app_info(AppState&, Arguments&) { return {true, app_info_json()}; }

CommandReply exit_app(AppState& app, Arguments&) {
    // A recording save still queued is part of what the page asked for before leaving.
    app.recordings.wait_idle();
    // The host leaves its loop after this call returns, so the reply usually still goes out.
    app.request_exit();
    return {true, "null"};
}

}  // namespace commands
