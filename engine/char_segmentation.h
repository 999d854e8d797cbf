// The character stage of one plate candidate and one binarisation attempt: frame lines are
// cleared from the two-level crop, blobs of character height are labelled, the blobs that
// form one line of characters are picked and repaired, a plate layout is fitted, and the
// fitted boxes are read and judged by the plate text rules.
#pragma once

#include <cstdint>

#include "engine/char_blobs.h"
#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Largest plate crop the character stage reads.
constexpr int32_t kMaxCharStageWidth = 400;
constexpr int32_t kMaxCharStageHeight = 100;
// Blob height reference of LabelCharBlobs: full frames, and single fields (row step 2).
constexpr int32_t kBlobSizeRef = 11;
constexpr int32_t kFieldBlobSizeRef = 6;
// Room a caller gives for the character boxes of one attempt.
constexpr int32_t kMaxCharBoxes = 20;

// Reads the pipeline's current candidate from its two-level crop (cropTwoLevel, cropWidth x
// cropHeight; the cropCleaned and cropWork buffers are written, the grey crop is read).
// boxes receives the final character boxes (inclusive, crop pixels); *count holds their room
// on entry (at least kMaxCharBoxes) and their number on return. halfSize plays no part;
// twoRow is the candidate's two-row flag; hints are its red character spans as (start, end)
// columns, hintCount of them. Clears and fills the pipeline's attempt detail and sets its
// textAccepted (and, for a too narrow line of characters, tooNarrow) flag. Returns 0.
int32_t ExtractPlateChars(PlateRECT *boxes, int32_t *count, int32_t halfSize,
                          Engine_Settings *settings, int32_t twoRow, const int32_t (*hints)[2],
                          int32_t hintCount);

// The segmentation driver over the labelled blobs (LabelCharBlobs); noSplit leaves blobs
// as they are instead of splitting and filling. Arguments as ExtractPlateChars. Returns 0.
int32_t SegmentPlateChars(PlateRECT *boxes, int32_t *count, int32_t noSplit,
                          Engine_Settings *settings, int32_t twoRow, const int32_t (*hints)[2],
                          int32_t hintCount);

// Grows each box by one pixel on every side within a W x H image.
void GrowCharBoxes(PlateRECT *boxes, int32_t count, int32_t W, int32_t H);

// Bounds of a character's height-to-width ratio in 16.16 fixed point (h * 65536 / w).
struct Char_Ratio_Bounds {
    int32_t lower;
    int32_t upper;
};

// The bounds for a row step, computed in single precision; wideLower lets wider characters
// in (white plates with layout 6 enabled).
Char_Ratio_Bounds CharRatioBounds(int32_t rowStep, bool wideLower);

// Median character width and height of a line, and its median centre row.
struct Line_Medians {
    int32_t width;
    int32_t height;
    int32_t centre;
};

// Flags the boxes of median size on the median line: height and centre within a fifth of
// the height, width at most a fifth over the median. False when none is flagged.
bool FlagCharLike(const Kept_Blob_List &line, const Line_Medians &med, uint8_t *flags);

// Short boxes (below 0.8 of the median height) reach the median line's top and bottom;
// narrow ones (under half the median width) get the median width, on a white plate only
// the last five.
void ShapeBoxes(Kept_Blob_List *line, const Line_Medians &med, int32_t W, int32_t H, bool white);

// Consecutive one-row boxes that overlap by half a box or more spoil the fit.
bool BoxesOverlapTooMuch(const PlateRECT *boxes, int32_t count);

// Width of the fitted line of characters, from the first box of its (lower) row to the
// last box.
int32_t TextWidth(const PlateRECT *fitted, int32_t count, bool twoRow, int32_t layout);

// Two boxes belong to one line of characters: similar heights and centres, both narrower
// than tall.
bool CharsInLine(const Kept_Blob &p, const Kept_Blob &q);

} // namespace lpr
