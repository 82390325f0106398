/*
 * Holds the fixed set of "<group>|<operation>" names that the page may call and answers whether a
 * given name is among them. The set is one function-local vector of string views built on the
 * first call to permitted_operations. is_permitted searches that same vector, so adding or
 * removing a name here is enough to grant or withdraw it. No name is matched by pattern or group;
 * each entry grants exactly one operation.
 */
#include "shell/permissions.h"

#include <algorithm>

namespace shell {

const std::vector<std::string_view>& permitted_operations() {
    // Initialised once, on first use; C++ makes that initialisation happen only once even if
    // threads race on it. The views point at string literals, so they stay valid for the whole
    // run.
    static const std::vector<std::string_view> operations = {
        "app|bundle_type",
        "app|identifier",
        "app|name",
        "app|register_listener",
        "app|remove_listener",
        "app|supports_multiple_windows",
        "app|version",
        "app|shell_version",

        "event|emit",
        "event|emit_to",
        "event|listen",
        "event|unlisten",

        "image|from_bytes",
        "image|from_path",
        "image|new",
        "image|rgba",
        "image|size",

        "menu|append",
        "menu|create_default",
        "menu|get",
        "menu|insert",
        "menu|is_checked",
        "menu|is_enabled",
        "menu|items",
        "menu|new",
        "menu|popup",
        "menu|prepend",
        "menu|remove",
        "menu|remove_at",
        "menu|set_accelerator",
        "menu|set_as_app_menu",
        "menu|set_as_help_menu_for_nsapp",
        "menu|set_as_window_menu",
        "menu|set_as_windows_menu_for_nsapp",
        "menu|set_checked",
        "menu|set_enabled",
        "menu|set_icon",
        "menu|set_text",
        "menu|text",

        "path|basename",
        "path|dirname",
        "path|extname",
        "path|is_absolute",
        "path|join",
        "path|normalize",
        "path|resolve",
        "path|resolve_directory",

        "resources|close",

        "tray|get_by_id",
        "tray|new",
        "tray|remove_by_id",
        "tray|set_icon",
        "tray|set_icon_as_template",
        "tray|set_icon_with_as_template",
        "tray|set_menu",
        "tray|set_show_menu_on_left_click",
        "tray|set_temp_dir_path",
        "tray|set_title",
        "tray|set_tooltip",
        "tray|set_visible",

        "webview|get_all_webviews",
        "webview|internal_toggle_devtools",
        "webview|webview_position",
        "webview|webview_size",

        "window|activity_name",
        "window|available_monitors",
        "window|close",
        "window|current_monitor",
        "window|cursor_position",
        "window|get_all_windows",
        "window|inner_position",
        "window|inner_size",
        "window|internal_toggle_maximize",
        "window|is_always_on_top",
        "window|is_closable",
        "window|is_decorated",
        "window|is_enabled",
        "window|is_focused",
        "window|is_fullscreen",
        "window|is_maximizable",
        "window|is_maximized",
        "window|is_minimizable",
        "window|is_minimized",
        "window|is_resizable",
        "window|is_visible",
        "window|maximize",
        "window|minimize",
        "window|monitor_from_point",
        "window|outer_position",
        "window|outer_size",
        "window|primary_monitor",
        "window|scale_factor",
        "window|scene_identifier",
        "window|set_position",
        "window|set_resizable",
        "window|set_size",
        "window|start_dragging",
        "window|theme",
        "window|title",
        "window|toggle_maximize",
        "window|unmaximize",

        "dialog|message",
        "dialog|open",
        "dialog|save",

        "opener|open_url",
        "opener|reveal_item_in_dir",

        "window-state|filename",
        "window-state|restore_state",
        "window-state|save_window_state",
    };
    // Every call returns a reference to the same vector, so callers may keep it.
    return operations;
}

// An unknown, misspelt or differently cased name, such as "Window|set_size" or "window|set_size "
// with a trailing space, is refused.
bool is_permitted(std::string_view operation) {
    const auto& operations = permitted_operations();
    // A linear search that needs the whole name to match byte for byte. The list is not sorted, so
    // a binary search would not work on it.
    return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

}  // namespace shell
