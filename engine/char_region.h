// What the plate text rules do before the characters are classified: cut the characters'
// region out of the plate's grey crop, tame over-bright pixels, invert it, turn the boxes into
// reading boxes, and choose the position pattern of the layout. Kept apart so that training
// tools feed the classifier through exactly the path a plate takes.
#pragma once

#include <cstdint>

#include "engine/char_classifier.h"
#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// The characters' region of a plate crop, taken from stack B.
struct Char_Region {
    uint8_t *pixels; // width x height, rows of width bytes; null when there is none
    int32_t left;    // position in the plate crop
    int32_t top;
    int32_t width;
    int32_t height;
};

// Position pattern of a fitted layout ("*@&&&&&" for layout 0), or null for a layout the
// text rules never see.
const char *LayoutPattern(int32_t layout);

// Cuts the region spanned by count boxes (left, top, right, bottom, inclusive, in plate-crop
// pixels) out of the grey crop (cropWidth x cropHeight, rows of cropWidth bytes) into a block
// of stack B, clips its bright pixels at 1.3 times the mean of the brightest tenth of its top
// rows, and inverts it. readBoxes receives each box as x, y, w, h in the region (each
// excluding its last column and row). Returns the region; pixels is null when the boxes
// span nothing inside the crop or the arena refused the block. Release with
// ArenaReleaseB(region.pixels).
Char_Region PrepareCharRegion(const uint8_t *crop, int32_t cropWidth, int32_t cropHeight,
                              const int16_t (*boxes)[4], int32_t count, uint16_t (*readBoxes)[4],
                              Work_Arena *arena);

// The region preparation and RecognizeCharString in one: reads count characters of a plate
// crop with a pattern. codes and candidates receive count records. Returns 0, or -1 when
// there was nothing to read (codes then have confidence 0).
int32_t ReadPlateCharRegion(const uint8_t *crop, int32_t cropWidth, int32_t cropHeight,
                            const int16_t (*boxes)[4], int32_t count, const char *pattern,
                            Char_Code *codes, Char_Candidates *candidates, Work_Arena *arena,
                            const Char_Model &model = EmbeddedCharModel());

// The region preparation and the classifier's features for each box, exactly as a plate's
// characters reach the classifier; features receives count x 512 bytes. Returns 0, or -1
// when there was nothing to read (features then 0).
int32_t PlateCharFeatures(const uint8_t *crop, int32_t cropWidth, int32_t cropHeight,
                          const int16_t (*boxes)[4], int32_t count, uint8_t *features,
                          Work_Arena *arena);

} // namespace lpr
