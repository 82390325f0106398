#pragma once
// The application's one GTK window and the window operations the page may ask for.
// Sizes and positions cross this interface in physical pixels.

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "shell/app_config.h"

namespace shell {

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct PixelPosition {
    int x = 0;
    int y = 0;
};

class MainWindow {
public:
    // Builds the window from its configuration around the content widget; not shown yet.
    MainWindow(const WindowConfig& config, const WindowIcon& icon, GtkWidget* content);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    GtkWindow* gtk() const { return window_; }
    const std::string& label() const { return label_; }
    void show();

    // Called instead of closing when the desktop or the page asks the window to close.
    void on_close_request(std::function<void()> handler) { close_request_ = std::move(handler); }
    void request_close();
    // Closes without asking.
    void destroy();
    bool destroyed() const { return window_ == nullptr; }

    int scale_factor() const;
    PixelSize inner_size() const;
    PixelSize outer_size() const;
    PixelPosition inner_position() const;
    PixelPosition outer_position() const;
    void set_size(PixelSize size);
    void set_position(PixelPosition position);

    bool is_maximized() const;
    bool is_minimized() const;
    bool is_fullscreen() const;
    bool is_resizable() const;
    bool is_decorated() const;
    bool is_visible() const;
    bool is_focused() const;
    std::string title() const;

    void minimize();
    void maximize();
    void unmaximize();
    void toggle_maximize();
    void set_fullscreen(bool on);
    void set_visible(bool on);
    void set_decorated(bool on);
    void set_resizable(bool on);
    // Starts a native move with the primary button press that the content last received.
    void start_dragging();

private:
    // A logical pair (size or position) in physical pixels.
    template <class Pair>
    Pair physical(int first, int second) const {
        const int scale = scale_factor();
        return {first * scale, second * scale};
    }
    void apply_size_limits();
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    GtkWindow* window_ = nullptr;
    std::string label_;
    int min_width_;
    int min_height_;
    GdkWindowState state_ = GdkWindowState(0);
    GdkEventButton last_press_{};
    std::function<void()> close_request_;
};

}  // namespace shell
