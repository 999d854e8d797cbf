/*
 * Turns a 16 x 32 character image into 512 feature bytes. FilterCharImage runs two one-dimensional
 * kernel passes per map over the image, taken as repeating in both directions, to make four
 * oriented response maps. NormaliseResponses soft-thresholds each map against its means and
 * quantises it through kResponseQuantiser. QuantiseFeatures folds row pairs into 16 x 16 positive
 * and negative planes, PoolResponses pools each plane into 8 x 8 cells, and a square-root table
 * turns each cell into a byte. Every scratch buffer comes from the caller's arena and is released
 * before the function that took it returns.
 */
#include "engine/char_features.h"

#include <cstring>

namespace lpr {

const int16_t kStrokeKernel[20] = {0,    0,   -1,   -4,   16, 84, 25, -366, -505, 321,
                                   1000, 321, -505, -366, 25, 84, 16, -4,   -1,   0};
const int16_t kNarrowSmoothingKernel[20] = {0,    0,   0,   0,   0,  7, 43, 171, 456, 822,
                                            1000, 822, 456, 171, 43, 7, 0,  0,   0,   0};
const int16_t kNarrowStrokeKernel[20] = {0,    0,    0,    0,  0,  -4, 37, 69, -439, -113,
                                         1000, -113, -439, 69, 37, -4, 0,  0,  0,    0};
const int16_t kSmoothingKernel[20] = {0,    0,   1,   8,   29,  86, 208, 414, 675, 906,
                                      1000, 906, 675, 414, 208, 86, 29,  8,   1,   0};

const int8_t kResponseQuantiser[61] = {
    -17, -17, -17, -16, -16, -16, -16, -15, -15, -15, -14, -14, -13, -13, -12, -12,
    -11, -10, -10, -9,  -8,  -7,  -7,  -6,  -5,  -4,  -3,  -2,  -1,  0,   0,   1,
    2,   3,   4,   5,   6,   7,   8,   8,   9,   10,  11,  11,  12,  13,  13,  14,
    14,  15,  15,  16,  16,  16,  17,  17,  17,  17,  18,  18,  18};

const int32_t kPoolWeights[4][4] = {{800, 2753, 2753, 800},
                                    {2753, 9457, 9457, 2753},
                                    {2753, 9457, 9457, 2753},
                                    {800, 2753, 2753, 800}};

namespace {

constexpr int32_t kTaps = 20;
constexpr int32_t kTapCentre = 10;
// A field of 32 x 16 repeated by kTapCentre on every side, so every tap reads in bounds.
constexpr int32_t kPaddedWidth = kCharImageWidth + 2 * kTapCentre;
constexpr int32_t kPaddedHeight = kCharImageHeight + 2 * kTapCentre;
constexpr int32_t kPaddedSize = kPaddedWidth * kPaddedHeight;

// T is uint8_t when padding the image and int32_t when padding a first-pass result.
template <typename T> void PadPeriodic(const T *field, int32_t *padded) {
    // Each padded row is the source row's last 10 values, the row, then its first 10.
    for (int32_t py = 0; py < kPaddedHeight; ++py) {
        // The mask works as modulo 32 only because the height is a power of two, and in two's
        // complement it also wraps the negative rows: padded row 0 reads source row -10 & 31 = 22,
        // and padded row 51 reads 41 & 31 = 9.
        const T *row = field + ((py - kTapCentre) & (kCharImageHeight - 1)) * kCharImageWidth;
        int32_t *out = padded + py * kPaddedWidth;
        for (int32_t x = 0; x < kTapCentre; ++x) {
            out[x] = row[kCharImageWidth - kTapCentre + x];
        }
        for (int32_t x = 0; x < kCharImageWidth; ++x) {
            out[kTapCentre + x] = row[x];
        }
        for (int32_t x = 0; x < kTapCentre; ++x) {
            out[kTapCentre + kCharImageWidth + x] = row[x];
        }
    }
}

// One pass of a kernel along (dy, dx) over a padded periodic field, each sum divided by
// 32 toward zero. The sums stay within 32 bits: at most 5654 * 255 for a first pass over
// bytes, about 164 million for a second pass over first-pass values.
void KernelPass(const int32_t *padded, const int16_t *kernel, int32_t dy, int32_t dx,
                int32_t *out) {
    // Padded rows are 36 wide, so (0, 1) steps 1 along a row, (1, 0) steps 36 down a column, and
    // (1, 1) and (1, -1) step 37 and 35 along the diagonals; ten steps either way stay inside the
    // margin.
    const int32_t step = dy * kPaddedWidth + dx; // one tap along the direction
    for (int32_t y = 0; y < kCharImageHeight; ++y) {
        const int32_t *centre = padded + (y + kTapCentre) * kPaddedWidth + kTapCentre;
        int32_t sums[kCharImageWidth];
        for (int32_t x = 0; x < kCharImageWidth; ++x) {
            sums[x] = kernel[kTapCentre] * centre[x];
        }
        // Taps at offsets -j and +j; the kernels are symmetric, so one product serves both.
        for (int32_t j = 1; j < kTapCentre; ++j) {
            const int32_t before = kernel[kTapCentre - j];
            const int32_t after = kernel[kTapCentre + j];
            const int32_t *back = centre - j * step;
            const int32_t *ahead = centre + j * step;
            if (before == after) {
                if (before != 0) {
                    for (int32_t x = 0; x < kCharImageWidth; ++x) {
                        sums[x] += before * (back[x] + ahead[x]);
                    }
                }
                continue;
            }
            for (int32_t x = 0; x < kCharImageWidth; ++x) {
                sums[x] += before * back[x] + after * ahead[x];
            }
        }
        // Tap 0 has no partner because tap 19 is offset +9, so it is added on its own.
        const int32_t farthest = kernel[0]; // offset -10
        if (farthest != 0) {
            const int32_t *back = centre - kTapCentre * step;
            for (int32_t x = 0; x < kCharImageWidth; ++x) {
                sums[x] += farthest * back[x];
            }
        }
        for (int32_t x = 0; x < kCharImageWidth; ++x) {
            // Integer division truncates toward zero: -33 / 32 is -1, not -2.
            out[y * kCharImageWidth + x] = sums[x] / 32;
        }
    }
}

struct Map_Passes {
    const int16_t *firstKernel;
    int32_t firstDy, firstDx;
    const int16_t *secondKernel;
    int32_t secondDy, secondDx;
};

// Map 0 horizontal strokes, 1 anti-diagonal, 2 vertical, 3 main diagonal.
const Map_Passes kMapPasses[kResponseMapCount] = {
    {kSmoothingKernel, 0, 1, kStrokeKernel, 1, 0},
    {kNarrowStrokeKernel, 1, 1, kNarrowSmoothingKernel, 1, -1},
    {kStrokeKernel, 0, 1, kSmoothingKernel, 1, 0},
    {kNarrowSmoothingKernel, 1, 1, kNarrowStrokeKernel, 1, -1},
};

} // namespace

int32_t ExtractCharFeatures(const uint8_t *image, int32_t width, int32_t height,
                            const int16_t box[4], uint8_t *out, Work_Arena *arena) {
    // Zeroed before any check, so the output is all 0 after every failing return.
    std::memset(out, 0, kCharFeatureSize);
    if (width != kCharImageWidth || height != kCharImageHeight) {
        return -99;
    }
    auto *maps = static_cast<int32_t *>(ArenaAllocA(kResponseMapsSize * 4, arena));
    if (maps == nullptr) {
        return -1;
    }
    // Normalising and pooling run only when filtering returned 0; a -1 from either inner arena
    // request is passed out unchanged, and maps is released on both paths.
    int32_t result = FilterCharImage(image, width, height, box, maps, arena);
    if (result == 0) {
        NormaliseResponses(maps);
        result = QuantiseFeatures(maps, out, arena);
    }
    ArenaReleaseA(maps, arena);
    return result;
}

int32_t FilterCharImage(const uint8_t *image, int32_t width, int32_t height, const int16_t box[4],
                        int32_t *maps, Work_Arena *arena) {
    (void)box; // always the whole image
    if (width != kCharImageWidth || height != kCharImageHeight) {
        return -99;
    }
    auto *padded = static_cast<int32_t *>(ArenaAllocA((kPaddedSize + kCharImageSize) * 4, arena));
    if (padded == nullptr) {
        return -1;
    }
    int32_t *firstPass = padded + kPaddedSize;
    for (int32_t m = 0; m < kResponseMapCount; ++m) {
        const Map_Passes &p = kMapPasses[m];
        // The image is padded again for each map because the previous map's re-padded first pass
        // has overwritten the grid.
        PadPeriodic(image, padded);
        KernelPass(padded, p.firstKernel, p.firstDy, p.firstDx, firstPass);
        PadPeriodic(firstPass, padded);
        KernelPass(padded, p.secondKernel, p.secondDy, p.secondDx, maps + m * kCharImageSize);
    }
    ArenaReleaseA(padded, arena);
    return 0;
}

void NormaliseResponses(int32_t *maps) {
    for (int32_t m = 0; m < kResponseMapCount; ++m) {
        int32_t *map = maps + m * kCharImageSize;
        int32_t max = 0;
        // 64-bit sums: 512 responses of up to about 5 million each.
        int64_t positive = 0;
        int64_t negative = 0;
        for (int32_t i = 0; i < kCharImageSize; ++i) {
            const int32_t x = map[i];
            if (x > max) {
                max = x;
            }
            if (x > 0) {
                positive += x;
            } else {
                negative += x;
            }
        }
        if (max == 0) {
            return; // this map and the later ones keep their raw values
        }
        // Both means are taken over all 512 cells, not just those of their sign: 64 positive
        // responses summing to 6,400,000 give a meanPositive of 12,500.
        const int64_t meanPositive = positive / 512;
        const int64_t meanNegative = negative / 512;
        const int64_t scale = 503316480 / max; // 30 * 2^24 / max
        for (int32_t i = 0; i < kCharImageSize; ++i) {
            int64_t x = map[i];
            // A response weaker than the mean of its sign becomes 0, and a stronger one moves
            // toward 0 by that mean, so it keeps its sign or becomes 0.
            if ((x > 0 && x < meanPositive) || (x < 0 && x > meanNegative)) {
                x = 0;
            }
            if (x > 0) {
                x -= meanPositive;
            } else if (x < 0) {
                x -= meanNegative;
            }
            // x * scale in 64 bits: a negative response may be far larger than max.
            int64_t q = ((x * scale) >> 24) + 30;
            // Zero maps to q = 30. With max 1,000,000 the scale is 503, and a shifted response of
            // 500,000 gives 251,500,000 >> 24 = 14, so q = 44. The clamp keeps q within the 61
            // table entries.
            if (q < 0) {
                q = 0;
            } else if (q > 60) {
                q = 60;
            }
            map[i] = kResponseQuantiser[q];
        }
    }
}

int32_t QuantiseFeatures(const int32_t *maps, uint8_t *out, Work_Arena *arena) {
    constexpr int32_t kPlane = 16; // 16 x 16 cells of row pairs
    // The 4096 bytes hold 1024 int32 values: 512 accumulators, then the 256-cell positive plane,
    // then the negative plane. Only the accumulators are zeroed, because each map rewrites both
    // planes completely.
    auto *accumulators = static_cast<int32_t *>(ArenaAllocA(4096, arena));
    if (accumulators == nullptr) {
        std::memset(out, 0, kCharFeatureSize);
        return -1;
    }
    int32_t *positive = accumulators + kCharFeatureSize;
    int32_t *negative = positive + kPlane * kPlane;
    std::memset(accumulators, 0, kCharFeatureSize * 4);
    for (int32_t m = 0; m < kResponseMapCount; ++m) {
        const int32_t *map = maps + m * kCharImageSize;
        for (int32_t i = 0; i < kPlane; ++i) {
            // Rows 2i and 2i + 1 fold into plane row i. For normalised maps a positive cell is at
            // most 36 and a negative one at most 34.
            const int32_t *upper = map + (2 * i) * kCharImageWidth;
            const int32_t *lower = upper + kCharImageWidth;
            for (int32_t j = 0; j < kPlane; ++j) {
                const int32_t a = upper[j];
                const int32_t b = lower[j];
                positive[i * kPlane + j] = (a > 0 ? a : 0) + (b > 0 ? b : 0);
                negative[i * kPlane + j] = (a < 0 ? -a : 0) + (b < 0 ? -b : 0);
            }
        }
        // Features 0..255 are the positive cells of maps 0..3, 64 per map, and features 256..511
        // are their negative cells.
        PoolResponses(positive, accumulators + 64 * m, kPlane);
        PoolResponses(negative, accumulators + 256 + 64 * m, kPlane);
    }
    for (int32_t n = 0; n < kCharFeatureSize; ++n) {
        // Bits 16..23 of each accumulator index the table, so 0x190000 gives index 25 and the byte
        // 5. For normalised maps a cell stays below 2 * 63052 * 36, about 4.5 million, which gives
        // an index of at most 69.
        out[n] = kFeatureSqrtTable[static_cast<std::size_t>((accumulators[n] >> 16) & 255)];
    }
    ArenaReleaseA(accumulators, arena);
    return 0;
}

void PoolResponses(const int32_t *input, int32_t *output, int32_t size) {
    // Cell (i, j) pools rows 2i - 1..2i + 2 and columns 2j - 1..2j + 2, so neighbouring windows
    // overlap by two. Taps outside the plane are skipped without rescaling, so cell (0, 0) uses
    // only weight rows and columns 1..3.
    const int32_t cells = size / 2;
    for (int32_t i = 0; i < cells; ++i) {
        for (int32_t j = 0; j < cells; ++j) {
            int32_t sum = 0;
            for (int32_t a = 0; a < 4; ++a) {
                const int32_t row = 2 * i - 1 + a;
                if (row < 0 || row >= size) {
                    continue;
                }
                for (int32_t b = 0; b < 4; ++b) {
                    const int32_t column = 2 * j - 1 + b;
                    if (column < 0 || column >= size) {
                        continue;
                    }
                    sum += kPoolWeights[a][b] * input[row * size + column];
                }
            }
            // The result is added, not stored, so the caller must zero output first.
            output[i * cells + j] += 2 * sum;
        }
    }
}

} // namespace lpr
