#pragma once
// The user's preferences and the store that knows where they are kept.

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "json/json.h"

// Default-constructed, every preference has its default.
struct AppSettings {
    bool auto_fold_projects = true;
    bool retain_opc_ua_location = true;
    std::string accent = "sky";  // "sky", "emerald", "violet", "rose", "amber" or "custom"; not checked
    std::string custom_accent = "#3b82f6";
    bool sidebar_visible = true;
    std::optional<std::string> last_project_id;
    std::optional<std::string> last_trace_id;
    std::optional<std::string> last_config_trace_id;
    bool operator==(const AppSettings&) const = default;
};

// Every key may be missing and then takes its default; the remembered ids are written as null.
constexpr auto json_schema(json::Tag<AppSettings>) {
    return json::record<AppSettings>(
        "AppSettings", json::defaulted("autoFoldProjects", &AppSettings::auto_fold_projects),
        json::defaulted("retainOpcUaLocation", &AppSettings::retain_opc_ua_location),
        json::defaulted("accent", &AppSettings::accent), json::defaulted("customAccent", &AppSettings::custom_accent),
        json::defaulted("sidebarVisible", &AppSettings::sidebar_visible),
        json::nullable("lastProjectId", &AppSettings::last_project_id).defaulted(),
        json::nullable("lastTraceId", &AppSettings::last_trace_id).defaulted(),
        json::nullable("lastConfigTraceId", &AppSettings::last_config_trace_id).defaulted());
}

// Owns "settings.json": reads it (older snake_case keys included) and writes it.
class SettingsStore {
public:
    // Creates the data directory when needed; neither reads nor creates the file.
    [[nodiscard]] static Result<SettingsStore> open(const std::filesystem::path& data_directory);

    const std::filesystem::path& file() const { return file_; }

    // A missing file, or content that does not read as settings, gives the defaults; only a
    // file that cannot be read fails.
    [[nodiscard]] Result<AppSettings> load() const;
    // Writes the settings whole, crash-safe, and returns them as written.
    [[nodiscard]] Result<AppSettings> save(AppSettings settings) const;

private:
    explicit SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

    std::filesystem::path file_;
};
