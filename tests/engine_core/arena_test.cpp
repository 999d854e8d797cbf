/*
 * Tests the two-stack work arena and the engine context built on it. ArenaInit sets two bump
 * stacks over caller blocks A and B; allocations round up to eight bytes, releasing a block drops
 * its stack's top back to that block, the last block of B can be resized in place, and demands
 * past the end return nullptr and set the exhausted flag. InitEngineContext checks the plate width
 * range, fills defaults and carves zeroed pipeline, motion and tracking state from B in that
 * order, with an optional motion block sized from the frame. ReleaseEngineContext gives B back
 * whole and releases the buffers held on that state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/context.h"

namespace lpr {
namespace {

// Settings over two heap blocks of the given sizes, as the interface would fill them.
struct SettingsFixture {
    // The fixture owns both blocks, so they outlive the settings that point into them.
    std::vector<uint8_t> blockA;
    std::vector<uint8_t> blockB;
    Engine_Settings settings{};

    // Defaults 70 and 400 form an accepted width range; the width test overrides them.
    SettingsFixture(int32_t sizeA, int32_t sizeB, int32_t minWidth = 70, int32_t maxWidth = 400)
        : blockA(static_cast<size_t>(sizeA)), blockB(static_cast<size_t>(sizeB)) {
        settings.minPlateWidth = minWidth;
        settings.maxPlateWidth = maxWidth;
        settings.maxImageWidth = kMaxImageSide;
        settings.maxImageHeight = kMaxImageSide;
        settings.arenaABase = blockA.data();
        settings.arenaASize = sizeA;
        settings.arenaBBase = blockB.data();
        settings.arenaBSize = sizeB;
        // The frame size only matters when motionOption is set; the motion tests rely on 2000 x
        // 2000 or change it.
        settings.frameWidth = 2000;
        settings.frameHeight = 2000;
    }
};

TEST(WorkArena, AllocationsRoundUpToEightBytes) {
    struct Case {
        int32_t size;
        int32_t taken;
    };
    // The amount taken is the request rounded up to a multiple of eight: 0 takes nothing, 1..8
    // take 8, 9..16 take 16, 17 takes 24.
    const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {0, 0}, {15, 16}, {16, 16}, {17, 24}};
    std::vector<uint8_t> a(256), b(256);
    for (const Case &c : cases) {
        // A fresh arena for each case, so each first allocation lands at the block's start.
        Work_Arena arena{};
        ArenaInit(&arena, a.data(), 256, b.data(), 256);
        void *blockA = ArenaAllocA(c.size, &arena);
        void *blockB = ArenaAllocB(c.size, &arena);
        EXPECT_EQ(blockA, a.data()) << c.size;
        EXPECT_EQ(blockB, b.data()) << c.size;
        EXPECT_EQ(arena.topA - a.data(), c.taken) << c.size;
        // ArenaFreeB reports the bytes left in B, so 256 minus it is what the allocation took.
        EXPECT_EQ(256 - ArenaFreeB(&arena), c.taken) << c.size;
    }
}

TEST(WorkArena, ReleaseFreesTheBlockAndEveryLaterOne) {
    std::vector<uint8_t> a(256), b(256);
    Work_Arena arena{};
    ArenaInit(&arena, a.data(), 256, b.data(), 256);
    void *first = ArenaAllocB(10, &arena);
    void *second = ArenaAllocB(20, &arena);
    ArenaAllocB(30, &arena);
    // The 10-byte block took 16, so the second starts at offset 16.
    EXPECT_EQ(second, b.data() + 16);
    // Releasing the second block also frees the 32 bytes of the third above it, leaving only the
    // first block's 16.
    ArenaReleaseB(second, &arena);
    EXPECT_EQ(ArenaFreeB(&arena), 256 - 16);
    ArenaReleaseB(first, &arena);
    EXPECT_EQ(ArenaFreeB(&arena), 256);
    // The next block starts where the released one did.
    EXPECT_EQ(ArenaAllocB(4, &arena), first);

    void *scratch = ArenaAllocA(40, &arena);
    ArenaAllocA(8, &arena);
    ArenaReleaseA(scratch, &arena);
    // Releasing the 40-byte block frees the 8 taken after it too, so A is whole again.
    EXPECT_EQ(ArenaFreeA(&arena), 256);
    ArenaReleaseA(nullptr, &arena); // a refused block releases nothing
    EXPECT_EQ(ArenaFreeA(&arena), 256);
}

TEST(WorkArena, ResizeMovesTheTopToTheLastBlocksNewEnd) {
    std::vector<uint8_t> a(64), b(1024);
    Work_Arena arena{};
    ArenaInit(&arena, a.data(), 64, b.data(), 1024);
    ArenaAllocB(24, &arena);
    // Taking all that is left makes this the last block of B, which the resizes below grow or
    // shrink in place.
    void *last = ArenaAllocB(ArenaFreeB(&arena), &arena); // all that is left
    EXPECT_EQ(ArenaFreeB(&arena), 0);
    // 99 rounds to 104 and the 24 before it is already a multiple of eight, giving 1024 - 24 - 104
    // free; 200 needs no rounding.
    EXPECT_EQ(ArenaResizeB(last, 99, &arena), last);
    EXPECT_EQ(ArenaFreeB(&arena), 1024 - 24 - 104);
    EXPECT_EQ(ArenaResizeB(last, 200, &arena), last);
    EXPECT_EQ(ArenaFreeB(&arena), 1024 - 24 - 200);
}

TEST(WorkArena, DemandPastTheEndIsRefusedNotWritten) {
    std::vector<uint8_t> a(64), b(128);
    Work_Arena arena{};
    ArenaInit(&arena, a.data(), 64, b.data(), 128);
    // 120 leaves 8 bytes; 9 would take 16, so it is refused, the flag is set and the top stays
    // put.
    ASSERT_NE(ArenaAllocB(120, &arena), nullptr);
    EXPECT_EQ(arena.exhausted, 0);
    EXPECT_EQ(ArenaAllocB(9, &arena), nullptr);
    EXPECT_EQ(arena.exhausted, 1);
    EXPECT_EQ(ArenaFreeB(&arena), 8); // nothing moved
    // The remaining 8 bytes still fit exactly after the refusal.
    EXPECT_NE(ArenaAllocB(8, &arena), nullptr);
    // A refuses 65, which rounds to 72 past its 64 bytes, and a negative size, so a 64-byte block
    // still fits at its start.
    EXPECT_EQ(ArenaAllocA(65, &arena), nullptr);
    EXPECT_EQ(ArenaAllocA(-1, &arena), nullptr);
    EXPECT_EQ(ArenaFreeA(&arena), 64);
    void *blockA = ArenaAllocA(64, &arena);
    EXPECT_EQ(blockA, a.data());
    // Growing the last block of B past the end is refused too.
    ArenaInit(&arena, a.data(), 64, b.data(), 128);
    void *last = ArenaAllocB(16, &arena);
    // 129 rounds past the 128-byte block, so the resize is refused and the block keeps its 16
    // bytes, leaving 112 free.
    EXPECT_EQ(ArenaResizeB(last, 129, &arena), nullptr);
    EXPECT_EQ(ArenaFreeB(&arena), 112);
    EXPECT_EQ(arena.exhausted, 1);
}

TEST(EngineContext, PlateWidthRangeIsChecked) {
    struct Case {
        int32_t minWidth;
        int32_t maxWidth;
        int32_t expected;
    };
    // -99 for a zero minimum, a zero maximum or a minimum above the maximum; equal bounds are
    // accepted, down to 1 by 1.
    const Case cases[] = {{0, 400, -99}, {70, 0, -99}, {300, 200, -99},
                          {200, 200, 0}, {1, 1, 0},    {70, 400, 0}};
    for (const Case &c : cases) {
        SettingsFixture f(1024, 1 << 20, c.minWidth, c.maxWidth);
        EXPECT_EQ(InitEngineContext(&f.settings), c.expected) << c.minWidth << "," << c.maxWidth;
        // Only accepted settings are released; refused ones took nothing.
        if (c.expected != 0) {
            // Refused before anything was taken from the arena.
            EXPECT_EQ(f.settings.pipeline, nullptr);
            EXPECT_EQ(f.settings.arena.baseB, nullptr);
        } else {
            ReleaseEngineContext(&f.settings);
        }
    }
}

TEST(EngineContext, SetsDefaultsAndTakesZeroedStateBlocksInOrder) {
    SettingsFixture f(1024, 1 << 20);
    // Filling B with 0xAB first shows the state blocks are zeroed: the null pointers and zero
    // counts below would otherwise read 0xAB bytes.
    std::memset(f.blockB.data(), 0xAB, f.blockB.size());
    // A nonzero value on input is reset to 0 by init.
    f.settings.fixedEdgeContrast = 7;
    ASSERT_EQ(InitEngineContext(&f.settings), 0);
    const Engine_Settings &s = f.settings;
    EXPECT_EQ(s.charConfidenceThreshold, 56);
    EXPECT_EQ(s.layoutScoreThreshold, 60);
    EXPECT_EQ(s.layout2Enable, 1);
    EXPECT_EQ(s.layout5Enable, 1);
    EXPECT_EQ(s.layout3Enable, 1);
    EXPECT_EQ(s.layout6Enable, 0);
    EXPECT_EQ(s.layout7Enable, 1);
    EXPECT_EQ(s.allTwoRowOption, 0);
    EXPECT_EQ(s.fixedEdgeContrast, 0);
    EXPECT_EQ(s.rowStep, 1);
    // The pipeline state is carved first, at B's base, with motion and then tracking state at
    // higher addresses.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(s.pipeline), f.blockB.data());
    EXPECT_LT(reinterpret_cast<uint8_t *>(s.pipeline), reinterpret_cast<uint8_t *>(s.motion));
    EXPECT_LT(reinterpret_cast<uint8_t *>(s.motion), reinterpret_cast<uint8_t *>(s.track));
    EXPECT_EQ(s.pipeline->records, nullptr);
    EXPECT_EQ(s.pipeline->slotDetails[19].charCount, 0);
    EXPECT_EQ(s.track->trackedWidth, 0);
    EXPECT_EQ(s.motion->block, nullptr); // no motion option, no motion block
    ReleaseEngineContext(&f.settings);
    // Release gives back all of B, the state blocks included.
    EXPECT_EQ(ArenaFreeB(&f.settings.arena), 1 << 20);
}

TEST(EngineContext, FieldOptionGivesRowStepTwo) {
    for (uint8_t field : {uint8_t{0}, uint8_t{1}}) {
        SettingsFixture f(1024, 1 << 20);
        f.settings.fieldOption = field;
        ASSERT_EQ(InitEngineContext(&f.settings), 0);
        // rowStep is 2 with the field option and 1 without.
        EXPECT_EQ(f.settings.rowStep, field ? 2 : 1);
        ReleaseEngineContext(&f.settings);
    }
}

TEST(EngineContext, MotionBlockOfA2000By2000Frame) {
    // 32,000,000 bytes of B hold the 28,000,000-byte motion block as well as the state.
    SettingsFixture f(1024, 32000000);
    f.settings.motionOption = 1;
    ASSERT_EQ(InitEngineContext(&f.settings), 0);
    const Motion_State *m = f.settings.motion;
    ASSERT_NE(m->block, nullptr);
    // From the block's start come three planes 62500 bytes apart, then two frame copies 12,000,000
    // apart; bytesCarved counts them, 24,187,500 bytes, below blockBytes.
    EXPECT_EQ(m->blockBytes, 28000000);
    EXPECT_EQ(m->previousPlane - m->currentPlane, 62500);
    EXPECT_EQ(m->maskPlane - m->previousPlane, 62500);
    EXPECT_EQ(m->frameCopy[0] - m->maskPlane, 62500);
    EXPECT_EQ(m->frameCopy[1] - m->frameCopy[0], 12000000);
    EXPECT_EQ(m->bytesCarved, 3 * 62500 + 2 * 12000000);
    EXPECT_EQ(m->currentPlane, m->block);
    // The block's last byte reads 0 on a B filled with nothing else, so the zeroing covers the
    // whole block, not only the carved part.
    EXPECT_EQ(m->block[27999999], 0);
    ReleaseEngineContext(&f.settings);
    EXPECT_EQ(ArenaFreeB(&f.settings.arena), 32000000);
}

TEST(EngineContext, MotionBlockThatCannotFitIsRefused) {
    struct Case {
        int32_t width;
        int32_t height;
    };
    // 28,000,000 bytes do not fit a 27,000,000-byte stack; sizes that would wrap in 32
    // bits and frames with no pixels are refused too.
    const Case cases[] = {{2000, 2000}, {40000, 40000}, {0, 100}, {100, -1}, {70000, 1}};
    for (const Case &c : cases) {
        SettingsFixture f(1024, 27000000);
        f.settings.motionOption = 1;
        f.settings.frameWidth = c.width;
        f.settings.frameHeight = c.height;
        // Each case is refused with -99 and leaves the pipeline pointer null, so nothing stays
        // taken from B.
        EXPECT_EQ(InitEngineContext(&f.settings), -99) << c.width << "x" << c.height;
        EXPECT_EQ(f.settings.pipeline, nullptr);
    }
}

TEST(EngineContext, ReleaseFreesKeptCropsAndTrackingFrames) {
    SettingsFixture f(1024, 1 << 20);
    ASSERT_EQ(InitEngineContext(&f.settings), 0);
    // Heap buffers on two crop slots and on both tracking frame copies, plus a stray block in B,
    // are what ReleaseEngineContext must clean up here.
    f.settings.pipeline->keptCrops[0].pixels = static_cast<uint8_t *>(std::malloc(100));
    f.settings.pipeline->keptCrops[19].pixels = static_cast<uint8_t *>(std::malloc(10));
    f.settings.track->frameCopyA = static_cast<uint8_t *>(std::malloc(300));
    f.settings.track->frameCopyB = static_cast<uint8_t *>(std::malloc(300));
    ArenaAllocB(4096, &f.settings.arena); // a stage's block left behind
    // Release returns 0, restores B to full size despite the 4096-byte block, and clears the
    // pipeline pointer.
    EXPECT_EQ(ReleaseEngineContext(&f.settings), 0);
    EXPECT_EQ(ArenaFreeB(&f.settings.arena), 1 << 20);
    EXPECT_EQ(f.settings.pipeline, nullptr);
    // The leak checker of the sanitizer build sees anything left behind.
}

} // namespace
} // namespace lpr
