// The installer icons, rendered from the page icon at build time, against the window icon
// the program draws itself: the same drawing at every size.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <cairo.h>

#include "shell/window_icon.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// What a pixel shows: nothing, or the nearest of the drawing's three colours.
enum class Ink { none, background, bracket, pulse };

// Classifies a straight-alpha pixel. Below alpha 128 it is none; otherwise it is the colour
// nearest in squared RGB distance among background, bracket and pulse. The enum lists these after
// none in table order, so index i maps to Ink i+1. For example (0x40,0xb0,0xf0,255) lies at
// distance 297 from the third colour and far from the others, so it gives pulse.
Ink ink_of(int r, int g, int b, int a) {
    if (a < 128) return Ink::none;
    constexpr std::array<std::array<int, 3>, 3> colours{{{0x0d, 0x1a, 0x22}, {0x94, 0xac, 0xb8}, {0x38, 0xbd, 0xf8}}};
    int nearest = 0;
    // Starts above any reachable squared distance (at most 3·255² = 195075), so the first colour
    // always replaces it.
    int best_distance = 1 << 30;
    for (int i = 0; i < 3; ++i) {
        const int dr = r - colours[i][0], dg = g - colours[i][1], db = b - colours[i][2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) best_distance = distance, nearest = i;
    }
    return static_cast<Ink>(nearest + 1);
}

// The icon is row-major RGBA, four bytes per pixel, on the icon_side grid.
Ink window_icon_ink(const shell::WindowIcon& icon, int x, int y) {
    const auto* p = &icon[(y * shell::icon_side + x) * 4];
    return ink_of(p[0], p[1], p[2], p[3]);
}

// Cairo loads a PNG as premultiplied native-endian ARGB words.
Ink png_ink(cairo_surface_t* png, int x, int y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png) +
                                                             y * cairo_image_surface_get_stride(png));
    const std::uint32_t argb = row[x];
    const int a = static_cast<int>(argb >> 24);
    // Undoes premultiplication so that ink_of compares true colours. A fully transparent pixel
    // gives 0, which avoids dividing by zero. For example a=128 with stored red 0x1c gives
    // 28·255/128 = 55.
    auto straight = [a](std::uint32_t channel) { return a == 0 ? 0 : static_cast<int>(channel & 0xff) * 255 / a; };
    return ink_of(straight(argb >> 16), straight(argb >> 8), straight(argb), a);
}

struct Landmark {
    const char* what;
    int x, y;  // on the 32-pixel grid
};

// Points on the 32-pixel grid, one inside each part of the drawing. Each is checked against the
// same point scaled to every PNG size.
constexpr Landmark landmarks[] = {
    {"top left corner", 0, 0},        {"bottom right corner", 31, 31}, {"left margin", 3, 16},
    {"top margin", 16, 3},            {"right margin", 28, 16},        {"inside the left bracket", 11, 16},
    {"left bracket's spine", 7, 16},  {"left bracket's top arm", 9, 7}, {"left bracket's bottom arm", 9, 24},
    {"right bracket's spine", 24, 16}, {"right bracket's top arm", 22, 7}, {"right bracket's bottom arm", 22, 24},
    {"the pulse", 16, 16},
};

}  // namespace

TEST(PackagingIcons, EveryPngIsTheWindowIconsDrawingAtItsSize) {
    const struct {
        const char* file;
        int side;
    } pngs[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
    const auto icon = shell::draw_window_icon();
    for (const auto& png_case : pngs) {
        const std::string path = std::string(KQX_PACKAGING_ICONS_DIR) + "/" + png_case.file;
        const Surface png(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
        ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS) << path;
        EXPECT_EQ(cairo_image_surface_get_format(png.get()), CAIRO_FORMAT_ARGB32) << path << " keeps its transparency";
        ASSERT_EQ(cairo_image_surface_get_width(png.get()), png_case.side) << path;
        ASSERT_EQ(cairo_image_surface_get_height(png.get()), png_case.side) << path;
        // Each landmark's pixel centre is scaled and truncated. At 128 pixels the scale is 4, so
        // (9,7) reads (38,30); at 256 pixels it reads (76,60).
        const double scale = png_case.side / double(shell::icon_side);
        for (const auto& mark : landmarks) {
            const int x = static_cast<int>((mark.x + 0.5) * scale), y = static_cast<int>((mark.y + 0.5) * scale);
            // Only the ink class has to match, not the exact colour. Smoothing differences between
            // renderings pass as long as each landmark lands on the same part of the drawing.
            EXPECT_EQ(png_ink(png.get(), x, y), window_icon_ink(icon, mark.x, mark.y)) << png_case.file << ": " << mark.what;
        }
    }
}
