// One reading pass over the candidates of one edge image: each candidate is binarised and
// read a few times, the best reading per result slot is kept, and the slots become plate
// records with text, rectangle, type, score and plate colour class.
#pragma once

#include <cstdint>

#include "engine/char_segmentation.h"
#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Bytes of a result slot's GBK text, NUL included.
constexpr int32_t kSlotTextBytes = 20;
// Character boxes a slot keeps for its best reading.
constexpr int32_t kSlotBoxes = 20;
// A red run counts as a character span when it is this many columns wide.
constexpr int32_t kRedSpanMinColumns = 9;
constexpr int32_t kRedSpanMaxColumns = 24;
// Red character spans handed to the character stage per candidate: every span of a crop
// the character stage reads. A span opens after a column below the threshold and ends at
// column width - 1 at the latest, so span k (from 1) ends at k * (kRedSpanMinColumns + 1)
// or later.
constexpr int32_t kMaxRedSpans = (kMaxCharStageWidth - 1) / (kRedSpanMinColumns + 1);
// Weight of the character line width when two readings are compared.
constexpr float kTextWidthWeight = 1.2f;

// Writes the code's low byte, and its high byte too when that is 0xA1 or more (the trail
// byte of a GBK character). Returns the bytes written (1 or 2); writes no terminator.
int32_t AppendCharCode(uint16_t code, char *out);

// Whether the new reading beats the old one; sameText tells that their texts are equal.
bool BetterPlateResult(const Plate_Detail *newer, const Plate_Detail *older, bool sameText);

// Union of the boxes (inclusive, crop pixels) moved by the candidate's left and top:
// out = {left, top, right, bottom} in working-image pixels.
void UnionCharBoxes(const PlateRECT *boxes, int32_t count, const Plate_Area *candidate,
                    int32_t out[4]);

// Spans {start, end} of red character columns in a profile of width columns, whose columns
// are red where they rise above threshold. Returns the number of spans written.
int32_t RedColumnSpans(const int32_t *profile, int32_t width, float threshold, int32_t (*spans)[2],
                       int32_t maxSpans);

// Red column profile of the current candidate's crop (cw x ch at the candidate's
// top-left in the working image) and its threshold. Returns false when no pixel is red,
// which gives no span.
bool RedColumnProfile(const Plate_Area *candidate, int32_t cw, int32_t ch,
                      Engine_Settings *settings, int32_t *profile, float *threshold);

// The plate colour class and plate type of a reading, settled: a black plate whose
// characters are coloured is a blue one (type 1); an undetermined one is measured again;
// green is reported as blue.
void SettleColourClass(const uint8_t *twoLevelCrop, Plate_Area *candidate, const PlateRECT *boxes,
                       int32_t boxCount, Engine_Settings *settings, int32_t *colourClass,
                       int32_t *plateType);

// One pass over the bit image of the pipeline's pass: records and count of the pipeline
// receive the plates read (the count holds the capacity on entry). The pipeline's slot
// details hold each record's best reading, record i in slot i. Returns 0.
int32_t RecognizeCandidates(int32_t minWidth, int32_t maxWidth, VX_RECT *region, int32_t halfSize,
                            Engine_Settings *settings);

} // namespace lpr
