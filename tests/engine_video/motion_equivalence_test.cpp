// The fast block means and flat-block test of the motion stage against plain per-sample
// forms of their rules, on random frames of odd sizes, random regions and every layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/motion_mask.h"
#include "engine/motion_regions.h"
#include "motion_fixture.h"

namespace lpr {
namespace {

using test::MotionFixture;

constexpr int32_t kMaxWidth = 203;
constexpr int32_t kMaxHeight = 141;
constexpr int32_t kTrials = 300;

struct Frame {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels; // 3 bytes a pixel, or a luma plane in the same buffer
};

// Blocks of a base value with samples spread around it by 0 to 40, some of pure noise, and
// lone outliers, so that both sides of every threshold come up.
Frame RandomFrame(std::mt19937 &rng) {
    Frame f;
    f.width = std::uniform_int_distribution<int32_t>(1, kMaxWidth)(rng);
    f.height = std::uniform_int_distribution<int32_t>(1, kMaxHeight)(rng);
    f.pixels.assign(static_cast<size_t>(f.width) * f.height * 3, 0);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    std::uniform_int_distribution<int32_t> spread(0, 40);
    const int32_t tiles = (f.width * 3 + 23) / 24 * ((f.height + 7) / 8);
    std::vector<int32_t> base(static_cast<size_t>(tiles));
    std::vector<int32_t> spreads(static_cast<size_t>(tiles));
    for (int32_t i = 0; i < tiles; ++i) {
        base[static_cast<size_t>(i)] = byte(rng);
        spreads[static_cast<size_t>(i)] = i % 7 == 0 ? 255 : spread(rng);
    }
    const int32_t tilesPerRow = (f.width * 3 + 23) / 24;
    for (int32_t y = 0; y < f.height; ++y) {
        for (int32_t x = 0; x < f.width * 3; ++x) {
            const size_t tile = static_cast<size_t>(y / 8 * tilesPerRow + x / 24);
            const int32_t s = spreads[tile] == 0 ? 0 : byte(rng) % (spreads[tile] + 1);
            f.pixels[static_cast<size_t>(y) * f.width * 3 + x] =
                static_cast<uint8_t>(std::clamp(base[tile] + s - spreads[tile] / 2, 0, 255));
        }
    }
    // A lone outlier per flat-ish tile, anywhere in it: the sample that decides may come last.
    std::uniform_int_distribution<size_t> anywhere(0, f.pixels.size() - 1);
    for (int32_t i = 0; i < tiles; ++i)
        f.pixels[anywhere(rng)] = static_cast<uint8_t>(byte(rng));
    return f;
}

// A region inside the frame; half of the time its left and top lie on multiples of 8.
VX_RECT RandomRegion(const Frame &f, std::mt19937 &rng) {
    auto pick = [&rng](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    VX_RECT r{pick(0, f.width - 1), pick(0, f.height - 1), 0, 0};
    if (pick(0, 1) == 0) {
        r.left -= r.left % 8;
        r.top -= r.top % 8;
    }
    r.right = pick(0, 3) == 0 ? f.width : pick(r.left + 1, f.width);
    r.bottom = pick(0, 3) == 0 ? f.height : pick(r.top + 1, f.height);
    return r;
}

// The block-mean rule one sample at a time: per row, 8 samples per block column from the
// region's left on, the last block column moved left to stay inside; a row of means out
// whenever a row with y mod 8 = 7 ends.
void PlainBlockMeans(const Frame &f, const VX_RECT &region, bool luma, uint8_t *plane) {
    const int32_t bw = f.width / 8;
    const int32_t bh = f.height / 8;
    const VX_RECT b = RegionInBlocks(region, f.width, f.height);
    std::vector<int32_t> sums(static_cast<size_t>(bw), 0);
    const int32_t lastStart = std::min(region.right, f.width) - 8;
    int32_t planeRow = b.top;
    for (int32_t y = region.top; y < region.bottom; ++y) {
        for (int32_t bx = b.left; bx < b.right; ++bx) {
            const int32_t start = std::max(0, std::min(region.left + 8 * (bx - b.left), lastStart));
            for (int32_t x = start; x < start + 8; ++x) {
                const size_t at = luma ? static_cast<size_t>(y) * f.width + x
                                       : (static_cast<size_t>(y) * f.width + x) * 3;
                sums[static_cast<size_t>(bx)] += f.pixels[at];
            }
        }
        if (y % 8 == 7) {
            if (planeRow < bh) {
                for (int32_t bx = 0; bx < bw; ++bx)
                    plane[planeRow * bw + bx] =
                        static_cast<uint8_t>(sums[static_cast<size_t>(bx)] / 64);
            }
            ++planeRow;
            std::fill(sums.begin(), sums.end(), 0);
        }
    }
}

// The flat-block rule over all 64 samples of each set block of the region.
void PlainDropFlat(const Frame &f, const VX_RECT &region, int32_t step, uint8_t *mask) {
    const int32_t bw = f.width / 8;
    const VX_RECT b = RegionInBlocks(region, f.width, f.height);
    for (int32_t by = b.top; by < b.bottom; ++by) {
        for (int32_t bx = b.left; bx < b.right; ++bx) {
            int32_t least = 255;
            int32_t greatest = 0;
            for (int32_t y = 8 * by; y < 8 * by + 8; ++y) {
                for (int32_t x = 8 * bx; x < 8 * bx + 8; ++x) {
                    const size_t at =
                        (static_cast<size_t>(y) * f.width + x) * step + (step == 3 ? 1 : 0);
                    least = std::min<int32_t>(least, f.pixels[at]);
                    greatest = std::max<int32_t>(greatest, f.pixels[at]);
                }
            }
            if (greatest - least < kMinBlockContrast)
                mask[by * bw + bx] = 0;
        }
    }
}

TEST(MotionEquivalence, BlockMeansMatchThePlainRuleOnRandomFrames) {
    std::mt19937 rng(20261215);
    for (const uint8_t layout : {kPixelLayoutRGB, kPixelLayoutBGR, kPixelLayoutYUV}) {
        MotionFixture fx(kMaxWidth, kMaxHeight, layout);
        ASSERT_EQ(fx.initResult, 0);
        Motion_State *motion = fx.settings.motion;
        for (int32_t trial = 0; trial < kTrials; ++trial) {
            const Frame f = RandomFrame(rng);
            const VX_RECT region = RandomRegion(f, rng);
            const size_t planeBytes = static_cast<size_t>(f.width / 8) * (f.height / 8);
            // The plane written into is the previous one, or zeros after a change of size.
            std::vector<uint8_t> expected(planeBytes, 0);
            if (motion->planeWidth == f.width && motion->planeHeight == f.height)
                std::copy(motion->previousPlane, motion->previousPlane + planeBytes,
                          expected.begin());
            PlainBlockMeans(f, region, layout == kPixelLayoutYUV, expected.data());

            fx.describeSource(f.pixels.data(), f.width, f.height);
            Motion_Region regions[kMaxMotionRegions];
            int32_t count = kMaxMotionRegions;
            DetectMotionRegions(&region, regions, &count, &fx.settings);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), motion->currentPlane))
                << "layout " << int{layout} << " trial " << trial << ": " << f.width << "x"
                << f.height << " region " << region.left << "," << region.top << "," << region.right
                << "," << region.bottom;
        }
    }
}

