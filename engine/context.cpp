/*
 * Manages an engine's two bump-pointer work stacks and the state blocks kept in stack B.
 * Allocating moves a stack's top up by the request rounded to 8 bytes and records the least free
 * space seen; releasing moves the top back down to a block's address, which drops every block
 * taken after it, so blocks are given back in reverse order. SetUpEngineSettings allocates the
 * arena blocks, InitEngineContext sets defaults and carves the pipeline, motion and tracking
 * states (and, in motion mode, the motion block) from B, ReleaseEngineContext frees their
 * heap-held buffers and rewinds B, and FreeEngineArenas frees the blocks last.
 */
#include "engine/context.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace lpr {
namespace {

// Adds 7 and clears the low three bits: 13 gives 20 & ~7 = 16, 16 stays 16, 0 stays 0. Done in 64
// bits so a size near the int32 limit cannot wrap.
int64_t RoundUp8(int64_t size) {
    return (size + 7) & ~int64_t{7};
}

// Keeps the smallest top-to-end distance seen so far; it is called after each successful upward
// move of a top, so the field records the stack's peak use.
void NoteLowWater(int32_t *lowWater, const uint8_t *top, const uint8_t *end) {
    const int32_t left = static_cast<int32_t>(end - top);
    if (left < *lowWater)
        *lowWater = left;
}

// Shared by both stacks: the block starts at the current top, which then moves up by the rounded
// size. Example: with 20 bytes left, a request for 13 rounds to 16 and fits, leaving 4; a request
// for 17 rounds to 24 and is refused.
void *Alloc(int32_t size, uint8_t **top, uint8_t *end, int32_t *lowWater, Work_Arena *arena) {
    const int64_t rounded = RoundUp8(size);
    // A demand past the end is refused in every build: the stages end with no plate, which
    // the tests and the sanitizer build then exercise as it runs on the phone.
    if (size < 0 || rounded > end - *top) {
        // The flag belongs to the whole arena, not one stack, and is never cleared here on
        // success; ArenaInit and the driver at the start of a call clear it.
        arena->exhausted = 1;
        return nullptr;
    }
    uint8_t *block = *top;
    *top += rounded;
    NoteLowWater(lowWater, *top, end);
    return block;
}

// Rewinding top to address frees that block and every later one. An address outside base .. top is
// ignored once past the debug assertion; an address equal to top changes nothing.
void Release(void *address, uint8_t **top, uint8_t *base) {
    if (address == nullptr)
        return;
    uint8_t *at = static_cast<uint8_t *>(address);
    // Only a block of this stack that is still taken can be released.
    assert(at >= base && at <= *top);
    if (at < base || at > *top)
        return;
    *top = at;
}

} // namespace

// Both stacks start empty, with their low-water marks at the full size so the first allocation
// lowers them. The sizes are taken as given.
void ArenaInit(Work_Arena *arena, uint8_t *baseA, int32_t sizeA, uint8_t *baseB, int32_t sizeB) {
    arena->baseA = baseA;
    arena->topA = baseA;
    arena->endA = baseA + sizeA;
    arena->baseB = baseB;
    arena->topB = baseB;
    arena->endB = baseB + sizeB;
    arena->lowWaterA = sizeA;
    arena->lowWaterB = sizeB;
    arena->exhausted = 0;
}

void *ArenaAllocA(int32_t size, Work_Arena *arena) {
    return Alloc(size, &arena->topA, arena->endA, &arena->lowWaterA, arena);
}

void *ArenaAllocB(int32_t size, Work_Arena *arena) {
    return Alloc(size, &arena->topB, arena->endB, &arena->lowWaterB, arena);
}

void ArenaReleaseA(void *address, Work_Arena *arena) {
    Release(address, &arena->topA, arena->baseA);
}

void ArenaReleaseB(void *address, Work_Arena *arena) {
    Release(address, &arena->topB, arena->baseB);
}

// Moves top to at plus the new rounded size, so any block taken after at is discarded along with
// the old size. Room is measured from at, not from top, so shrinking always fits and growing can
// use the space the block already held.
void *ArenaResizeB(void *address, int32_t size, Work_Arena *arena) {
    uint8_t *at = static_cast<uint8_t *>(address);
    assert(at >= arena->baseB && at <= arena->topB);
    if (at == nullptr || at < arena->baseB || at > arena->topB)
        return nullptr;
    if (size < 0 || RoundUp8(size) > arena->endB - at) {
        arena->exhausted = 1;
        return nullptr;
    }
    arena->topB = at + RoundUp8(size);
    NoteLowWater(&arena->lowWaterB, arena->topB, arena->endB);
    return address;
}

