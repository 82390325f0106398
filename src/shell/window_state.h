#pragma once
// Window-state persistence: each window's size, position and state flags are kept in
// ".window-state.json" in the configuration directory, restored when the window is ready
// and written when the application exits.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/result.h"
#include "shell/main_window.h"
#include "shell/shell_ops.h"

namespace shell {

inline constexpr const char* window_state_file_name = ".window-state.json";

struct WindowState {
    std::uint32_t width = 0;  // inner size, physical pixels
    std::uint32_t height = 0;
    std::int32_t x = 0;  // outer position, physical pixels
    std::int32_t y = 0;
    std::int32_t prev_x = 0;  // outer position before the window was maximized
    std::int32_t prev_y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;

    bool operator==(const WindowState&) const = default;
};

// Window label -> state.
using WindowStates = std::map<std::string, WindowState>;

// The file's content; a missing or unreadable file gives no states.
WindowStates parse_window_states(std::string_view text);
std::string format_window_states(const WindowStates& states);

class WindowStatePlugin {
public:
    // Reads the file into the cache; no directory means nothing is read or written.
    explicit WindowStatePlugin(std::optional<std::filesystem::path> config_dir);

    // The window is ready: restore its saved state and follow it from now on.
    void attach(MainWindow& window);
    void restore(MainWindow& window);
    // Writes every cached state; creates the directory when needed.
    Result<void> save();

    void add_ops(ShellOps& ops);

private:
    void track(MainWindow& window);
    static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);

    std::optional<std::filesystem::path> file_;
    WindowStates states_;
    MainWindow* window_ = nullptr;
};

}  // namespace shell
