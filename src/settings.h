#pragma once
// The user's preferences and the store that knows where they are kept.

#include <optional>
#include <string>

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