int32_t ArenaFreeB(const Work_Arena *arena) {
    return static_cast<int32_t>(arena->endB - arena->topB);
}

int32_t ArenaFreeA(const Work_Arena *arena) {
    return static_cast<int32_t>(arena->endA - arena->topA);
}

// Sets only the plate widths, image limits, tracking, pixel layout and arenas; fieldOption,
// motionOption and the frame size are left for the caller to set before InitEngineContext. A
// non-positive arenaBSize skips B's allocation and so makes the call return false. Both pointers
// are stored even on failure, so FreeEngineArenas frees whichever block was obtained.
bool SetUpEngineSettings(Engine_Settings *settings, int32_t minPlateWidth, int32_t maxPlateWidth,
                         uint8_t pixelLayout, int32_t arenaBSize) {
    settings->minPlateWidth = minPlateWidth;
    settings->maxPlateWidth = maxPlateWidth;
    settings->maxImageWidth = kMaxImageSide;
    settings->maxImageHeight = kMaxImageSide;
    settings->trackingOption = 1;
    settings->pixelLayout = pixelLayout;
    settings->arenaABase = static_cast<uint8_t *>(std::malloc(kArenaASize));
    settings->arenaASize = kArenaASize;
    settings->arenaBBase =
        arenaBSize > 0 ? static_cast<uint8_t *>(std::malloc(arenaBSize)) : nullptr;
    settings->arenaBSize = arenaBSize;
    return settings->arenaABase != nullptr && settings->arenaBBase != nullptr;
}

// Frees in reverse order of allocation and nulls both pointers, so a second call frees nothing
// twice.
void FreeEngineArenas(Engine_Settings *settings) {
    std::free(settings->arenaBBase);
    std::free(settings->arenaABase);
    settings->arenaBBase = nullptr;
    settings->arenaABase = nullptr;
}

int32_t InitEngineContext(Engine_Settings *settings) {
    // Checked before anything is written: min 120 with max 80 returns -99 with the arena and state
    // pointers untouched.
    if (settings->minPlateWidth < 1 || settings->maxPlateWidth < 1 ||
        settings->minPlateWidth > settings->maxPlateWidth) {
        return -99;
    }

    // The motion block must fit beside the state blocks; sized in 64 bits so that no
    // frame size can wrap it.
    const int64_t frameW = settings->frameWidth;
    const int64_t frameH = settings->frameHeight;
    // Seven bytes per pixel cover the carving below: two frame copies at 3 bytes per pixel plus
    // three planes of one byte per 8 x 8 block.
    const int64_t motionBytes = frameW * frameH * 7;
    const int64_t stateBytes = RoundUp8(sizeof(Pipeline_State)) + RoundUp8(sizeof(Motion_State)) +
                               RoundUp8(sizeof(Track_State));
    // Sides up to 0xFFFF keep w * h * 7 within 64 bits and each side within int32. The whole of B
    // is compared because the three state blocks are the first allocations after ArenaInit.
    // Passing this check also keeps motionBytes within int32 for the cast below.
    if (settings->motionOption != 0 &&
        (frameW < 1 || frameH < 1 || frameW > 0xFFFF || frameH > 0xFFFF ||
         motionBytes + stateBytes > settings->arenaBSize)) {
        return -99;
    }

    // Defaults are written only after the checks pass, so a refused call leaves them as they were.
    settings->charConfidenceThreshold = 56;
    settings->layoutScoreThreshold = 60;
    settings->rowsBottomUp = 0;
    settings->rowsPadded = 0;
    settings->layout2Enable = 1;
    settings->layout5Enable = 1;
    settings->layout3Enable = 1;
    settings->layout6Enable = 0;
    settings->layout7Enable = 1;
    settings->allTwoRowOption = 0;
    settings->fixedEdgeContrast = 0;
    settings->rowStep = settings->fieldOption != 0 ? 2 : 1;

    // ArenaInit resets both stacks, dropping any blocks of a previous context.
    Work_Arena *arena = &settings->arena;
    ArenaInit(arena, settings->arenaABase, settings->arenaASize, settings->arenaBBase,
              settings->arenaBSize);

    // This order makes the pipeline state the lowest block in B, so releasing it later rewinds B
    // past all three and the motion block.
    settings->pipeline = static_cast<Pipeline_State *>(ArenaAllocB(sizeof(Pipeline_State), arena));
    settings->motion = static_cast<Motion_State *>(ArenaAllocB(sizeof(Motion_State), arena));
    settings->track = static_cast<Track_State *>(ArenaAllocB(sizeof(Track_State), arena));
    if (settings->pipeline == nullptr || settings->motion == nullptr ||
        settings->track == nullptr) {
        // Releasing the pipeline block rewinds B past whichever of the three were taken; a null
        // pipeline is ignored.
        ArenaReleaseB(settings->pipeline, arena);
        settings->pipeline = nullptr;
        settings->motion = nullptr;
        settings->track = nullptr;
        return -99;
    }
    // Zeroing gives each state its empty values, such as tracked and plane sizes of 0 before the
    // first frame; sourceScale 1 then means the grey image is at source size.
    std::memset(settings->pipeline, 0, sizeof(Pipeline_State));
    std::memset(settings->motion, 0, sizeof(Motion_State));
    std::memset(settings->track, 0, sizeof(Track_State));
    settings->pipeline->sourceScale = 1;

    // The motion block is taken only in motion mode, directly after the tracking state.
    if (settings->motionOption != 0) {
        const int32_t w = static_cast<int32_t>(frameW);
        const int32_t h = static_cast<int32_t>(frameH);
        const int32_t blockBytes = static_cast<int32_t>(motionBytes);
        Motion_State *motion = settings->motion;
        motion->block = static_cast<uint8_t *>(ArenaAllocB(blockBytes, arena));
        motion->blockBytes = blockBytes;
        std::memset(motion->block, 0, static_cast<size_t>(blockBytes));
        // Example for 640 x 480: block 2,150,400 bytes; each plane (80 x 480) / 8 = 4,800 bytes;
        // each frame copy 921,600 bytes; bytesCarved = 3 x 4,800 + 2 x 921,600 = 1,857,600, within
        // the block.
        const int32_t planeBytes = ((w / 8) * h) / 8;
        const int32_t frameBytes = w * h * 3;
        // Carved contiguously from the block's start: the three planes, then the two frame copies.
        uint8_t *carve = motion->block;
        motion->currentPlane = carve;
        carve += planeBytes;
        motion->previousPlane = carve;
        carve += planeBytes;
        motion->maskPlane = carve;
        carve += planeBytes;
        motion->frameCopy[0] = carve;
        carve += frameBytes;
        motion->frameCopy[1] = carve;
        carve += frameBytes;
        motion->bytesCarved = static_cast<int32_t>(carve - motion->block);
    }
    return 0;
}

