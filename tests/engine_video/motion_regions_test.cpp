/*
 * Exercises the block motion detector and the motion mode on synthetic 320 x 240 RGB frames split
 * into 8 x 8 blocks. Each test builds a MotionFixture, describes a frame to it and calls
 * DetectMotionRegions, which compares each frame with the previous one, so a first call only
 * primes it. The cases pin the size and count of change that is motion, the bounds of a moved
 * patch, restarting on a new frame size, and how a plate found inside a region by a replacement
 * candidate pass is moved into frame coordinates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/driver.h"
#include "engine/motion_regions.h"
#include "motion_fixture.h"

namespace lpr {
namespace {

using test::MotionFixture;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// 40 blocks per row and 30 block rows, 1200 blocks in all.
constexpr int32_t kBw = kWidth / 8;

// A frame of R,G,B pixels whose first n blocks (row by row) are lifted by delta.
std::vector<uint8_t> FrameWithChangedBlocks(int32_t n, int32_t delta) {
    // Only the first byte of each pixel in a changed block moves from 100, so delta -15 leaves 85
    // and 16 gives 116; block b is column b % 40 and row b / 40, so block 45 covers x 40..47, y
    // 8..15.
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3, 100);
    for (int32_t b = 0; b < n; ++b) {
        const int32_t bx = b % kBw;
        const int32_t by = b / kBw;
        for (int32_t y = 8 * by; y < 8 * by + 8; ++y) {
            for (int32_t x = 8 * bx; x < 8 * bx + 8; ++x)
                frame[static_cast<size_t>(y * kWidth + x) * 3] = static_cast<uint8_t>(100 + delta);
        }
    }
    return frame;
}

// The tests pass the block count, 1200, as the mask length.
int32_t CountSet(const uint8_t *mask, int32_t bytes) {
    int32_t n = 0;
    for (int32_t i = 0; i < bytes; ++i)
        n += mask[i] != 0 ? 1 : 0;
    return n;
}

TEST(DetectMotionRegions, NeedsMeansMovedBy16InAtLeast150Blocks) {
    struct Case {
        int32_t blocks;
        int32_t delta;
        bool motion;
        int32_t marked; // changed blocks marked before cleaning (when no motion)
    };
    // A change of 15 either way is not motion and 16 is; at 16, 149 blocks fall short and 150
    // suffice. The marked value -1 is never read, since the mask is counted only when no motion is
    // reported.
    const Case cases[] = {
        {200, 15, false, 0},  {200, -15, false, 0},  {200, 16, true, -1},
        {200, -16, true, -1}, {149, 16, false, 149}, {150, 16, true, -1},
    };
    for (const Case &c : cases) {
        // A fresh fixture per case, so no earlier case's frame is the previous one.
        MotionFixture f(kWidth, kHeight);
        ASSERT_EQ(f.initResult, 0);
        const VX_RECT region{0, 0, kWidth, kHeight};
        Motion_Region regions[kMaxMotionRegions];

        const std::vector<uint8_t> still = FrameWithChangedBlocks(0, 0);
        f.describeSource(still.data(), kWidth, kHeight);
        // Capacity of regions on the way in, number of regions found on the way out.
        int32_t count = kMaxMotionRegions;
        EXPECT_TRUE(DetectMotionRegions(&region, regions, &count, &f.settings))
            << "the first frame is compared with a plane of zeros";

        const std::vector<uint8_t> moved = FrameWithChangedBlocks(c.blocks, c.delta);
        f.describeSource(moved.data(), kWidth, kHeight);
        count = kMaxMotionRegions;
        EXPECT_EQ(DetectMotionRegions(&region, regions, &count, &f.settings), c.motion)
            << c.blocks << " blocks by " << c.delta;
        if (!c.motion) {
            EXPECT_EQ(count, 0);
            // At 149 blocks every changed block is marked yet they are too few for motion; a
            // change of 15 marks none.
            EXPECT_EQ(CountSet(f.mask(), kBw * (kHeight / 8)), c.marked);
        }
    }
}

TEST(DetectMotionRegions, FindsTheTexturedPatchThatMoved) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    const VX_RECT region{0, 0, kWidth, kHeight};
    Motion_Region regions[kMaxMotionRegions];
    // A patch of 160 x 96 pixels at (80, 64) with bands 16 rows high, then 16 pixels
    // higher: every band changes places with its neighbour.
    auto frameWithPatchAt = [](int32_t top) {
        std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3, 90);
        for (int32_t y = top; y < top + 96; ++y) {
            for (int32_t x = 80; x < 240; ++x) {
                // A 16-row shift swaps 40 and 170 across the whole overlap, so every block there
                // changes; the extra 30 on every other pair of columns adds texture.
                const int32_t band = (y - top) / 16 % 2 == 0 ? 40 : 170;
                const uint8_t v = static_cast<uint8_t>(band + (x / 2) % 2 * 30);
                std::memset(&frame[static_cast<size_t>(y * kWidth + x) * 3], v, 3);
            }
        }
        return frame;
    };
    const std::vector<uint8_t> first = frameWithPatchAt(64);
    const std::vector<uint8_t> second = frameWithPatchAt(48);
    f.describeSource(first.data(), kWidth, kHeight);
    int32_t count = kMaxMotionRegions;
    // Primes the detector; its result is not checked.
    DetectMotionRegions(&region, regions, &count, &f.settings);
    f.describeSource(second.data(), kWidth, kHeight);
    count = kMaxMotionRegions;
    ASSERT_TRUE(DetectMotionRegions(&region, regions, &count, &f.settings));
    ASSERT_EQ(count, 1);
    // Whole blocks around the patch's old and new places.
    EXPECT_LE(regions[0].left, 80);
    EXPECT_GE(regions[0].right, 232);
    EXPECT_LE(regions[0].top, 48);
    EXPECT_GE(regions[0].bottom, 152);
    EXPECT_EQ(regions[0].left % 8, 0);
}

TEST(DetectMotionRegions, AFrameOfAnotherSizeStartsAfresh) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    Motion_Region regions[kMaxMotionRegions];
    const std::vector<uint8_t> still = FrameWithChangedBlocks(0, 0);
    // Motion on the first frame of each new size, a change of width or height alone included, and
    // none when a size repeats; one buffer big enough for every size is reused, so only the size
    // differs between steps.
    const struct {
        int32_t width;
        int32_t height;
        bool motion;
    } steps[] = {{kWidth, kHeight, true}, {kWidth, kHeight, false}, {160, 120, true},
                 {160, 120, false},       {kWidth, 120, true},      {kWidth, kHeight, true}};
    for (const auto &s : steps) {
        f.describeSource(still.data(), s.width, s.height);
        const VX_RECT region{0, 0, s.width, s.height};
        int32_t count = kMaxMotionRegions;
        EXPECT_EQ(DetectMotionRegions(&region, regions, &count, &f.settings), s.motion)
            << s.width << "x" << s.height;
    }
}

// A candidate pass that finds one plate at a fixed place of the searched image.
int32_t g_passes = 0;
// Counts each call in g_passes; pass 0 writes one record at (10, 20)..(60, 36) of the searched
// image with score 80 and a cleared detail, and later passes report none.
int32_t OnePlateInRegion(int32_t, int32_t, VX_RECT *, int32_t, Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    ++g_passes;
    if (p->pass != 0) {
        *p->recordCount = 0;
        return 0;
    }
    Plate_Record &r = p->records[0];
    r = Plate_Record{};
    // Nine bytes: the two-byte prefix, six characters and the terminating zero.
    std::memcpy(r.text,
                "\xBE\xA9"
                "A12345",
                9);
    r.left = 10;
    r.top = 20;
    r.right = 60;
    r.bottom = 36;
    r.score = 80;
    p->slotDetails[0] = Plate_Detail{};
    *p->recordCount = 1;
    *p->plateFound = 1;
    return 0;
}

TEST(MotionMode, PlatesOfARegionMoveIntoTheFrameOneRowAboveItsTop) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    const Candidate_Pass previous = SetCandidatePass(&OnePlateInRegion);
    // A textured patch appears at (96, 104): the first frame is changed everywhere, the
    // second only where the patch appeared.
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3, 90);
    Plate_Record records[kMaxPlateRecords];
    const VX_RECT whole{0, 0, kWidth, kHeight};
    int32_t count = 5;
    RecognizePlates(frame.data(), kWidth, kHeight, records, &count, &whole, &f.settings, 1);
    for (int32_t y = 104; y < 200; ++y) {
        for (int32_t x = 96; x < 256; ++x)
            std::memset(&frame[static_cast<size_t>(y * kWidth + x) * 3],
                        ((x / 3 + y / 5) % 2) ? 20 : 230, 3);
    }
    g_passes = 0;
    count = 5;
    RecognizePlates(frame.data(), kWidth, kHeight, records, &count, &whole, &f.settings, 1);
    // Restored before any ASSERT can return, so no later test runs with the replacement pass
    // installed.
    SetCandidatePass(previous);
    // Shows that the second frame's changed region reached the candidate search.
    ASSERT_GT(g_passes, 0);
    // The first plate seen only becomes the tracked candidate: nothing is reported yet.
    EXPECT_EQ(count, 0);
    const Plate_Record &candidate = f.settings.track->candidate;
    const Motion_Region expected{96, 104, 256, 200, 0, 0, 0};
    // The region found is whole blocks around the patch, grown by the cleaning.
    EXPECT_EQ(candidate.left - 10, candidate.right - 60);
    EXPECT_EQ(candidate.top - 20, candidate.bottom - 36);
    EXPECT_EQ((candidate.left - 10) % 8, 0);
    EXPECT_EQ((candidate.top - 20 + 1) % 8, 0) << "shifted by the region's top - 1";
    EXPECT_LE(candidate.left - 10, expected.left);
    EXPECT_LE(candidate.top - 20 + 1, expected.top);
    EXPECT_EQ(candidate.frame, frame.data());
    EXPECT_GE(candidate.year, 2000);
}

} // namespace
} // namespace lpr
