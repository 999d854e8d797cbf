#include "engine/char_classifier.h"

#include <algorithm>
#include <limits>

namespace lpr {

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

int32_t Saturate32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

// 64-bit products and sums that stop at the ends of the range instead of wrapping; exact
// whenever the true value fits, which it always does for well-scaled tables.
int64_t MulSat(int64_t a, int64_t b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    const bool negative = (a < 0) != (b < 0);
    const uint64_t ua = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    const uint64_t ub = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    const uint64_t limit =
        negative ? static_cast<uint64_t>(kInt64Max) + 1 : static_cast<uint64_t>(kInt64Max);
    if (ua > limit / ub) {
        return negative ? kInt64Min : kInt64Max;
    }
    const uint64_t product = ua * ub;
    return negative ? static_cast<int64_t>(0 - product) : static_cast<int64_t>(product);
}

int64_t AddSat(int64_t a, int64_t b) {
    if (b > 0 && a > kInt64Max - b) {
        return kInt64Max;
    }
    if (b < 0 && a < kInt64Min - b) {
        return kInt64Min;
    }
    return a + b;
}

int64_t SubSat(int64_t a, int64_t b) {
    if (b < 0 && a > kInt64Max + b) {
        return kInt64Max;
    }
    if (b > 0 && a < kInt64Min + b) {
        return kInt64Min;
    }
    return a - b;
}

bool DistanceLess(const Char_Rank &a, const Char_Rank &b) {
    return a.distance < b.distance;
}

// Differences projection - mean of one class, and the range they span. When every one lies
// within +-65535 (always, for tables whose means fit 16 bits as the projections do), the
// squares and axis products below fit 32 bits and take the fast path, with results
// identical to the 64-bit one. The subtraction wraps modulo 2^32; a true difference outside
// 32 bits wraps to a value far outside +-65535 (|mean| < 2^15), so the range test stays exact.
constexpr int32_t kSmallDifference = 65535;

struct Difference_Range {
    int32_t low;
    int32_t high;
    bool Within(int32_t lowest, int32_t highest) const { return low >= lowest && high <= highest; }
    bool Small() const { return Within(-kSmallDifference, kSmallDifference); }
};

Difference_Range Differences(const int32_t *projection, const int16_t *mean, int32_t *difference) {
    Difference_Range range{0, 0};
    for (int32_t k = 0; k < kPcaComponents; ++k) {
        const auto d = static_cast<int32_t>(static_cast<uint32_t>(projection[k]) -
                                            static_cast<uint32_t>(int32_t{mean[k]}));
        difference[k] = d;
        range.low = d < range.low ? d : range.low;
        range.high = d > range.high ? d : range.high;
    }
    return range;
}

} // namespace

int32_t ClassifyFeatures(int32_t first, int32_t last, const uint8_t *features, Char_Rank *ranking,
                         Work_Arena *arena, const Char_Model &model) {
    const int32_t count = last - first + 1;
    const int32_t n = std::min(count, kSecondStageCount);
    auto *projection = static_cast<int32_t *>(ArenaAllocA(kPcaComponents * 4, arena));
    if (projection == nullptr) {
        return -1;
    }
    PcaProject(features, projection, model);
    NearestMeanRank(first, last, projection, ranking, model);
    for (int32_t i = 0; i < n; ++i) {
        MqdfDistance(projection, ranking[i].classIndex, &ranking[i].distance, model);
    }
    ArenaReleaseA(projection, arena);
    std::sort(ranking, ranking + n, DistanceLess);
    return 0;
}

void PcaProject(const uint8_t *features, int32_t *projection, const Char_Model &model) {
    // Feature bytes are at most 16, so a row sums to at most 512 * 32768 * 16 = 2^28.
    for (int32_t k = 0; k < kPcaComponents; ++k) {
        const int16_t *row = model.components[k];
        int32_t sum = 0;
        for (int32_t i = 0; i < kCharFeatureSize; ++i) {
            sum += row[i] * features[i];
        }
        projection[k] = sum;
    }
}

