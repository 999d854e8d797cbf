// The two packed edge images of the working grey image: bits clearly brighter (image A)
// or clearly darker (image B) than the mean of their 16 x 4 neighbourhood.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// The level a range of grey values (bright end minus dark end) gives: 3 to 10.
int32_t ContrastLevelForRange(int32_t range);

// Counts into histogram (256 entries, cleared by the caller) the grey values the contrast
// level is measured on: every fourth row and column from 8 to 8 before the far ends, inside
// the region. Returns how many were counted.
uint32_t SampleGreyHistogram(const uint8_t *grey, int32_t w, int32_t h, VX_RECT region,
                             uint32_t *histogram);

// Measures the contrast level (3 to 10) on a sparse sample of the working grey image
// inside the region; stores it in *level. Returns 0.
int32_t ContrastLevel(Engine_Settings *settings, int32_t *level, VX_RECT region);

// Fills both bit images of the pipeline from its grey image. The region only serves to
// measure the contrast level when the settings fix none. Returns 0.
int32_t BuildEdgeMap(Engine_Settings *settings, int32_t halfSize, VX_RECT region);

} // namespace lpr
