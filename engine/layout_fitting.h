// Fitting the plate layouts to the character boxes that segmentation found: every layout
// offered for the plate's colour class is scored, its slots refined against the boxes, and
// one layout is chosen. One-row layouts take tops and bottoms from lines through the boxes;
// two-row layouts get their upper row built from the lower one.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Boxes a fit may write: the most slots of a layout and an upper row of three.
constexpr int32_t kMaxFitBoxes = 12;
// Above this many blobs the extrapolated seventh box of layout 1 is not added to them.
constexpr int32_t kMaxBlobsWithExtraBox = 1000;

// The best linear mapping of the layout onto the n detected centres C: every anchoring of
// slots 1 and count - 2, and when that scores below kGoodFullFitScore also the partial
// anchorings of slots 2-3, 3-4 and 2-4. Returns the best score above threshold (0 when
// none is) and its predicted slot centres in bestP. position, merged and hintCount as
// ScoreLayoutFit.
int32_t BestLayoutMapping(int32_t layout, int32_t position, const int32_t *C, int32_t n,
                          const int32_t *merged, int32_t hintCount, int32_t threshold,
                          int32_t *bestP);

// Fits the layouts to the n boxes (sorted by left edge). mode 1 fits one-row layouts, 2
// two-row ones. blobs are all kept blobs of the plate, sorted by left edge, with room for
// blobCount + 1 (layout 1 adds a box to them); hints the candidate's red character spans
// (start and end column). out (room kMaxFitBoxes) and outCount receive the chosen layout's
// boxes, and the pipeline's attempt detail its fitScore, layout and rows; when no layout
// can be chosen they stay as they were. Reads the attempt detail's colour class, the crop
// width and the current candidate's height. Returns 0.
int32_t SegmentByLayouts(const PlateRECT *boxes, int32_t n, PlateRECT *out, int32_t *outCount,
                         int32_t mode, PlateRECT *blobs, int32_t blobCount,
                         Engine_Settings *settings, const int32_t (*hints)[2], int32_t hintCount);

} // namespace lpr
