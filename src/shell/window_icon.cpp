/*
 * Paints the window icon with cairo into an ARGB image of icon_side by icon_side pixels, then
 * converts it to the straight RGBA bytes of WindowIcon. draw lays down a dark rounded square, two
 * bracket strokes and a vertical stroke. to_rgba then walks the surface row by row.
 */
#include "shell/window_icon.h"

#include <memory>
#include <numbers>

#include <cairo.h>

namespace shell {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Splits a 0xRRGGBB number into cairo's 0 to 1 channels, dividing each byte by 255.
void set_colour(cairo_t* cr, unsigned rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

void rounded_square(cairo_t* cr, double side, double radius) {
    cairo_new_sub_path(cr);
    // The quarter arcs run clockwise in cairo's y-down space, starting at the top-right corner;
    // cairo joins them with the straight edges between.
    cairo_arc(cr, side - radius, radius, radius, -(std::numbers::pi / 2), 0);
    cairo_arc(cr, side - radius, side - radius, radius, 0, (std::numbers::pi / 2));
    cairo_arc(cr, radius, side - radius, radius, (std::numbers::pi / 2), std::numbers::pi);
    cairo_arc(cr, radius, radius, radius, std::numbers::pi, 3 * (std::numbers::pi / 2));
    cairo_close_path(cr);
}

void draw(cairo_t* cr) {
    rounded_square(cr, icon_side, 7);
    set_colour(cr, 0x0d1a22);
    cairo_fill(cr);

    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    set_colour(cr, 0x94acb8);
    cairo_move_to(cr, 11, 8);  // left bracket
    cairo_line_to(cr, 7, 8);
    cairo_line_to(cr, 7, 24);
    cairo_line_to(cr, 11, 24);
    cairo_move_to(cr, 21, 8);  // right bracket
    cairo_line_to(cr, 25, 8);
    cairo_line_to(cr, 25, 24);
    cairo_line_to(cr, 21, 24);
    cairo_stroke(cr);

    set_colour(cr, 0x38bdf8);  // the pulse
    cairo_move_to(cr, 16, 9);
    cairo_line_to(cr, 16, 23);
    cairo_stroke(cr);
}

// Cairo keeps premultiplied native-endian ARGB words; the icon wants straight RGBA bytes.
WindowIcon to_rgba(cairo_surface_t* surface) {
    WindowIcon icon{};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < icon_side; ++y) {
        // Rows are stride bytes apart, which may be more than four bytes per pixel. Reading whole
        // 32-bit words keeps alpha in the top byte on either byte order.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < icon_side; ++x) {
            const uint32_t argb = row[x];
            const unsigned alpha = argb >> 24;
            auto straight = [alpha](unsigned channel) {
                // Undoes premultiplication with rounding: a channel of 64 at alpha 128 gives
                // (64·255 + 64) / 128 = 128. Fully transparent pixels become black.
                return static_cast<uint8_t>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
            };
            uint8_t* pixel = &icon[static_cast<std::size_t>(y * icon_side + x) * 4];
            pixel[0] = straight((argb >> 16) & 0xff);
            pixel[1] = straight((argb >> 8) & 0xff);
            pixel[2] = straight(argb & 0xff);
            pixel[3] = static_cast<uint8_t>(alpha);
        }
    }
    return icon;
}

}  // namespace

WindowIcon draw_window_icon() {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon_side, icon_side), cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), cairo_destroy);
    draw(cr.get());
    // Flushing makes pending drawing land in the image data before it is read.
    cairo_surface_flush(surface.get());
    return to_rgba(surface.get());
}

}  // namespace shell
