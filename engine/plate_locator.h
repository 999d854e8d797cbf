// Plate candidates from the edge components of one bit image: chains of characters,
// their plate background, shape and colour filters, two-row plates, scores, and left and
// right edges refined against the plate's colours.
#pragma once

#include <cstdint>

#include "engine/candidate_pairs.h"
#include "engine/context.h"

namespace lpr {

// Fills up to *count candidates (capacity on entry, number written on exit) ordered by
// ascending score, searching the region with plate widths minW .. maxW. Sets the
// pipeline's plate found flag. Returns 0.
int32_t LocatePlates(int32_t minW, int32_t maxW, Plate_Area *candidates, int32_t *count,
                     const VX_RECT *region, Engine_Settings *settings);

bool CandidateColourClose(const Plate_Area &a, const Plate_Area &b);

bool CompareCandidateLeft(const Plate_Area &a, const Plate_Area &b);
bool CompareCandidateScore(const Plate_Area &a, const Plate_Area &b);

// A one-row candidate's right edge moves right by half its height, at most to W - 1.
int32_t ExtendCandidateRight(Plate_Area *candidate, int32_t width, int32_t height);

// Moves the left and right edges to where the plate's colours end.
void RefineCandidateBounds(Plate_Area *candidate, Engine_Settings *settings);

} // namespace lpr
