// The steps of the plate locator, each over an array of candidates, so that each rule can
// be exercised on its own.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/context.h"

namespace lpr {

// The locator's constants for one call.
struct Locator_Params {
    int32_t minW;
    int32_t maxW;
    int32_t minH;    // least component height
    int32_t maxH;    // greatest component height
    int32_t aspect;  // 10 x width / height of a one-row plate
    int32_t aspect2; // of a two-row plate
    int32_t rowStep;
    bool twoRowLayouts; // any of layouts 2, 5 and 7 enabled
};

Locator_Params MakeLocatorParams(int32_t minW, int32_t maxW, const Engine_Settings &settings);

// A candidate made of one component's box.
Plate_Area CandidateFromBox(const VX_RECT &box, uint8_t polarity);

// Sweeps of the chain merge until one joins nothing, at most sweepLimit of them that join
// something; returns how many joined something. With an arena, and candidates sorted by
// left edge as the locator keeps them, the sweeps skip pairs that cannot join, and every
// sweep after the first looks again only at the scans that the one before can have changed
// (same result, far fewer comparisons on busy images). The candidates' end boxes lie
// within their rectangles, as the locator makes them.
int32_t ChainMerge(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena = nullptr,
                   int32_t sweepLimit = std::numeric_limits<int32_t>::max());

// One sweep of the chain merge; returns whether anything was joined.
bool ChainMergeSweep(Plate_Area *candidates, int32_t n, int32_t rowStep,
                     Work_Arena *arena = nullptr);

// Marks removed every candidate too wide for its height.
void ShapeFilter(Plate_Area *candidates, int32_t n, int32_t aspect);

// Sweeps of background absorption, as ChainMerge runs those of the chain merge.
int32_t AbsorbBackground(Plate_Area *candidates, int32_t n, int32_t rowStep,
                         Work_Arena *arena = nullptr,
                         int32_t sweepLimit = std::numeric_limits<int32_t>::max());

// One sweep of background absorption; returns whether anything was absorbed.
bool AbsorbBackgroundSweep(Plate_Area *candidates, int32_t n, int32_t rowStep,
                           Work_Arena *arena = nullptr);

// Colour classes of the candidates that are not removed. A candidate of one component that
// absorbed nothing must carry the mean colour of its rectangle's other pixels in colour 2,
// as CandidateOwnAndOtherColours leaves it; the others' backgrounds are measured here.
void AssignCandidateColours(Plate_Area *candidates, int32_t n, Engine_Settings *settings);

// One sweep joining the upper and lower rows of two-row plates. With an arena the sweep
// skips pairs that cannot be two rows of one plate (same result, far fewer comparisons on
// busy images); without one it looks at every pair on the way.
void TwoRowMerge(Plate_Area *candidates, int32_t n, const Locator_Params &params,
                 Engine_Settings *settings, Work_Arena *arena = nullptr);

// Size and component filters: moves the surviving candidates to the front (all n records
// stay in the array) and returns how many survive.
int32_t FilterCandidates(Plate_Area *candidates, int32_t n, const Locator_Params &params);

// The all-two-row option: every candidate becomes a two-row yellow plate, its top raised.
void MakeAllTwoRow(Plate_Area *candidates, int32_t active);

void ScoreCandidates(Plate_Area *candidates, int32_t active, const Locator_Params &params,
                     const Engine_Settings &settings);

// Adds to the score of each active candidate the number of close candidates (among all n
// records) beyond three. An arena lends room for a faster count.
void AddCrowdingPenalty(Plate_Area *candidates, int32_t active, int32_t n,
                        Work_Arena *arena = nullptr);

} // namespace lpr
