// Refinement of a layout fit against the detected character boxes: sliding and resizing
// the template's slots, the blobs some layouts need at particular slots, and the straight
// lines that give one-row slots their tops and bottoms.
#pragma once

#include <cstdint>

#include "engine/plate_layouts.h"
#include "engine/records.h"

namespace lpr {

// Slots matched left to right to distinct boxes (the touching box with the largest
// horizontal overlap after the previous slot's box); map[s] receives slot s's box. Mean
// overlap in percent, 0 as soon as a slot finds no box.
int32_t MeanSlotOverlap(const PlateRECT *slotBoxes, int32_t m, const PlateRECT *boxes, int32_t n,
                        int32_t *map);

// Slides (-1..1 pixel) and resizes (-2..2 pixels a side) the layout's slots around the
// predicted centres P (pCount of them), also pushed against either edge of a plate
// plateWidth pixels wide. The best placement's slots go to slotBoxes (slotCount of them,
// each with the top and bottom of its box, left and right at least 0) and its map to map.
// Returns its mean overlap, 0..100; 0 (slotCount 0) when no placement meets the boxes.
int32_t SearchSlotTemplate(int32_t layout, PlateRECT *slotBoxes, const PlateRECT *boxes, int32_t n,
                           int32_t *map, int32_t *slotCount, const int32_t *P, int32_t pCount,
                           int32_t plateWidth);

// The layout's special slots each find a blob of their own that overlaps them enough in
// height; layouts 3 and 4 take those blobs' boxes for the slots. True when every special
// slot found one (always for layouts without special slots).
bool CheckSpecialSlots(const PlateRECT *blobs, int32_t blobCount, PlateRECT *slotBoxes,
                       int32_t layout);

// One-row layouts: tops and bottoms of the m slots from straight lines through the tops
// and bottoms of their matched boxes (boxes[map[s]]), bottoms at most candidateHeight.
// Layouts 3 and 4 first widen each slot over its box. Two-row layouts stay as they are.
void FitCharLines(PlateRECT *slotBoxes, int32_t m, const PlateRECT *boxes, const int32_t *map,
                  int32_t layout, int32_t candidateHeight);

} // namespace lpr