int32_t NearestMeanDistance(const int32_t *projection, int32_t classIndex,
                            const Char_Model &model) {
    const int16_t *mean = model.means[classIndex];
    int64_t d1 = 0;
    int32_t difference[kPcaComponents];
    if (Differences(projection, mean, difference).Small()) {
        // |t| <= 32767 fits 16 bits: each term below 2^22, the sum below 2^29.
        int16_t half[kPcaComponents];
        for (int32_t k = 0; k < kPcaComponents; ++k) {
            half[k] = static_cast<int16_t>(difference[k] >> kMeanDifferenceShift);
        }
        int32_t sum = 0;
        for (int32_t k = 0; k < kPcaComponents; ++k) {
            sum += (int32_t{half[k]} * half[k]) >> kMeanSquareShift;
        }
        d1 = sum;
    } else {
        for (int32_t k = 0; k < kPcaComponents; ++k) {
            const int64_t t =
                (static_cast<int64_t>(projection[k]) - mean[k]) >> kMeanDifferenceShift;
            d1 += (t * t) >> kMeanSquareShift;
        }
    }
    if (classIndex >= kFirstMilitaryClass && classIndex <= kLastMilitaryClass) {
        d1 *= kMilitaryDistanceFactor;
    }
    return Saturate32(d1);
}

void NearestMeanRank(int32_t first, int32_t last, const int32_t *projection, Char_Rank *ranking,
                     const Char_Model &model) {
    const int32_t count = last - first + 1;
    for (int32_t i = 0; i < count; ++i) {
        ranking[i].classIndex = static_cast<uint8_t>(first + i);
        ranking[i].distance = NearestMeanDistance(projection, first + i, model);
    }
    std::sort(ranking, ranking + count, DistanceLess);
}

void MqdfAxisProjection(const int32_t *projection, const int16_t *mean,
                        const int16_t (*axes)[kPcaComponents], int64_t *projections) {
    int32_t difference[kPcaComponents];
    const Difference_Range range = Differences(projection, mean, difference);
    if (range.Within(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max())) {
        // Differences of 16 bits (the usual case): the same products, from 16-bit factors,
        // which the compiler multiplies eight at a time. Each term at most 2^20 in size, the
        // sum at most 2^27.
        int16_t narrow[kPcaComponents];
        for (int32_t k = 0; k < kPcaComponents; ++k) {
            narrow[k] = static_cast<int16_t>(difference[k]);
        }
        for (int32_t a = 0; a < kMqdfAxes; ++a) {
            const int16_t *axis = axes[a];
            int32_t p = 0;
            for (int32_t k = 0; k < kPcaComponents; ++k) {
                p += (int32_t{narrow[k]} * int32_t{axis[k]}) >> kAxisShift;
            }
            projections[a] = p;
        }
        return;
    }
    if (range.Small()) {
        // Each product below 2^31, each shifted term below 2^21, the sum below 2^28.
        for (int32_t a = 0; a < kMqdfAxes; ++a) {
            const int16_t *axis = axes[a];
            int32_t p = 0;
            for (int32_t k = 0; k < kPcaComponents; ++k) {
                p += (difference[k] * axis[k]) >> kAxisShift;
            }
            projections[a] = p;
        }
        return;
    }
    for (int32_t a = 0; a < kMqdfAxes; ++a) {
        const int16_t *axis = axes[a];
        int64_t p = 0;
        for (int32_t k = 0; k < kPcaComponents; ++k) {
            p += ((static_cast<int64_t>(projection[k]) - mean[k]) * axis[k]) >> kAxisShift;
        }
        projections[a] = p;
    }
}

void MqdfDistance(const int32_t *projection, int32_t classIndex, int32_t *distance,
                  const Char_Model &model) {
    int64_t p[kMqdfAxes];
    MqdfAxisProjection(projection, model.means[classIndex], model.axes[classIndex], p);
    const int32_t *weights = model.weights[classIndex];
    int64_t s = 0;
    for (int32_t a = 0; a < kMqdfAxes; ++a) {
        const int64_t squared = MulSat(p[a], p[a]) >> kAxisSquareShift;
        s = AddSat(s, MulSat(squared, weights[a]) >> kWeightShift);
    }
    const int64_t d1 = *distance;
    const int64_t divisor = model.divisor > 0 ? model.divisor : 1;
    const int64_t scaled = MulSat(SubSat(d1, s), kDistanceScale) / divisor;
    *distance = Saturate32(AddSat(scaled, weights[kMqdfAxes]) >> kDistanceShift);
}

int32_t CompareDistance(const Char_Rank &a, const Char_Rank &b) {
    if (a.distance < b.distance) {
        return -1;
    }
    if (b.distance < a.distance) {
        return 1;
    }
    return 0;
}

} // namespace lpr
