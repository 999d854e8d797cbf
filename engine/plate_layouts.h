// The eight plate layout templates (slot extents of a plate's characters in template
// units), the layouts offered per plate colour class, and the score of one linear mapping
// of a template onto detected character centres.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

constexpr int32_t kLayoutCount = 8;
constexpr int32_t kMaxLayoutSlots = 9;
// Layouts offered for one colour class at most.
constexpr int32_t kMaxOfferedLayouts = 6;
// A full fit at least this good needs no partial fits.
constexpr int32_t kGoodFullFitScore = 91;

struct Plate_Layout {
    uint8_t rows;  // 1 or 2; a two-row layout's slots describe the lower row
    uint8_t count; // slots
    uint16_t left[kMaxLayoutSlots];
    uint16_t right[kMaxLayoutSlots];
};

extern const Plate_Layout kPlateLayouts[kLayoutCount];

// Template centre of slot s of a layout.
int32_t TemplateCentre(const Plate_Layout &layout, int32_t slot);

struct Layout_List {
    int32_t count;
    int32_t layouts[kMaxOfferedLayouts];
};

// The layouts offered for a plate colour class, in the order they are tried.
void ListLayoutsForType(int32_t colourClass, Layout_List *list, const Engine_Settings &settings);

// Detected centres merged with the centres of the hint spans ((start + end) / 2), sorted
// ascending, into merged (room n + hintCount). Returns the merged count.
int32_t MergeHintCentres(const int32_t *centres, int32_t n, const int32_t (*hints)[2],
                         int32_t hintCount, int32_t *merged);

// Maps slot a - 1 of the layout onto centre i and slot count - b onto centre j, writes
// the predicted slot centres to P (pCount = the layout's count) and returns how well the
// slots meet the n detected centres C, 0..100. For a layout at list position 0 or 1 with
// hints, anchors and distances are taken from mergedCentres (MergeHintCentres) instead.
int32_t ScoreLayoutFit(int32_t a, int32_t b, int32_t layout, const int32_t *C, int32_t n, int32_t i,
                       int32_t j, int32_t *P, int32_t *pCount, int32_t position,
                       const int32_t *mergedCentres, int32_t hintCount);

// Whether the centres ScoreLayoutFit searches for these arguments are sorted ascending.
bool LayoutFitCentresSorted(const int32_t *C, int32_t n, int32_t position,
                            const int32_t *mergedCentres, int32_t hintCount);

// ScoreLayoutFit for a search that only wants scores above floor (0 or more): it may stop
// as soon as the score cannot exceed floor and then returns 0, P holding only the slots
// predicted so far. sorted as LayoutFitCentresSorted gives it; a sorted search finds each
// slot's nearest centre by bisection. Scores above floor, and P with them, are
// ScoreLayoutFit's.
int32_t ScoreLayoutFitAbove(int32_t a, int32_t b, int32_t layout, const int32_t *C, int32_t n,
                            int32_t i, int32_t j, int32_t *P, int32_t *pCount, int32_t position,
                            const int32_t *mergedCentres, int32_t hintCount, bool sorted,
                            int32_t floor);

} // namespace lpr
