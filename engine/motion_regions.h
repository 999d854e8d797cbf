// Change detection between the frames of a video stream: 8 x 8 block means of each frame
// against those of the previous one, cleaned and labelled into the regions to search.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/motion_labels.h"
#include "engine/records.h"

namespace lpr {

// Regions the driver searches per frame.
constexpr int32_t kMaxMotionRegions = 10;
// A block changed when its mean moved by more than this.
constexpr int32_t kMinBlockMeanChange = 15;
// A frame with fewer changed blocks has no motion.
constexpr int32_t kMinChangedBlocks = 150;

// Compares the block means of the pipeline's source inside region (pixels; left and top
// on multiples of 8) with those of the previous frame. True when enough blocks changed:
// regions then holds the first *count (capacity in, number out) regions of change, in
// pixels. False otherwise, with *count 0. A frame of another size than the previous one
// is compared with nothing (as the first frame is).
bool DetectMotionRegions(const VX_RECT *region, Motion_Region *regions, int32_t *count,
                         Engine_Settings *settings);

} // namespace lpr
