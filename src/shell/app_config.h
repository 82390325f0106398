#pragma once
// The application configuration compiled into the program: identity, the one window,
// the web view's security settings, the embedded page files and the window icon.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/embedded_files.h"

namespace shell {

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string description;
    std::string authors;
};

struct WindowConfig {
    std::string label;
    std::string url;  // a key of the embedded files, without the leading slash
    std::string title;
    double width = 0;  // logical pixels
    double height = 0;
    double min_width = 0;
    double min_height = 0;
    bool center = false;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
    bool decorations = true;
    bool transparent = false;
    bool zoom_hotkeys_enabled = true;
    bool drag_drop_enabled = true;
};

inline constexpr int icon_side = 32;
using WindowIcon = std::array<std::uint8_t, std::size_t{icon_side} * icon_side * 4>;  // RGBA rows from the top

struct AppConfig {
    Identity identity;
    WindowConfig window;
    const std::vector<EmbeddedFile>* files = nullptr;
    WindowIcon icon{};
};

// Builds the configuration; called once at start-up, on the context thread.
AppConfig build_app_config();

}  // namespace shell
