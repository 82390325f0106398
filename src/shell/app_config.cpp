/*
 * Fills the compiled-in configuration in one pass: fixed identity strings, one window description,
 * a pointer to the embedded file table and a copy of the icon pixels.
 */
#include "shell/app_config.h"

#include "shell/window_icon.h"

namespace shell {

AppConfig build_app_config() {
    AppConfig config;
    config.identity = {
        .product_name = "KorvanQX",
        .version = "0.1.0",
        .identifier = "com.korvan.qx",
        .package_name = "korvanqx",
        .description = "KorvanQX - real-time industrial data monitoring",
        .authors = "KorvanQX",
    };
    // The size equals the minimum size and resizable is false, so the window opens at exactly 1100
    // by 640 logical pixels.
    config.window = {
        .label = "main",
        .url = "index.html",
        .title = "KorvanQX",
        .width = 1100,
        .height = 640,
        .min_width = 1100,
        .min_height = 640,
        .center = true,
        .resizable = false,
        .visible = true,
        .focus = true,
        .decorations = false,
        .transparent = true,
        .zoom_hotkeys_enabled = false,
        .drag_drop_enabled = true,
    };
    config.files = &embedded_files();
    config.icon = window_icon();
    return config;
}

}  // namespace shell