// The heap buffers are freed while the state blocks can still be read; once B is rewound, later
// allocations may overwrite them. A second call finds null pointers and only clears them again.
int32_t ReleaseEngineContext(Engine_Settings *settings) {
    Pipeline_State *pipeline = settings->pipeline;
    Track_State *track = settings->track;
    if (pipeline != nullptr) {
        // Each kept crop is freed and zeroed, so its capacity reads 0 and a later context starts
        // without one.
        for (Kept_Crop &crop : pipeline->keptCrops) {
            std::free(crop.pixels);
            crop = Kept_Crop{};
        }
    }
    if (track != nullptr) {
        std::free(track->frameCopyA);
        std::free(track->frameCopyB);
        track->frameCopyA = nullptr;
        track->frameCopyB = nullptr;
    }
    // The pipeline state is the first block of B: releasing to it gives back the motion
    // and tracking states and the motion block with it.
    if (pipeline != nullptr)
        ArenaReleaseB(pipeline, &settings->arena);
    settings->pipeline = nullptr;
    settings->motion = nullptr;
    settings->track = nullptr;
    return 0;
}

// Only pointers are stored, so the buffers must stay in place until DetachCandidateCrop.
void AttachCandidateCrop(Pipeline_State *pipeline, Plate_Area *candidate,
                         const Crop_Buffers &buffers, int32_t width, int32_t height) {
    pipeline->cropGrey = buffers.grey;
    pipeline->cropTwoLevel = buffers.twoLevel;
    pipeline->cropCleaned = buffers.cleaned;
    pipeline->cropWork = buffers.work;
    pipeline->currentCandidate = candidate;
    pipeline->cropWidth = width;
    pipeline->cropHeight = height;
}

// Clears the pointers and the candidate but leaves cropWidth and cropHeight as they were.
void DetachCandidateCrop(Pipeline_State *pipeline) {
    pipeline->cropGrey = nullptr;
    pipeline->cropTwoLevel = nullptr;
    pipeline->cropCleaned = nullptr;
    pipeline->cropWork = nullptr;
    pipeline->currentCandidate = nullptr;
}

} // namespace lpr
