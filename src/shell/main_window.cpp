/*
 * Wraps one GTK top-level window around the page's content widget, applies the window
 * configuration and changes size and position from physical pixels. The constructor connects four
 * signal handlers with the object as user data. They record the window state and the last primary
 * button press, and turn the close button into a request_close. destroy disconnects those handlers
 * before destroying the widget, and the destroy signal clears window_, so whichever side goes
 * first, the other does nothing. Setters divide by the widget's scale factor to get the logical
 * pixels GTK takes.
 */
#include "shell/main_window.h"

#include <cmath>

#include "shell/gobject_ptr.h"

namespace shell {
namespace {

GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
    auto* bytes = g_bytes_new(icon.data(), icon.size());
    // g_bytes_new copies the icon and the pixbuf keeps its own reference to those bytes, so
    // dropping ours leaves the pixels alive; rows are icon_side * 4 bytes apart with alpha.
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon_side, icon_side, icon_side * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

// A transparent window needs a visual with an alpha channel and a background it does
// not paint itself.
void make_transparent(GtkWindow* window) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    // When the screen offers no RGBA visual the default visual stays and the window cannot show
    // through, though it is still app-paintable.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

// Rounds to the nearest pixel: 1101 physical at scale 2 gives 550.5, which rounds to 551.
int to_logical(int physical, int scale) { return static_cast<int>(std::lround(static_cast<double>(physical) / scale)); }

}  // namespace

// The configured minimum sizes are doubles truncated to whole logical pixels.
MainWindow::MainWindow(const WindowConfig& config, const WindowIcon& icon, GtkWidget* content)
    : window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      label_(config.label),
      min_width_(static_cast<int>(config.min_width)),
      min_height_(static_cast<int>(config.min_height)) {
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(config.width), static_cast<int>(config.height));
    gtk_window_set_decorated(window_, config.decorations);
    if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_accept_focus(window_, config.focus);
    if (config.transparent) make_transparent(window_);
    auto pixbuf = adopt(icon_pixbuf(icon));
    gtk_window_set_icon(window_, pixbuf.get());

    gtk_container_add(GTK_CONTAINER(window_), content);
    apply_size_limits();
    gtk_window_set_resizable(window_, config.resizable);

    // Every handler gets this as user data, so the object must stay at this address while they are
    // connected; destroy disconnects them by the same pointer.
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(content, "button-press-event", G_CALLBACK(on_button_press), this);
}

// If GTK destroyed the window first, on_destroy has already cleared window_ and this does nothing.
MainWindow::~MainWindow() { destroy(); }

void MainWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

void MainWindow::request_close() {
    // With a close hook set, a close only asks; the window stays until something calls destroy.
    if (close_request_) {
        close_request_();
    } else {
        destroy();
    }
}

void MainWindow::destroy() {
    if (window_ == nullptr) return;
    GtkWidget* widget = GTK_WIDGET(window_);
    // Disconnecting first keeps on_destroy from calling back into this object during teardown, and
    // window_ is cleared before the widget goes.
    g_signal_handlers_disconnect_by_data(widget, this);
    window_ = nullptr;
    gtk_widget_destroy(widget);
}

// A minimum size hint on a window that is not resizable would pin it to that size;
// the hint only states the lower bound.
void MainWindow::apply_size_limits() {
    GdkGeometry geometry{};
    geometry.min_width = min_width_;
    geometry.min_height = min_height_;
    // Only GDK_HINT_MIN_SIZE is passed, so the zeroed maximum and other fields are ignored.
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

int MainWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

PixelSize MainWindow::inner_size() const {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    return physical<PixelSize>(width, height);
}

PixelSize MainWindow::outer_size() const {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // Before the window is realized there is no GdkWindow and no frame to measure, so the inner
    // size stands in.
    if (gdk == nullptr) return inner_size();
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return physical<PixelSize>(frame.width, frame.height);
}

PixelPosition MainWindow::inner_position() const {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // Unrealized, no origin is known, so the window's own position stands in.
    if (gdk == nullptr) return outer_position();
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return physical<PixelPosition>(x, y);
}

PixelPosition MainWindow::outer_position() const {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    return physical<PixelPosition>(x, y);
}

void MainWindow::set_size(PixelSize size) {
    const int scale = scale_factor();
    // At scale 2 a request of 1500 by 900 physical becomes 750 by 450 logical, then is raised to
    // the minimum of 1100 by 640.
    gtk_window_resize(window_, std::max(min_width_, to_logical(size.width, scale)),
                      std::max(min_height_, to_logical(size.height, scale)));
}

void MainWindow::set_position(PixelPosition position) {
    const int scale = scale_factor();
    // Positions are not clamped, so negative or off-screen values go straight to GTK.
    gtk_window_move(window_, to_logical(position.x, scale), to_logical(position.y, scale));
}

bool MainWindow::is_maximized() const { return gtk_window_is_maximized(window_); }
// Minimized and fullscreen come from the last state event, so they read false until a
// window-state-event arrives; maximized is asked of GTK directly.
bool MainWindow::is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool MainWindow::is_fullscreen() const { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
bool MainWindow::is_resizable() const { return gtk_window_get_resizable(window_); }
bool MainWindow::is_decorated() const { return gtk_window_get_decorated(window_); }
bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool MainWindow::is_focused() const { return gtk_window_is_active(window_); }
std::string MainWindow::title() const { return gtk_window_get_title(window_); }

void MainWindow::minimize() { gtk_window_iconify(window_); }
void MainWindow::maximize() { gtk_window_maximize(window_); }
void MainWindow::unmaximize() { gtk_window_unmaximize(window_); }

void MainWindow::toggle_maximize() {
    if (is_maximized()) {
        unmaximize();
    } else {
        maximize();
    }
}

void MainWindow::set_fullscreen(bool on) {
    if (on) {
        gtk_window_fullscreen(window_);
    } else {
        gtk_window_unfullscreen(window_);
    }
}

void MainWindow::set_visible(bool on) { gtk_widget_set_visible(GTK_WIDGET(window_), on); }
void MainWindow::set_decorated(bool on) { gtk_window_set_decorated(window_, on); }

void MainWindow::set_resizable(bool on) {
    // The minimum hint is sent again after the change so the lower bound still holds.
    gtk_window_set_resizable(window_, on);
    apply_size_limits();
}

void MainWindow::start_dragging() {
    // A zero button means there is no recorded press to start a drag from, so nothing happens.
    if (last_press_.button == 0) return;
    // The drag starts from the recorded press's screen coordinates and timestamp.
    gtk_window_begin_move_drag(window_, static_cast<int>(last_press_.button), static_cast<int>(last_press_.x_root),
                               static_cast<int>(last_press_.y_root), last_press_.time);
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<MainWindow*>(self)->request_close();
    // Returning TRUE stops GTK's default close, so only request_close decides whether the window
    // goes.
    return TRUE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    static_cast<MainWindow*>(self)->state_ = event->new_window_state;
    // FALSE lets other handlers see the state change too.
    return FALSE;
}

gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
        // Only single primary presses are kept; double clicks and other buttons leave the last
        // press unchanged, and FALSE passes every press on to the content.
        static_cast<MainWindow*>(self)->last_press_ = *event;
    }
    return FALSE;
}

// After GTK destroys the window, a later destroy from this object becomes a no-op.
void MainWindow::on_destroy(GtkWidget*, gpointer self) { static_cast<MainWindow*>(self)->window_ = nullptr; }

}  // namespace shell
