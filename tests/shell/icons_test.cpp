// The window icon and the installed icons, all rendered from the page icon at build time:
// every pixel of each against the page icon's 32-pixel rendering, so that the launcher and
// the running window show the same drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "shell/window_icon.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Pixel = std::array<int, 4>;  // premultiplied red, green, blue, alpha

// A square image in premultiplied RGBA, rows from the top: transparent pixels compare equal
// whatever colour they carry.
struct Image {
    int side = 0;
    std::vector<Pixel> pixels;
};

const std::string icons_dir = KQX_PACKAGING_ICONS_DIR;

Image window_icon_image() {
    Image image{shell::icon_side, {}};
    const auto& icon = shell::window_icon();
    for (std::size_t i = 0; i < icon.size(); i += 4) {
        const int alpha = icon[i + 3];
        auto premultiplied = [alpha](int channel) { return (channel * alpha + 127) / 255; };
        image.pixels.push_back({premultiplied(icon[i]), premultiplied(icon[i + 1]), premultiplied(icon[i + 2]), alpha});
    }
    return image;
}

// Cairo loads a PNG as premultiplied native-endian ARGB words.
Image png_image(const std::string& path) {
    const Surface png(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    EXPECT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS) << path;
    EXPECT_EQ(cairo_image_surface_get_format(png.get()), CAIRO_FORMAT_ARGB32) << path << " keeps its transparency";
    const int side = cairo_image_surface_get_width(png.get());
    EXPECT_EQ(cairo_image_surface_get_height(png.get()), side) << path;
    Image image{side, {}};
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png.get()) +
                                                                 y * cairo_image_surface_get_stride(png.get()));
        for (int x = 0; x < side; ++x) {
            const std::uint32_t argb = row[x];
            image.pixels.push_back({int(argb >> 16 & 0xff), int(argb >> 8 & 0xff), int(argb & 0xff), int(argb >> 24)});
        }
    }
    return image;
}

// Each pixel of the result is the mean of the square of pixels it covers.
Image shrunk(const Image& image, int side) {
    const int factor = image.side / side;
    Image result{side, std::vector<Pixel>(side * side)};
    for (int y = 0; y < image.side; ++y) {
        for (int x = 0; x < image.side; ++x) {
            Pixel& sum = result.pixels[(y / factor) * side + x / factor];
            for (int c = 0; c < 4; ++c) sum[c] += image.pixels[y * image.side + x][c];
        }
    }
    for (auto& pixel : result.pixels) {
        for (int& channel : pixel) channel = (channel + factor * factor / 2) / (factor * factor);
    }
    return result;
}

// The largest difference of one channel of one pixel and where it is, and the mean over all
// pixels of each pixel's largest difference.
struct Difference {
    int largest = 0;
    int x = 0, y = 0;
    double mean = 0;
};

Difference difference(const Image& a, const Image& b) {
    Difference found;
    long total = 0;
    for (int i = 0; i < a.side * a.side; ++i) {
        int pixel = 0;
        for (int c = 0; c < 4; ++c) pixel = std::max(pixel, std::abs(a.pixels[i][c] - b.pixels[i][c]));
        total += pixel;
        if (pixel > found.largest) found = {pixel, i % a.side, i / a.side, 0};
    }
    found.mean = double(total) / (a.side * a.side);
    return found;
}

}  // namespace

TEST(WindowIcon, IsThePageIconAt32PixelsAsInstalled) {
    const Image rendering = png_image(icons_dir + "/32x32.png");
    ASSERT_EQ(rendering.side, shell::icon_side);
    const Difference found = difference(window_icon_image(), rendering);
    EXPECT_LE(found.largest, 1) << "pixel " << found.x << "," << found.y;
}

// Shrunk to 32 pixels, the larger renderings differ from the 32-pixel one only by how the
// renderer smooths the outer edge at the coarser grid (up to 29 of 255 there); inside, they
// agree within a few steps.
TEST(PackagingIcons, EveryLargerPngIsThePageIconAtItsSize) {
    const struct {
        const char* file;
        int side;
    } pngs[] = {{"128x128.png", 128}, {"128x128@2x.png", 256}};
    const Image reference = png_image(icons_dir + "/32x32.png");
    for (const auto& png_case : pngs) {
        const Image png = png_image(icons_dir + "/" + png_case.file);
        ASSERT_EQ(png.side, png_case.side) << png_case.file;
        const Difference found = difference(shrunk(png, shell::icon_side), reference);
        EXPECT_LE(found.largest, 32) << png_case.file << ": pixel " << found.x << "," << found.y;
        EXPECT_LE(found.mean, 3.0) << png_case.file;
    }
}