TEST(MotionEquivalence, FlatBlocksMatchThePlainRuleOnRandomFrames) {
    std::mt19937 rng(1512);
    MotionFixture fx(kMaxWidth, kMaxHeight);
    ASSERT_EQ(fx.initResult, 0);
    for (int32_t trial = 0; trial < kTrials; ++trial) {
        const Frame f = RandomFrame(rng);
        const VX_RECT region = RandomRegion(f, rng);
        const size_t planeBytes = static_cast<size_t>(f.width / 8) * (f.height / 8);
        std::vector<uint8_t> start(planeBytes);
        for (uint8_t &m : start)
            m = static_cast<uint8_t>(rng() % 4 != 0 ? 1 : 0);
        fx.describeSource(f.pixels.data(), f.width, f.height);
        for (const int32_t step : {1, 3}) {
            std::copy(start.begin(), start.end(), fx.mask());
            PlainDropFlat(f, region, step, fx.mask());
            MorphMotionMask(&region, &fx.settings);
            const std::vector<uint8_t> expected(fx.mask(), fx.mask() + planeBytes);

            std::copy(start.begin(), start.end(), fx.mask());
            DropFlatBlocks(&region, &fx.settings, step);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), fx.mask()))
                << "step " << step << " trial " << trial << ": " << f.width << "x" << f.height;
        }
    }
}

} // namespace
} // namespace lpr
