// Repairs of a line of character boxes measured against the median character width: blobs
// of two touching characters are split at their weakest column (or stretched between close
// neighbours), far too wide ones dropped, and character-wide gaps filled with new boxes.
#pragma once

#include <cstdint>

#include "engine/char_blobs.h"
#include "engine/context.h"

namespace lpr {

// Widths in 16.16 fixed point of the median width (w * 65536 / medianW; w below 400 and
// medianW at least 1 keep it inside 32 bits).
constexpr int32_t kSplitFrom = 98305;    // over 1.5 median widths: two characters
constexpr int32_t kDropFrom = 275251;    // 4.2 median widths and more: no character
constexpr int32_t kGapFrom = 65536;      // a gap of one median width holds a character
constexpr int32_t kTwoGapBelow = 170394; // up to 2.6 median widths: at most two
// Only profile counts below this can mark a split column.
constexpr int32_t kProfileCeiling = 1000;

// Edits the line (sorted by left edge) in place: flags mark the character-like records whose
// rows make the character band. Boxes assembled from several blobs are left alone. Needs
// the pipeline's cleaned image and blob buffers. Returns 0.
int32_t SplitMergeCharBlobs(Kept_Blob_List *list, int32_t medianW, const uint8_t *flags,
                            Engine_Settings *settings);

} // namespace lpr
