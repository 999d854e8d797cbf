// Horizontal runs of one packed bit image and the connected components they form.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// One run of equal bits in one row. A record of length 0 ends every row.
struct Bit_Run {
    int16_t start;
    int16_t length;
    uint8_t value; // 0x80 for set bits, 0 for clear bits
};

// One connected group of runs of equal value. Right and bottom are one past the end.
struct Edge_Component {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t parent;   // own index while it stands alone, else the one it was merged into
    int32_t reserved; // always 0
    uint8_t merged;
    uint8_t polarity; // value of its runs
};

static_assert(sizeof(Bit_Run) == 6, "Bit_Run is six bytes");
static_assert(sizeof(Edge_Component) == 28, "Edge_Component is 28 bytes");

// Cuts the rows of rect in the current pass's bit image into runs, keeping runs of at
// least minLen and below maxLen (long runs by the rules of the neighbour test). *count
// holds the capacity on entry and the records written, end markers included, on exit.
int32_t ExtractBitRuns(int32_t minLen, int32_t maxLen, VX_RECT rect, Bit_Run *runs, int32_t *count,
                       Engine_Settings *settings);

// The reference walk of the same rules, one bit at a time.
int32_t ExtractBitRunsBitByBit(int32_t minLen, int32_t maxLen, VX_RECT rect, Bit_Run *runs,
                               int32_t *count, Engine_Settings *settings);

// Joins the runs of rect into components and keeps those of height minHeight ..
// maxHeight that do not touch the image border. *count holds the capacity on entry and
// the components written on exit.
int32_t LabelBitComponents(int32_t minHeight, int32_t maxHeight, int32_t minLen, int32_t maxLen,
                           VX_RECT rect, Edge_Component *out, int32_t *count,
                           Engine_Settings *settings);

} // namespace lpr
