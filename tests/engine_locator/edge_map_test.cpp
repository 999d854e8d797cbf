#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "engine/edge_map.h"
#include "engine/source_pixels.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

bool BitSet(const uint8_t *image, int32_t width, int32_t x, int32_t y) {
    return BitAt(image + static_cast<int64_t>(y) * BitRowBytes(width), x) != 0;
}

int32_t CountBits(const uint8_t *image, int32_t width, int32_t height) {
    int32_t n = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            n += BitSet(image, width, x, y) ? 1 : 0;
    return n;
}

TEST(ContrastLevel, RangeBoundaries) {
    const struct {
        int32_t range;
        int32_t level;
    } cases[] = {{255, 10}, {230, 10}, {229, 8}, {191, 8}, {190, 6}, {151, 6}, {150, 5},
                 {126, 5},  {125, 4},  {91, 4},  {90, 3},  {1, 3},   {0, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(ContrastLevelForRange(c.range), c.level) << "range " << c.range;
}

// The sample as its rule reads: every fourth row and column from 8 to 8 before the ends,
// each tested against the region.
std::vector<uint32_t> PlainSample(const std::vector<uint8_t> &grey, int32_t w, int32_t h,
                                  VX_RECT region) {
    std::vector<uint32_t> histogram(257, 0); // the last entry counts the samples
    for (int32_t y = 8; y < h - 8; y += 4) {
        for (int32_t x = 8; x < w - 8; x += 4) {
            if (y < region.top || y >= region.bottom || x < region.left || x >= region.right)
                continue;
            ++histogram[grey[static_cast<size_t>(y) * w + x]];
            ++histogram[256];
        }
    }
    return histogram;
}

// The sample equals the plain one on random images, sizes and regions: regions with each
// side on, just before or just after a sampled row or column, outside the image, empty,
// and at the ends of the 32-bit range.
TEST(ContrastLevel, SampleIsThePlainSample) {
    std::mt19937 random(41);
    const int32_t sizes[] = {1, 8, 16, 17, 20, 21, 24, 25, 26, 27, 28, 29, 40, 63, 64, 65, 131};
    const auto side = [&](int32_t extent) {
        switch (random() % 6) {
        case 0:
            return std::numeric_limits<int32_t>::min() + static_cast<int32_t>(random() % 3);
        case 1:
            return std::numeric_limits<int32_t>::max() - static_cast<int32_t>(random() % 3);
        case 2:
            return static_cast<int32_t>(random() % 12) - 6;
        default:
            return static_cast<int32_t>(random() % static_cast<uint32_t>(extent + 12)) - 6;
        }
    };
    for (int32_t trial = 0; trial < 3000; ++trial) {
        const int32_t w = sizes[random() % std::size(sizes)];
        const int32_t h = sizes[random() % std::size(sizes)];
        std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
        for (uint8_t &g : grey)
            g = static_cast<uint8_t>(random() % 256);
        const VX_RECT region{side(w), side(h), side(w), side(h)};
        std::vector<uint32_t> histogram(257, 0);
        histogram[256] = SampleGreyHistogram(grey.data(), w, h, region, histogram.data());
        ASSERT_EQ(histogram, PlainSample(grey, w, h, region))
            << "trial " << trial << ": " << w << " x " << h << ", region " << region.left << ", "
            << region.top << ", " << region.right << ", " << region.bottom;
    }
}

TEST(ContrastLevel, MeasuredOnTheSampledGreyValues) {
    probe::Front_End engine(70, 200);
    ASSERT_TRUE(engine.ok());
    const int32_t w = 120, h = 100;
    const struct {
        uint8_t dark;
        uint8_t bright;
        int32_t level;
    } cases[] = {{100, 100, 3}, {0, 255, 10}, {20, 200, 6}, {60, 160, 4}};
    for (const auto &c : cases) {
        // Left half dark, right half bright: both ends hold far more than the 1 % clip.
        std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                grey[static_cast<size_t>(y) * w + x] = x < w / 2 ? c.dark : c.bright;
        engine.UseGrey(grey.data(), w, h);
        const int32_t before = ArenaFreeB(&engine.settings().arena);
        int32_t level = 0;
        EXPECT_EQ(ContrastLevel(&engine.settings(), &level, VX_RECT{0, 0, w, h}), 0);
        EXPECT_EQ(level, c.level) << int(c.dark) << " / " << int(c.bright);
        EXPECT_EQ(ArenaFreeB(&engine.settings().arena), before);
    }
}

TEST(EdgeMap, FlatImageSetsNothing) {
    probe::Front_End engine(70, 200);
    const int32_t w = 64, h = 40;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 140);
    engine.UseGrey(grey.data(), w, h);
    engine.BuildEdges(probe::WholeImage(w, h));
    EXPECT_EQ(CountBits(engine.bits(0), w, h), 0);
    EXPECT_EQ(CountBits(engine.bits(1), w, h), 0);
    EXPECT_TRUE(engine.Components(0, 70, 200, probe::WholeImage(w, h)).empty());
    EXPECT_TRUE(engine.Components(1, 70, 200, probe::WholeImage(w, h)).empty());
}

// One pixel of value v in a flat image of 100: the mean of its own window is
// (63 x 100 + v) / 64, so with level 5 it is bright from 106 and dark from 93.
TEST(EdgeMap, BitsNeedMoreThanTheLevelAwayFromTheMean) {
    probe::Front_End engine(70, 200);
    engine.settings().fixedEdgeContrast = 5;
    const int32_t w = 48, h = 20, px = 20, py = 9;
    const struct {
        uint8_t value;
        bool bright;
        bool dark;
    } cases[] = {{105, false, false}, {106, true, false}, {94, false, false}, {93, false, true}};
    for (const auto &c : cases) {
        std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 100);
        grey[static_cast<size_t>(py) * w + px] = c.value;
        engine.UseGrey(grey.data(), w, h);
        engine.BuildEdges(probe::WholeImage(w, h));
        EXPECT_EQ(BitSet(engine.bits(0), w, px, py), c.bright) << int(c.value);
        EXPECT_EQ(BitSet(engine.bits(1), w, px, py), c.dark) << int(c.value);
        EXPECT_EQ(CountBits(engine.bits(0), w, h), c.bright ? 1 : 0);
        EXPECT_EQ(CountBits(engine.bits(1), w, h), c.dark ? 1 : 0);
    }
}

