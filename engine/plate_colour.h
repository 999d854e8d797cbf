// Plate colour classes of candidates, and the brightness majority that settles what
// colour alone cannot (white against black, doubtful blue, green or yellow).
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// Isodata threshold of the grey values inside rect (right and bottom exclusive): T, the
// pixels at or below T and the pixels above it. All 0 for an empty or one-valued rect.
int32_t IsodataThreshold(const uint8_t *grey, int32_t stride, VX_RECT rect, int32_t *threshold,
                         int32_t *countLow, int32_t *countHigh);

// Chroma ratios of an R, G, B colour: Y, and U and V relative to Y.
void ChromaRatios(int32_t r, int32_t g, int32_t b, int32_t *y, int32_t *u, int32_t *v);

// The class of the known plate colours nearest to the chroma ratios of a plate's brighter
// (1) and darker (2) colour; the first nearest on a tie. The plain form looks at one known
// colour at a time; the other gives the same class faster.
int32_t NearestPrototypeClass(int32_t u1, int32_t v1, int32_t u2, int32_t v2);
int32_t NearestPrototypeClassPlain(int32_t u1, int32_t v1, int32_t u2, int32_t v2);

// Plate colour class 1..5 of a plate whose two colours are given (either order).
int32_t ClassifyPlateColour(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2);

// Class from colour alone; measures colour 2 first when the candidate absorbed nothing.
int32_t CandidatePlateColour(Plate_Area *candidate, Engine_Settings *settings);

// Class from the candidate's two colours as they stand, stored and returned.
int32_t ClassifyCandidateColours(Plate_Area *candidate);

// Class from colour, with white and black settled by brightness.
int32_t ResolvePlateColour(Plate_Area *candidate, Engine_Settings *settings);

// Corrects the class by the brightness majority in the candidate's centre.
int32_t CandidatePolarityCentral(Plate_Area *candidate, Engine_Settings *settings);

// Whether bright pixels are the majority inside rect shrunk by an eighth on each side.
bool CandidatePolarityWide(VX_RECT rect, const uint8_t *grey, int32_t width);

} // namespace lpr
