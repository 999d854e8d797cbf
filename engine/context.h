// The engine's settings record, its work arena of two LIFO stacks, and the state blocks
// that live in the arena for the engine's life.
#pragma once

#include <cstdint>

#include "engine/records.h"

namespace lpr {

// Two LIFO stacks carved from two blocks allocated once per engine. Stack A serves small
// scratch, stack B images, crops, bit images, tables and the state blocks.
//
// Every allocation is checked against the stack's end: a demand that would pass it is a
// debug assertion; in release builds the allocation returns null, nothing moves, and
// `exhausted` is set, so the recognition ends with no plate instead of writing past the
// block. Stages return at once when they are handed null.
struct Work_Arena {
    uint8_t *baseA;
    uint8_t *topA; // next free byte
    uint8_t *endA;
    uint8_t *baseB;
    uint8_t *topB;
    uint8_t *endB;
    int32_t lowWaterA; // least free bytes seen, for diagnostics only
    int32_t lowWaterB;
    uint8_t exhausted; // a demand did not fit since the flag was last cleared
};

// Two-level crop of the best reading of a result slot, kept on the system heap between
// calls; grows (free and allocate again) when a larger crop must be kept. Allocated with
// std::malloc: ReleaseEngineContext frees it with std::free.
struct Kept_Crop {
    uint8_t *pixels;
    int32_t width;
    int32_t height;
    int32_t capacity; // bytes allocated
};

// Per-recognition state, from stack B, zeroed at set-up.
struct Pipeline_State {
    const uint8_t *sourcePixels; // image being searched (caller's or a region copy)
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t sourceStride; // bytes per source row
    // Source pixel of grey pixel (x, y) is (sourceScale * x, sourceScale * y): 2 for the
    // half-size grey image, 1 otherwise. Every colour read goes through it.
    int32_t sourceScale;
    const uint8_t *greyImage; // never written through: may be the caller's luma plane
    uint8_t *bitImageA;       // bright edges
    uint8_t *bitImageB;       // dark edges
    int32_t greyWidth;
    int32_t greyHeight;
    uint8_t *cropGrey;
    uint8_t *cropTwoLevel;
    uint8_t *cropCleaned;
    uint8_t *cropWork;
    Plate_Area *currentCandidate;
    int32_t cropWidth;
    int32_t cropHeight;
    Plate_Record *records; // the driver's record array
    int32_t *recordCount;  // capacity on entry to a pass, records after it
    uint8_t *plateFound;   // owned by the driver for one call
    uint8_t textAccepted;
    uint8_t tooNarrow;
    uint8_t pass; // 0: bit image A, 1: bit image B
    Kept_Crop keptCrops[kMaxResultSlots];
    void *blobWorkBoxes; // character stage work areas
    void *keptBoxes;
    void *pixelLists;
    int32_t blobCount;
    int32_t keptBlobCount;
    Plate_Detail slotDetails[kMaxResultSlots];
    Plate_Detail attemptDetail;
};

// The four crop buffers of the candidate being read, each width x height bytes.
struct Crop_Buffers {
    uint8_t *grey;
    uint8_t *twoLevel;
    uint8_t *cleaned;
    uint8_t *work;
};

// Points the pipeline at a candidate and its crop buffers, for binarisation and the
// character stage; DetachCandidateCrop clears them again.
void AttachCandidateCrop(Pipeline_State *pipeline, Plate_Area *candidate,
                         const Crop_Buffers &buffers, int32_t width, int32_t height);
void DetachCandidateCrop(Pipeline_State *pipeline);

// State of the motion regions, from stack B; its planes come from the motion block.
struct Motion_State {
    uint8_t *block; // frame width x frame height x 7 bytes
    int32_t blockBytes;
    int32_t bytesCarved;
    uint8_t *currentPlane; // block means, one byte per 8 x 8 block
    uint8_t *previousPlane;
    uint8_t *maskPlane;
    uint8_t *frameCopy[2]; // frame width x frame height x 3 bytes each
    int32_t planeWidth;    // frame size whose block means the planes hold; 0 before the
    int32_t planeHeight;   // first frame
};

// State of plate tracking, from stack B. The frame copies live on the system heap
// (std::malloc; ReleaseEngineContext frees them).
struct Track_State {
    Plate_Detail keptDetail;
    int32_t trackedWidth; // 0 until the first plate
    int32_t trackedHeight;
    int32_t idleCounter;
    int32_t agreementCounter;
    uint8_t *frameCopyA;
    uint8_t *frameCopyB;
    Plate_Record candidate;
    Plate_Record exchange;
    char history[3][20]; // newest first
};

// One per engine, owned by the handle.
struct Engine_Settings {
    int32_t minPlateWidth;
    int32_t maxPlateWidth;
    int32_t maxImageWidth;  // 4000
    int32_t maxImageHeight; // 4000
    uint8_t fieldOption;
    uint8_t trackingOption;
    uint8_t motionOption;
    uint8_t looseColourOption;
    uint8_t pixelLayout; // kPixelLayoutRGB, kPixelLayoutBGR or kPixelLayoutYUV
    uint8_t *arenaABase;
    int32_t arenaASize;
    uint8_t *arenaBBase;
    int32_t arenaBSize;
    uint16_t preferredProvinces[8]; // character codes ended by 0
    int32_t frameWidth;
    int32_t frameHeight;
    uint8_t rowStep; // 2 when rows are a single field
    uint8_t rowsBottomUp;
    uint8_t rowsPadded;
    uint8_t layout2Enable;
    uint8_t layout5Enable;
    uint8_t layout3Enable;
    uint8_t layout6Enable;
    uint8_t layout7Enable;
    uint8_t allTwoRowOption;
    uint8_t charConfidenceThreshold; // 56
    uint8_t layoutScoreThreshold;    // 60
    Work_Arena arena;
    Pipeline_State *pipeline;
    Motion_State *motion;
    Track_State *track;
    uint8_t fixedEdgeContrast; // 0: measured per image
};

constexpr int32_t kArenaASize = 491520;
constexpr int32_t kArenaBSize = 4000 * 4000 * 15 + 3000000;
constexpr int32_t kArenaBMinimum = 5000000;
constexpr int32_t kMaxImageSide = 4000;

// The settings every engine starts from: the plate width range, the image size limit,
// tracking on, the pixel layout, and its two arenas from std::malloc (not zero-filled: only
// the pages a recognition touches are committed), arena B of arenaBSize bytes. Returns
// false when an arena could not be had. FreeEngineArenas frees what was allocated, after
// ReleaseEngineContext.
bool SetUpEngineSettings(Engine_Settings *settings, int32_t minPlateWidth, int32_t maxPlateWidth,
                         uint8_t pixelLayout, int32_t arenaBSize);
void FreeEngineArenas(Engine_Settings *settings);

// Completes the settings: defaults, arenas, state blocks. Returns 0, or -99 (changing
// nothing) when the plate width range is not 1 <= min <= max, or when the motion block of
// the frame size cannot fit in stack B.
int32_t InitEngineContext(Engine_Settings *settings);

// Gives the state blocks back to stack B and frees the kept crops and the tracking frame
// copies from the system heap. Call before the arena blocks are freed. Returns 0.
int32_t ReleaseEngineContext(Engine_Settings *settings);

void ArenaInit(Work_Arena *arena, uint8_t *baseA, int32_t sizeA, uint8_t *baseB, int32_t sizeB);

// A block of at least size bytes (rounded up to a multiple of 8), or null when it would
// pass the end of the stack.
void *ArenaAllocA(int32_t size, Work_Arena *arena);
void *ArenaAllocB(int32_t size, Work_Arena *arena);

// Frees the block at address and every block taken after it. Null is ignored, so a stage
// may release what it was refused.
void ArenaReleaseA(void *address, Work_Arena *arena);
void ArenaReleaseB(void *address, Work_Arena *arena);

// The last block of B, at address, now has size bytes. Returns address, or null (and
// nothing moves) when it would pass the end.
void *ArenaResizeB(void *address, int32_t size, Work_Arena *arena);

// Bytes left in stack B.
int32_t ArenaFreeB(const Work_Arena *arena);
// Bytes left in stack A.
int32_t ArenaFreeA(const Work_Arena *arena);

} // namespace lpr
