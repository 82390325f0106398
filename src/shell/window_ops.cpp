/*
 * Registers the page's window and app operations on a ShellOps, each as a lambda that answers
 * through the reply. The query and action tables pair a name with a MainWindow member pointer, and
 * one loop per table turns each pair into a handler. Setters read their arguments first and reject
 * the call when any is absent or mistyped. Every handler holds the window or identity by reference
 * or pointer, so those must outlive the registered operations.
 */
#include "shell/window_ops.h"

namespace shell {
namespace {

using Query = bool (MainWindow::*)() const;
using Action = void (MainWindow::*)();

// Gives the page {width, height}; resolve adopts the returned object.
JSCValue* size_value(JSCContext* context, PixelSize size) {
    return number_object(context, {{"width", size.width}, {"height", size.height}});
}

JSCValue* position_value(JSCContext* context, PixelPosition position) {
    return number_object(context, {{"x", position.x}, {"y", position.y}});
}

// Two numbers of the arguments, such as a width and a height, as whole pixels.
std::optional<std::pair<int, int>> pixel_pair(JSCValue* args, const char* first, const char* second) {
    const auto a = number_arg(args, first);
    const auto b = number_arg(args, second);
    if (!a || !b) return std::nullopt;
    // The cast truncates toward zero, so 800.7 becomes 800 and -3.5 becomes -3.
    return std::pair{static_cast<int>(*a), static_cast<int>(*b)};
}

}  // namespace

void add_window_ops(ShellOps& ops, MainWindow& window) {
    const std::pair<const char*, Query> queries[] = {
        {"window|is_maximized", &MainWindow::is_maximized},   {"window|is_minimized", &MainWindow::is_minimized},
        {"window|is_fullscreen", &MainWindow::is_fullscreen}, {"window|is_resizable", &MainWindow::is_resizable},
        {"window|is_decorated", &MainWindow::is_decorated},   {"window|is_visible", &MainWindow::is_visible},
        {"window|is_focused", &MainWindow::is_focused},
    };
    for (const auto& [name, query] : queries) {
        // The member pointer is captured by value, since the table is local to this function.
        ops.add(name, [&window, is = query](JSCValue*, const std::shared_ptr<OpReply>& reply) {
            reply->resolve_bool((window.*is)());
        });
    }
    // internal_toggle_maximize and toggle_maximize run the same member, and close goes through
    // request_close.
    const std::pair<const char*, Action> actions[] = {
        {"window|minimize", &MainWindow::minimize},
        {"window|maximize", &MainWindow::maximize},
        {"window|unmaximize", &MainWindow::unmaximize},
        {"window|toggle_maximize", &MainWindow::toggle_maximize},
        {"window|internal_toggle_maximize", &MainWindow::toggle_maximize},
        {"window|start_dragging", &MainWindow::start_dragging},
        {"window|close", &MainWindow::request_close},
    };
    for (const auto& [name, action] : actions) {
        ops.add(name, [&window, act = action](JSCValue*, const std::shared_ptr<OpReply>& reply) {
            (window.*act)();
            // An action answers null only after the member returns.
            reply->resolve_null();
        });
    }
    ops.add("window|set_resizable", [&window](JSCValue* args, const std::shared_ptr<OpReply>& reply) {
        const auto on = bool_arg(args, "value");
        // Returning the reject call leaves the handler before the window is touched.
        if (!on) return reply->reject("set_resizable needs a boolean value");
        window.set_resizable(*on);
        reply->resolve_null();
    });
    ops.add("window|set_size", [&window](JSCValue* args, const std::shared_ptr<OpReply>& reply) {
        const auto size = pixel_pair(args, "width", "height");
        // Both numbers are needed; one that is missing or not a number rejects the whole call.
        if (!size) return reply->reject("set_size needs a width and a height in physical pixels");
        window.set_size({size->first, size->second});
        reply->resolve_null();
    });
    ops.add("window|set_position", [&window](JSCValue* args, const std::shared_ptr<OpReply>& reply) {
        const auto position = pixel_pair(args, "x", "y");
        if (!position) return reply->reject("set_position needs x and y in physical pixels");
        window.set_position({position->first, position->second});
        reply->resolve_null();
    });
    ops.add("window|inner_size", [&window](JSCValue*, const std::shared_ptr<OpReply>& reply) {
        // The object is built in the reply's own context and adopted by resolve.
        reply->resolve(size_value(reply->context(), window.inner_size()));
    });
    ops.add("window|outer_size", [&window](JSCValue*, const std::shared_ptr<OpReply>& reply) {
        reply->resolve(size_value(reply->context(), window.outer_size()));
    });
    ops.add("window|inner_position", [&window](JSCValue*, const std::shared_ptr<OpReply>& reply) {
        reply->resolve(position_value(reply->context(), window.inner_position()));
    });
    ops.add("window|outer_position", [&window](JSCValue*, const std::shared_ptr<OpReply>& reply) {
        reply->resolve(position_value(reply->context(), window.outer_position()));
    });
    ops.add("window|scale_factor", [&window](JSCValue*, const std::shared_ptr<OpReply>& reply) {
        reply->resolve_number(window.scale_factor());
    });
    ops.add("window|title",
            [&window](JSCValue*, const std::shared_ptr<OpReply>& reply) { reply->resolve_string(window.title()); });
}

void add_app_ops(ShellOps& ops, const Identity& identity) {
    // The table stores pointers to the identity strings, so each call reads their value at the
    // time of the call.
    const std::pair<const char*, const std::string*> texts[] = {
        {"app|name", &identity.product_name},
        {"app|version", &identity.version},
        {"app|identifier", &identity.identifier},
    };
    for (const auto& [name, text] : texts) {
        ops.add(name,
                [value = text](JSCValue*, const std::shared_ptr<OpReply>& reply) { reply->resolve_string(*value); });
    }
}

}  // namespace shell
