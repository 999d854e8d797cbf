// The 4-connected blobs of a plate's cleaned two-level image, and the list records the
// character segmentation works on.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// One per 4-connected component, in order of discovery (record label - 1).
struct Blob_Work_Record {
    int16_t left; // inclusive box
    int16_t top;
    int16_t right;
    int16_t bottom;
    int32_t pixelCount;
    int32_t firstPixel; // index of its first entry in the shared pixel list
    uint16_t label;     // from 1
};

struct Blob_Pixel {
    int16_t x;
    int16_t y;
};

// A blob of character height, or a box assembled from several blobs.
struct Kept_Blob {
    int16_t left; // inclusive box
    int16_t top;
    int16_t right;
    int16_t bottom;
    uint16_t label;
    uint8_t used;
};

constexpr uint16_t kAssembledLabel = 0xFFFF;

// Bytes per plate pixel of the three blob buffers: room for one blob per pixel.
constexpr int32_t kBlobWorkBytesPerPixel = 32;
constexpr int32_t kKeptBlobBytesPerPixel = 12;
constexpr int32_t kPixelListBytesPerPixel = 4;
static_assert(sizeof(Blob_Work_Record) <= kBlobWorkBytesPerPixel, "work record fits its room");
static_assert(sizeof(Kept_Blob) <= kKeptBlobBytesPerPixel, "kept record fits its room");
static_assert(sizeof(Blob_Pixel) <= kPixelListBytesPerPixel, "pixel entry fits its room");

// A list of kept blobs with a fixed capacity: an insertion into a full list is refused.
struct Kept_Blob_List {
    Kept_Blob *items;
    int32_t count;
    int32_t capacity;
};

// Inserts at position at (0..count); false, changing nothing, when the list is full.
bool InsertKeptBlob(Kept_Blob_List *list, int32_t at, const Kept_Blob &blob);
// Removes position at; later records move up.
void RemoveKeptBlob(Kept_Blob_List *list, int32_t at);

// Labels the pipeline's cleaned plate image into its work image and blob buffers: every
// blob whose height (rows) is at most sizeRef / 2 or above 5 sizeRef is cleared from the
// work image, the others become kept records. Returns 0.
int32_t LabelCharBlobs(int32_t sizeRef, Engine_Settings *settings);

// position holds x, y; y is the row to start from. Receives the first pixel equal to 1 of
// the work image in row-major order from the start of that row, or (-1, -1).
void FindFirstSetPixel(int16_t position[2], Engine_Settings *settings);

// The blob's box as a character box.
PlateRECT BoxOf(const Kept_Blob &blob);

} // namespace lpr