TEST(EdgeMap, FixedLevelReplacesTheMeasuredOne) {
    // A checker of 0 and 255 measures level 10; a fixed level of 3 marks a pixel 6 above
    // a flat neighbourhood that level 10 would not.
    probe::Front_End engine(70, 200);
    const int32_t w = 64, h = 40;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 100);
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t y = 0; y < h; ++y)
            grey[static_cast<size_t>(y) * w + x] = (y / 4) % 2 == 0 ? 0 : 255;
    for (int32_t x = 48; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            grey[static_cast<size_t>(y) * w + x] = (y / 4) % 2 == 0 ? 255 : 0;
    grey[static_cast<size_t>(20) * w + 32] = 106;
    engine.UseGrey(grey.data(), w, h);
    engine.BuildEdges(probe::WholeImage(w, h));
    EXPECT_FALSE(BitSet(engine.bits(0), w, 32, 20));
    engine.settings().fixedEdgeContrast = 3;
    engine.BuildEdges(probe::WholeImage(w, h));
    EXPECT_TRUE(BitSet(engine.bits(0), w, 32, 20));
}

TEST(EdgeMap, OnlyWholeBytesOfColumnsAndInnerRowsAreComputed) {
    // 12 columns: columns 0 .. 7 are computed, 8 .. 11 stay clear; rows 0, 1, H-2 and H-1
    // stay clear. Random grey values set bits almost everywhere else.
    probe::Front_End engine(70, 200);
    engine.settings().fixedEdgeContrast = 3;
    const int32_t w = 12, h = 10;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((i * 97 + (i / w) * 31) % 256);
    engine.UseGrey(grey.data(), w, h);
    engine.BuildEdges(probe::WholeImage(w, h));
    int32_t computed = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool any = BitSet(engine.bits(0), w, x, y) || BitSet(engine.bits(1), w, x, y);
            if (x >= 8 || y < 2 || y > h - 3) {
                EXPECT_FALSE(any) << x << "," << y;
            }
            computed += any ? 1 : 0;
        }
    }
    EXPECT_GT(computed, 20);
}

