// Sorting the locator's candidates without moving the large records about.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// Sorts the candidates by ascending left edge (byScore false) or ascending score (byScore
// true) into exactly the order that std::sort with CompareCandidateLeft or
// CompareCandidateScore gives them, equal keys included: std::sort's moves depend only on
// the outcomes of its comparisons, so sorting small (key, place) pairs by the key alone
// makes the same permutation, which is then applied to the records once. Without room in
// stack B for the pairs it sorts the records themselves.
void SortCandidates(Plate_Area *candidates, int32_t n, bool byScore, Work_Arena *arena);

} // namespace lpr
