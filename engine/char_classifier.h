// Two-stage character classifier: a nearest-mean ranking in the 128-dimensional component
// space over the allowed classes, then a modified quadratic discriminant distance on the best
// ten. Every distance is computed in 64 bits and saturates when stored; rankings are ordered
// with `<`.
#pragma once

#include <cstdint>

#include "engine/char_model.h"
#include "engine/context.h"

namespace lpr {

// Candidates the second stage rescores.
constexpr int32_t kSecondStageCount = 10;

struct Char_Rank {
    uint8_t classIndex;
    int32_t distance;
};
static_assert(sizeof(Char_Rank) == 8, "a ranking of 85 records takes 680 bytes");

// The ten best codes of a character with their distances, best first.
struct Char_Candidates {
    uint16_t codes[kSecondStageCount];
    float distances[kSecondStageCount];
};
static_assert(sizeof(Char_Candidates) == 60, "ten codes, then ten distances");

// Ranks classes first..last (0 <= first <= last <= 84) for a feature vector: ranking
// receives last - first + 1 records, the first min(that, 10) with second-stage distances,
// all ascending. Returns 0, or -1 when the arena refuses its scratch (ranking untouched).
int32_t ClassifyFeatures(int32_t first, int32_t last, const uint8_t *features, Char_Rank *ranking,
                         Work_Arena *arena, const Char_Model &model = EmbeddedCharModel());

// projection[k] = sum of components[k][i] * features[i].
void PcaProject(const uint8_t *features, int32_t *projection,
                const Char_Model &model = EmbeddedCharModel());

// Nearest-mean distance of every class first..last, sorted ascending.
void NearestMeanRank(int32_t first, int32_t last, const int32_t *projection, Char_Rank *ranking,
                     const Char_Model &model = EmbeddedCharModel());

// Nearest-mean distance of one class (the military region classes count 8 times), saturated.
int32_t NearestMeanDistance(const int32_t *projection, int32_t classIndex,
                            const Char_Model &model = EmbeddedCharModel());

// Replaces the first-stage distance (in/out) of a class by its MQDF distance.
void MqdfDistance(const int32_t *projection, int32_t classIndex, int32_t *distance,
                  const Char_Model &model = EmbeddedCharModel());

// Projections of (projection - mean) on the class's 32 axes, in the projection's units.
void MqdfAxisProjection(const int32_t *projection, const int16_t *mean,
                        const int16_t (*axes)[kPcaComponents], int64_t *projections);

// Negative, 0 or positive as a's distance is below, equal to or above b's.
int32_t CompareDistance(const Char_Rank &a, const Char_Rank &b);

} // namespace lpr
