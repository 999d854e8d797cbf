/*
 * Averages the k largest bytes of a range by counting values in a 256-bin histogram, then taking
 * from bin 255 downward until k are taken; a bin may be taken in part.
 */
#include "engine/top_k_histogram_mean.h"

namespace lpr {

int32_t TopKHistogramMean(const uint8_t *values, int32_t from, int32_t to, int32_t k) {
    int32_t histogram[256] = {};
    for (int32_t i = from; i < to; ++i) {
        ++histogram[values[i]];
    }
    int64_t sum = 0;
    int64_t taken = 0;
    int64_t wanted = k;
    for (int32_t v = 255; v >= 0 && wanted > 0; --v) {
        const int64_t count = histogram[v];
        const int64_t take = wanted > count ? count : wanted;
        sum += take * v;
        taken += take;
        wanted -= take;
    }
    if (taken == 0) {
        return 0;
    }
    // Rounds to the nearest integer: 200 and 101 give 150.5, which becomes 151.
    return static_cast<int32_t>(static_cast<double>(sum) / static_cast<double>(taken) + 0.5);
}

} // namespace lpr
