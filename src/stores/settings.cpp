#include "stores/settings.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/file_io.h"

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

}  // namespace

Result<SettingsStore> SettingsStore::open(const std::filesystem::path& data_directory) {
    if (auto created = file_io::create_directories(data_directory); !created) return std::move(created).error();
    return SettingsStore(data_directory / "settings.json");
}

Result<AppSettings> SettingsStore::load() const {
    Result<std::string> bytes = file_io::read_all(file_);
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

Result<AppSettings> SettingsStore::save(AppSettings settings) const {
    if (auto written = file_io::write_atomically(file_, json::to_pretty(settings)); !written)
        return std::move(written).error();
    return settings;
}