// The edge map as its rule reads, one pixel at a time: both bit images, every bit outside
// columns 0 .. W8 - 1 of rows 2 .. H - 3 clear.
std::vector<uint8_t> PlainEdgeBits(const std::vector<uint8_t> &grey, int32_t w, int32_t h,
                                   int32_t level, bool bright) {
    const int32_t rowBytes = BitRowBytes(w);
    const int32_t w8 = w & ~7;
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * h, 0);
    if (w8 == 0 || h < 5)
        return bits;
    const auto at = [&](int32_t x, int32_t y) {
        const int32_t c = x < 0 ? -x - 1 : (x >= w8 ? 2 * w8 - 1 - x : x);
        return static_cast<int32_t>(grey[static_cast<size_t>(y) * w + c]);
    };
    for (int32_t y = 2; y <= h - 3; ++y) {
        for (int32_t x = 0; x < w8; ++x) {
            int32_t s = 0;
            for (int32_t dy = -1; dy <= 2; ++dy)
                for (int32_t dx = -7; dx <= 8; ++dx)
                    s += at(x + dx, y + dy);
            const int32_t m = s / 64;
            const int32_t g = at(x, y);
            if (bright ? g > m + level : g < m - level)
                bits[static_cast<size_t>(y) * rowBytes + x / 8] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return bits;
}

// The mean of a column near the right end reads the mirrored columns; computed here the
// slow way (the rule pixel by pixel) for a random image and compared bit for bit.
TEST(EdgeMap, MatchesTheWindowMeanComputedDirectly) {
    probe::Front_End engine(70, 200);
    engine.settings().fixedEdgeContrast = 4;
    const int32_t w = 45, h = 23, w8 = 40;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    uint32_t seed = 12345;
    for (uint8_t &g : grey) {
        seed = seed * 1103515245u + 12345u;
        g = static_cast<uint8_t>(100 + ((seed >> 16) % 40));
    }
    engine.UseGrey(grey.data(), w, h);
    engine.BuildEdges(probe::WholeImage(w, h));
    const std::vector<uint8_t> bright = PlainEdgeBits(grey, w, h, 4, true);
    const std::vector<uint8_t> dark = PlainEdgeBits(grey, w, h, 4, false);
    for (int32_t y = 2; y <= h - 3; ++y) {
        for (int32_t x = 0; x < w8; ++x) {
            EXPECT_EQ(BitSet(engine.bits(0), w, x, y), BitSet(bright.data(), w, x, y))
                << x << "," << y;
            EXPECT_EQ(BitSet(engine.bits(1), w, x, y), BitSet(dark.data(), w, x, y))
                << x << "," << y;
        }
    }
}

// Both bit images equal those of the plain rule byte for byte: random sizes (widths on and
// off whole bytes, too narrow or too low to compute anything, both sides of where the sums
// move from stack A to stack B), fixed levels from 1 to 255, and grey values spread over
// all levels, close around one level (many pixels exactly L from the mean), only 0 and 255,
// or flat with single pixels L and L + 1 away.
TEST(EdgeMap, EqualsThePlainRuleOnRandomImages) {
    probe::Front_End engine(70, 200);
    std::mt19937 random(115);
    const int32_t widths[] = {1,  7,  8,  9,  12, 15, 16,  17,  23,
                              24, 31, 40, 45, 64, 66, 129, 705, 713};
    const int32_t heights[] = {1, 4, 5, 6, 7, 9, 16, 23};
    const int32_t levels[] = {1, 3, 4, 5, 6, 8, 10, 77, 254, 255};
    for (int32_t trial = 0; trial < 400; ++trial) {
        const int32_t w = widths[random() % std::size(widths)];
        const int32_t h = w > 200 ? 6 + static_cast<int32_t>(random() % 3)
                                  : heights[random() % std::size(heights)];
        const int32_t level = levels[random() % std::size(levels)];
        const int32_t kind = trial % 4;
        std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
        const int32_t base = static_cast<int32_t>(random() % 256);
        for (uint8_t &g : grey) {
            int32_t v = 0;
            if (kind == 0)
                v = static_cast<int32_t>(random() % 256);
            else if (kind == 1)
                v = base + static_cast<int32_t>(random() % (2 * level + 5)) - level - 2;
            else if (kind == 2)
                v = random() % 2 == 0 ? 0 : 255;
            else
                v = random() % 16 != 0 ? base
                                       : base + (random() % 2 == 0 ? 1 : -1) *
                                                    (level + static_cast<int32_t>(random() % 2));
            g = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        engine.UseGrey(grey.data(), w, h);
        // Bits left from earlier work: the map must clear every bit it does not set.
        const size_t bytes = static_cast<size_t>(BitRowBytes(w)) * h;
        std::memset(engine.settings().pipeline->bitImageA, 0xA5, bytes);
        std::memset(engine.settings().pipeline->bitImageB, 0x5A, bytes);
        engine.settings().fixedEdgeContrast = static_cast<uint8_t>(level);
        const int32_t freeA = ArenaFreeA(&engine.settings().arena);
        const int32_t freeB = ArenaFreeB(&engine.settings().arena);
        engine.BuildEdges(probe::WholeImage(w, h));
        EXPECT_EQ(ArenaFreeA(&engine.settings().arena), freeA);
        EXPECT_EQ(ArenaFreeB(&engine.settings().arena), freeB);
        for (const bool bright : {true, false}) {
            const std::vector<uint8_t> expected = PlainEdgeBits(grey, w, h, level, bright);
            const uint8_t *got = engine.bits(bright ? 0 : 1);
            ASSERT_EQ(std::vector<uint8_t>(got, got + bytes), expected)
                << "trial " << trial << ": " << w << " x " << h << ", level " << level << ", kind "
                << kind << (bright ? ", bright" : ", dark");
        }
    }
}

} // namespace
} // namespace lpr
