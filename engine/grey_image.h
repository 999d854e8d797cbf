// The working grey image made from the source image of the pipeline.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// Fills grey (greyWidth x greyHeight, rows of greyWidth bytes) from the pipeline's source:
// grey(x, y) comes from source pixel (scale x, scale y); (red + green) / 2 for the packed
// layouts, the luma sample for the planar one.
void FillGreyImage(const Pipeline_State &pipeline, uint8_t pixelLayout, int32_t scale,
                   uint8_t *grey, int32_t greyWidth, int32_t greyHeight);

} // namespace lpr
