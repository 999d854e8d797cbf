// Connected regions of the motion mask: runs of changed blocks per block row, joined
// into rectangles.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Runs of set mask bytes, one table per labelling; a length of 0 ends a block row.
struct Mask_Run {
    int16_t start; // block column
    int16_t length;
};

// A rectangle of changed blocks. In blocks while labelling, in pixels (times 8) on output;
// right and bottom exclusive.
struct Motion_Region {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t label; // own index, or the component that absorbed it when merged
    int32_t reserved;
    uint8_t merged;
};

constexpr int32_t kMaxMaskRuns = 20000;
constexpr int32_t kMaxMotionComponents = 20000;
// Block columns a label row holds (a 4000-pixel frame has 500).
constexpr int32_t kLabelRowColumns = 10000;
// Regions narrower or shorter than this (in blocks) are dropped.
constexpr int32_t kMinRegionBlockColumns = 8;
constexpr int32_t kMinRegionBlockRows = 2;

// Writes the runs of set bytes of the block rows region.top .. region.bottom - 1 (columns
// region.left .. region.right - 1) into runs, each row ended by a {start, 0} terminator.
// The table holds kMaxMaskRuns entries; rows that would not fit keep only their
// terminator, and a row is cut short rather than leave later rows without theirs.
// Returns the entries written.
int32_t BuildMaskRuns(const uint8_t *mask, int32_t bw, int32_t bh, VX_RECT region, Mask_Run *runs);

// Labels the set blocks of the mask inside region (in blocks) into rectangles at least
// kMinRegionBlockColumns wide and kMinRegionBlockRows tall, and writes the first *count
// of them (capacity in, number out) into regions in pixels. Returns 0; with too little
// work memory *count is 0.
int32_t LabelMotionRegions(const uint8_t *mask, int32_t bw, int32_t bh, VX_RECT region,
                           Motion_Region *regions, int32_t *count, Engine_Settings *settings);

} // namespace lpr
