// The default window icon: a dark rounded square with a light pulse, transparent corners.
#include <gtest/gtest.h>

#include "shell/window_icon.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

// Reads the pixel at column x, row y of the row-major RGBA icon, four bytes per pixel.
Rgba pixel(const shell::WindowIcon& icon, int x, int y) {
    const auto* p = &icon[(y * shell::icon_side + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(WindowIcon, IsTheDrawingOfThePageIcon) {
    const auto icon = shell::draw_window_icon();
    EXPECT_EQ(pixel(icon, 0, 0).a, 0) << "corners are transparent";
    EXPECT_EQ(pixel(icon, 31, 31).a, 0);
    // (3,16) lies in the left margin, inside the rounded square, so it must be fully opaque
    // background colour.
    const Rgba background = pixel(icon, 3, 16);
    EXPECT_EQ(background.a, 255);
    EXPECT_EQ(background.r, 0x0d);
    EXPECT_EQ(background.g, 0x1a);
    EXPECT_EQ(background.b, 0x22);
    const Rgba pulse = pixel(icon, 16, 16);
    EXPECT_EQ(pulse.r, 0x38);
    EXPECT_EQ(pulse.g, 0xbd);
    EXPECT_EQ(pulse.b, 0xf8);
    const Rgba bracket = pixel(icon, 7, 16);
    EXPECT_EQ(bracket.r, 0x94);
    EXPECT_EQ(bracket.b, 0xb8);
}
