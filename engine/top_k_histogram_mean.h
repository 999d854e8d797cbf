#pragma once

#include <cstdint>

namespace lpr {

// Rounded mean of the k largest of values[from .. to - 1] (each 0..255), through a
// histogram; 0 when nothing is taken.
int32_t TopKHistogramMean(const uint8_t *values, int32_t from, int32_t to, int32_t k);

} // namespace lpr
