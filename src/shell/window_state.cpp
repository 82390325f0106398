/*
 * Keeps a label-keyed map of window states, loaded from a JSON file, and writes the map back on
 * save. It follows the attached window through its configure and window-state signals. attach
 * restores the saved entry first, then records the current state and connects both handlers with
 * this plugin as their user data, so the plugin must outlive those connections. Size and position
 * are recorded only while the window is in its normal state.
 */
#include "shell/window_state.h"

#include "base/file_io.h"
#include "json/json.h"

namespace shell {

constexpr auto json_schema(json::Tag<WindowState>) {
    // Every field is required, so an entry that lacks one fails the parse of the whole file.
    return json::record<WindowState>(
        "WindowState", json::required("width", &WindowState::width), json::required("height", &WindowState::height),
        json::required("x", &WindowState::x), json::required("y", &WindowState::y),
        json::required("prev_x", &WindowState::prev_x), json::required("prev_y", &WindowState::prev_y),
        json::required("maximized", &WindowState::maximized), json::required("visible", &WindowState::visible),
        json::required("decorated", &WindowState::decorated), json::required("fullscreen", &WindowState::fullscreen));
}

WindowStates parse_window_states(std::string_view text) {
    auto states = json::from_text<WindowStates>(text);
    // Any parse failure gives an empty map, and the next save replaces the file.
    return states ? std::move(*states) : WindowStates{};
}

std::string format_window_states(const WindowStates& states) { return json::to_pretty(states); }

namespace {

// A saved position is used only when it lies on one of the monitors.
bool on_a_monitor(GtkWindow* window, const WindowState& state, int scale) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        // Saved positions are in physical pixels and monitor geometry is logical, so the position
        // is divided by the scale: x 3000 at scale 2 becomes 1500, which lies inside a monitor
        // spanning 0 to 1920. Only the top-left corner is tested.
        const int x = state.x / scale;
        const int y = state.y / scale;
        if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) return true;
    }
    return false;
}

}  // namespace

WindowStatePlugin::WindowStatePlugin(std::optional<std::filesystem::path> config_dir) {
    if (!config_dir) return;
    file_ = *config_dir / window_state_file_name;
    // A read failure leaves the map empty, but file_ stays set, so save still writes.
    if (auto text = file_io::read_all(*file_)) states_ = parse_window_states(*text);
}

void WindowStatePlugin::attach(MainWindow& window) {
    window_ = &window;
    // Restoring before the first track keeps the saved entry from being overwritten by the
    // window's current state.
    restore(window);
    track(window);
    g_signal_connect(window.gtk(), "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window.gtk(), "window-state-event", G_CALLBACK(on_state), this);
}

void WindowStatePlugin::restore(MainWindow& window) {
    const auto saved = states_.find(window.label());
    if (saved == states_.end()) return;
    const WindowState state = saved->second;
    window.set_decorated(state.decorated);
    // A zero width or height means no size was recorded, so the current size is kept.
    if (state.width > 0 && state.height > 0) {
        // The window manager offers no resizing, so the size is set the way the page's grip does.
        const bool resizable = window.is_resizable();
        window.set_resizable(true);
        window.set_size({static_cast<int>(state.width), static_cast<int>(state.height)});
        window.set_resizable(resizable);
    }
    if (on_a_monitor(window.gtk(), state, window.scale_factor())) window.set_position({state.x, state.y});
    if (state.maximized) window.maximize();
    if (state.fullscreen) window.set_fullscreen(true);
    if (state.visible) window.set_visible(true);
}

// Size and position are those of the normal window; the flags are always current.
void WindowStatePlugin::track(MainWindow& window) {
    if (window.destroyed()) return;
    // operator[] creates an entry for a label not seen before.
    WindowState& state = states_[window.label()];
    const bool was_maximized = state.maximized;
    state.maximized = window.is_maximized();
    state.fullscreen = window.is_fullscreen();
    state.visible = window.is_visible();
    state.decorated = window.is_decorated();
    if (state.maximized || state.fullscreen || window.is_minimized()) {
        // On the step into maximized, the last normal position is copied into prev_x and prev_y.
        // While the window is maximized, fullscreen or minimized, the normal size and position
        // stay as last recorded.
        if (!was_maximized && state.maximized) {
            state.prev_x = state.x;
            state.prev_y = state.y;
        }
        return;
    }
    const PixelSize size = window.inner_size();
    const PixelPosition position = window.outer_position();
    state.width = static_cast<std::uint32_t>(size.width);
    state.height = static_cast<std::uint32_t>(size.height);
    state.x = position.x;
    state.y = position.y;
}

Result<void> WindowStatePlugin::save() {
    if (!file_) return success();
    // The window is tracked once more so that the file holds its latest state.
    if (window_ != nullptr) track(*window_);
    std::error_code error;
    std::filesystem::create_directories(file_->parent_path(), error);
    if (error) return AppError::from_error_code(error);
    return file_io::write_atomically(*file_, format_window_states(states_));
}

void WindowStatePlugin::add_ops(ShellOps& ops) {
    ops.add("window-state|filename",
            [](JSCValue*, const std::shared_ptr<OpReply>& reply) { reply->resolve_string(window_state_file_name); });
    ops.add("window-state|save_window_state", [this](JSCValue*, const std::shared_ptr<OpReply>& reply) {
        const auto saved = save();
        if (!saved) return reply->reject(saved.error().display());
        reply->resolve_null();
    });
    ops.add("window-state|restore_state", [this](JSCValue*, const std::shared_ptr<OpReply>& reply) {
        if (window_ != nullptr) restore(*window_);
        reply->resolve_null();
    });
}

gboolean WindowStatePlugin::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
    auto* plugin = static_cast<WindowStatePlugin*>(self);
    if (plugin->window_ != nullptr) plugin->track(*plugin->window_);
    // FALSE lets the event go on to other handlers.
    return FALSE;
}

gboolean WindowStatePlugin::on_state(GtkWidget*, GdkEventWindowState*, gpointer self) {
    return on_configure(nullptr, nullptr, self);
}

}  // namespace shell
