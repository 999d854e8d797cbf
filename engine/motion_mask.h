// Cleaning of the motion mask (one byte per 8 x 8 block, 1 where the block changed):
// isolated blocks go, gaps close, flat blocks are dropped, and what stays grows into
// solid patches that label well.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Block rows whose first and last changed blocks lie closer than this are cleared, the
// others filled between them.
constexpr int32_t kMinChangedRowSpan = 10;
// A block whose samples vary by less than this is flat (no plate in it).
constexpr int32_t kMinBlockContrast = 25;
// Morphology run limits, in blocks.
constexpr int32_t kMaxRowGapFilled = 5;
constexpr int32_t kMaxColumnRunDropped = 2;
constexpr int32_t kMaxRowRunDropped = 7;

// The region is {left, top, right, bottom} in pixels; the mask is the motion state's, of
// (source width / 8) x (source height / 8) blocks.
void CleanMotionMask(const VX_RECT *region, Engine_Settings *settings);
void MorphMotionMask(const VX_RECT *region, Engine_Settings *settings);
// sampleStep: 1 when the source is a luma plane, 3 for 3-byte pixels (the middle byte is
// read). Ends with MorphMotionMask.
void DropFlatBlocks(const VX_RECT *region, Engine_Settings *settings, int32_t sampleStep);

// The region in whole blocks, limited to the mask of a source of width x height pixels.
VX_RECT RegionInBlocks(const VX_RECT &region, int32_t width, int32_t height);

} // namespace lpr
