// The recognition driver: argument checks, the working grey image at full and half size,
// and the two edge polarities with the merge of their plates.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Least image the driver searches.
constexpr int32_t kMinImageWidth = 51;
constexpr int32_t kMinImageHeight = 31;
// Plates of the two passes whose centres lie closer than this are one plate.
constexpr double kMergeDistance = 150.0;

// Searches the region {left, top, right, bottom} (right and bottom one past the end) of
// the image for plates. records must hold kMaxPlateRecords records; count holds the
// capacity on entry and the number of plates on return. Returns 0, or -99 (records and
// count untouched) when the arguments are refused. A work arena exhausted on the way ends
// the search with no plate.
int32_t RecognizePlates(const uint8_t *pixels, int32_t width, int32_t height, Plate_Record *records,
                        int32_t *count, const VX_RECT *region, Engine_Settings *settings,
                        int32_t motion);

// Makes the working grey image of the pipeline's source at full or half size and reads
// both polarities of it. Returns 0.
int32_t PrepareGreyImage(VX_RECT region, int32_t halfSize, Engine_Settings *settings);

// Builds the two edge images, runs one candidate pass on each and merges their plates
// into the pipeline's records and count. region is in grey-image pixels. Returns 0.
int32_t RecognizeBothPolarities(VX_RECT *region, int32_t halfSize, Engine_Settings *settings);

// The candidate pass run on each polarity: RecognizeCandidates unless replaced, e.g. by a
// test or a tool that wants to see the driver's calls. Returns the pass it replaces.
using Candidate_Pass = int32_t (*)(int32_t minWidth, int32_t maxWidth, VX_RECT *region,
                                   int32_t halfSize, Engine_Settings *settings);
Candidate_Pass SetCandidatePass(Candidate_Pass pass);

} // namespace lpr
