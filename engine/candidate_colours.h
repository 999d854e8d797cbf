// The mean colours of many candidates at once, each the same as CandidateMeanColours gives
// it, from one pass over the rows the candidates cover instead of one pass per candidate.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// For every candidate k below n with selected[k] != 0 (every one when selected is null):
// the mean source colour of its pixels whose bit equals its polarity (samePolarity != 0)
// or differs from it, written as R, G, B into the candidate's colour named by `into`
// (&Plate_Area::colour1 or &Plate_Area::colour2). Takes its work memory from stack B and gives it
// back; without room there it measures each candidate on its own.
void CandidateMeanColoursMany(Plate_Area *candidates, int32_t n, const uint8_t *selected,
                              int32_t samePolarity, uint8_t (Plate_Area::*into)[3],
                              Engine_Settings *settings);

// For every candidate: the mean colour of its own pixels into colour1 and of the others into
// colour2, each as CandidateMeanColoursMany gives it, from the one pass.
void CandidateOwnAndOtherColours(Plate_Area *candidates, int32_t n, Engine_Settings *settings);

} // namespace lpr
