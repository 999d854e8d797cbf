#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

#include "engine/grey_image.h"

namespace lpr {
namespace {

// The working grey image as its rule reads, one pixel at a time: (red + green) / 2 of
// source pixel (scale x, scale y) for the packed layouts, the luma sample for the planar one.
std::vector<uint8_t> PlainGrey(const Pipeline_State &p, uint8_t layout, int32_t scale,
                               int32_t greyWidth, int32_t greyHeight) {
    std::vector<uint8_t> grey(static_cast<size_t>(greyWidth) * greyHeight);
    for (int32_t y = 0; y < greyHeight; ++y) {
        for (int32_t x = 0; x < greyWidth; ++x) {
            const int64_t sx = int64_t{scale} * x;
            const int64_t sy = int64_t{scale} * y;
            uint8_t g;
            if (layout == kPixelLayoutYUV) {
                g = p.sourcePixels[sy * p.sourceWidth + sx];
            } else {
                const uint8_t *px = p.sourcePixels + sy * p.sourceStride + 3 * sx;
                const int32_t red = layout == kPixelLayoutBGR ? px[2] : px[0];
                g = static_cast<uint8_t>((red + px[1]) / 2);
            }
            grey[static_cast<size_t>(y) * greyWidth + x] = g;
        }
    }
    return grey;
}

// Every layout at full and half size equals the plain rule on random pixels: widths on and
// off the sixteen pixels a round, single columns and rows, odd source sizes and rows padded
// beyond their pixels; the bytes after the grey image stay as they were.
TEST(GreyImage, EqualsThePlainRuleOnRandomSources) {
    std::mt19937 random(117);
    const uint8_t layouts[] = {kPixelLayoutRGB, kPixelLayoutBGR, kPixelLayoutYUV};
    const int32_t widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 100};
    for (int32_t trial = 0; trial < 600; ++trial) {
        const uint8_t layout = layouts[trial % 3];
        const int32_t scale = 1 + (trial / 3) % 2;
        const int32_t width =
            widths[random() % std::size(widths)] * scale + static_cast<int32_t>(random() % 2);
        const int32_t height = scale + static_cast<int32_t>(random() % 9);
        Pipeline_State p{};
        p.sourceWidth = width;
        p.sourceHeight = height;
        p.sourceStride =
            layout == kPixelLayoutYUV ? width : 3 * width + static_cast<int32_t>(random() % 3) * 4;
        // Planar: luma, then two half-width chroma planes.
        const size_t bytes = layout == kPixelLayoutYUV
                                 ? static_cast<size_t>(width) * height * 2
                                 : static_cast<size_t>(p.sourceStride) * height;
        std::vector<uint8_t> source(bytes);
        for (uint8_t &b : source)
            b = static_cast<uint8_t>(random());
        p.sourcePixels = source.data();
        const int32_t greyWidth = width / scale;
        const int32_t greyHeight = height / scale;
        std::vector<uint8_t> grey(static_cast<size_t>(greyWidth) * greyHeight + 16, 0xA5);
        FillGreyImage(p, layout, scale, grey.data(), greyWidth, greyHeight);
        const std::vector<uint8_t> expected = PlainGrey(p, layout, scale, greyWidth, greyHeight);
        ASSERT_EQ(std::vector<uint8_t>(grey.begin(), grey.end() - 16), expected)
            << "trial " << trial << ": " << width << " x " << height << ", scale " << scale
            << ", layout " << int(layout);
        for (auto b = grey.end() - 16; b != grey.end(); ++b)
            ASSERT_EQ(*b, 0xA5) << "trial " << trial;
    }
}

} // namespace
} // namespace lpr
