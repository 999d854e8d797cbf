#include "engine/binarize.h"

#include <cstring>

namespace lpr {

Binarize_Method BinarizeMethodFor(int32_t colourClass, int32_t attempt) {
    switch (colourClass) {
    case kPlateColourBlue:
    case kPlateColourBlack:
    case kPlateColourGreen:
        return {false, attempt == 1};
    case kPlateColourYellow:
    case kPlateColourWhite:
        return {true, attempt == 1};
    default: // undetermined: local; inverted local; Otsu; inverted Otsu
        switch (attempt) {
        case 1:
            return {true, false};
        case 2:
            return {false, true};
        case 3:
            return {true, true};
        default:
            return {false, false};
        }
    }
}

int32_t BinarizeAttempts(int32_t colourClass) {
    return colourClass == kPlateColourUndetermined ? 4 : 2;
}

int32_t BinarizePlate(int32_t attempt, Engine_Settings *settings) {
    Pipeline_State *state = settings->pipeline;
    uint8_t *grey = state->cropGrey;
    const int32_t w = state->cropWidth;
    const int32_t h = state->cropHeight;
    const Binarize_Method method = BinarizeMethodFor(state->currentCandidate->colourClass, attempt);
    if (method.invert) {
        InvertGrey(grey, w, h);
    }
    if (method.otsu) {
        BinarizeFixed(grey, w, h, OtsuThreshold(grey, w, h), state->cropTwoLevel);
        return 0;
    }
    return BinarizeLocal(grey, w, h, kLocalThresholdRadius, state->cropTwoLevel, &settings->arena);
}

void InvertGrey(uint8_t *image, int32_t width, int32_t height) {
    const int32_t n = width * height;
    for (int32_t i = 0; i < n; ++i) {
        image[i] = static_cast<uint8_t>(255 - image[i]);
    }
}

int32_t OtsuThreshold(const uint8_t *image, int32_t width, int32_t height) {
    int32_t histogram[256] = {};
    const int32_t x0 = width / 10;
    const int32_t x1 = width - width / 10; // one past the last column
    const int32_t y0 = height / 10;
    const int32_t y1 = height - height / 10;
    int32_t counted = 0;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t *row = image + y * width;
        for (int32_t x = x0; x < x1; ++x) {
            ++histogram[row[x]];
            ++counted;
        }
    }
    if (counted == 0) {
        return 1;
    }
    float p[256];
    float meanTotal = 0.0f;
    for (int32_t i = 0; i < 256; ++i) {
        p[i] = static_cast<float>(histogram[i]) / static_cast<float>(counted);
        meanTotal += static_cast<float>(i) * p[i];
    }
    float w0 = 0.0f;
    float s0 = 0.0f;
    float s1 = meanTotal;
    float best = 0.0f;
    int32_t threshold = 1;
    for (int32_t t = 1; t <= 254; ++t) {
        w0 += p[t - 1];
        if (w0 < 0.0001f || w0 > 0.9999f) {
            continue;
        }
        const float moved = static_cast<float>(t - 1) * p[t - 1];
        s0 += moved;
        s1 -= moved;
        const float m0 = s0 / w0;
        const float m1 = s1 / (1.0f - w0);
        const float gap = m0 - m1;
        const float sigma = w0 * (1.0f - w0) * (gap * gap);
        if (sigma > best) {
            best = sigma;
            threshold = t;
        }
    }
    return threshold;
}

void BinarizeFixed(const uint8_t *image, int32_t width, int32_t height, int32_t threshold,
                   uint8_t *out) {
    const int32_t n = width * height;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = image[i] < threshold ? 0 : 1;
    }
}

namespace {

// Sum of the window x0..x1 over the rows between top (the integral row above the window,
// nullptr at the image's top) and bottom (the window's last integral row).
uint32_t WindowSum(const uint32_t *bottom, const uint32_t *top, int32_t x0, int32_t x1) {
    uint32_t s = bottom[x1];
    if (top != nullptr) {
        s -= top[x1];
    }
    if (x0 > 0) {
        s -= bottom[x0 - 1];
        if (top != nullptr) {
            s += top[x0 - 1];
        }
    }
    return s;
}

// Whether a pixel of value p is clearly brighter than its window of n pixels summing to s:
// above the mean by more than 3 / n and by more than a fifth of the deviation. squareSum()
// gives the window's sum of squares; it is only asked for pixels above the mean.
template <typename Square_Sum>
bool ClearlyBrighter(int64_t n, int64_t p, int64_t s, Square_Sum squareSum) {
    const int64_t excess = n * p - s;
    if (excess <= 3) {
        return false;
    }
    const int64_t q = squareSum();
    return n * q - s * s < 25 * excess * excess;
}

// Window sums through integral images. Unsigned 32-bit: the integral of squares may pass
// 2^32 on large crops, but a window's sums are differences of wrapped values and fit, so
// modular arithmetic gives them exactly.
void BinarizeLocalIntegral(const uint8_t *image, int32_t w, int32_t h, int32_t r, uint8_t *out,
                           uint32_t *sums, uint32_t *squares) {
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = image + y * w;
        uint32_t *sumRow = sums + y * w;
        uint32_t *squareRow = squares + y * w;
        uint32_t rowSum = 0;
        uint32_t rowSquares = 0;
        if (y == 0) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                rowSum += p;
                rowSquares += p * p;
                sumRow[x] = rowSum;
                squareRow[x] = rowSquares;
            }
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            rowSum += p;
            rowSquares += p * p;
            sumRow[x] = rowSum + sumRow[x - w];
            squareRow[x] = rowSquares + squareRow[x - w];
        }
    }
    // Columns r + 1 .. w - 2 - r have the whole window width inside the crop.
    const int32_t innerStart = r + 1;
    const int32_t innerEnd = w - 1 - r;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t y0 = y - r > 0 ? y - r : 0;
        const int32_t y1 = y + r < h - 1 ? y + r : h - 1;
        const int64_t rows = y1 - y0 + 1;
        const uint32_t *sumBottom = sums + y1 * w;
        const uint32_t *squareBottom = squares + y1 * w;
        const uint32_t *sumTop = y0 > 0 ? sums + (y0 - 1) * w : nullptr;
        const uint32_t *squareTop = y0 > 0 ? squares + (y0 - 1) * w : nullptr;
        const uint8_t *row = image + y * w;
        uint8_t *outRow = out + y * w;
        auto atEdge = [&](int32_t x) {
            const int32_t x0 = x - r > 0 ? x - r : 0;
            const int32_t x1 = x + r < w - 1 ? x + r : w - 1;
            const int64_t s = WindowSum(sumBottom, sumTop, x0, x1);
            if (ClearlyBrighter((x1 - x0 + 1) * rows, row[x], s,
                                [&] { return WindowSum(squareBottom, squareTop, x0, x1); })) {
                outRow[x] = 1;
            }
        };
        if (sumTop == nullptr) {
            for (int32_t x = 0; x < w; ++x) {
                atEdge(x);
            }
            continue;
        }
        for (int32_t x = 0; x < innerStart; ++x) {
            atEdge(x);
        }
        const int64_t n = (2 * r + 1) * rows;
        for (int32_t x = innerStart; x < innerEnd; ++x) {
            const int32_t x0 = x - r - 1; // the column before the window
            const int32_t x1 = x + r;
            const int64_t s =
                static_cast<uint32_t>(sumBottom[x1] - sumBottom[x0] - sumTop[x1] + sumTop[x0]);
            if (ClearlyBrighter(n, row[x], s, [&] {
                    return static_cast<uint32_t>(squareBottom[x1] - squareBottom[x0] -
                                                 squareTop[x1] + squareTop[x0]);
                })) {
                outRow[x] = 1;
            }
        }
        for (int32_t x = innerEnd; x < w; ++x) {
            atEdge(x);
        }
    }
}

// For crops no larger than the window: the window shrinks to stay centred in the image.
// Along a row both window ends only move right, so the window's sums slide: each column
// enters and leaves once, summed over the window's rows.
void BinarizeLocalDirect(const uint8_t *image, int32_t w, int32_t h, int32_t r, uint8_t *out) {
    // The sums of the columns in the window, kept until they leave it, when the window and
    // a column entering it fit the ring; wider windows sum a leaving column again.
    constexpr int32_t kKeptColumns = 32;
    uint32_t keptSums[kKeptColumns];
    uint32_t keptSquares[kKeptColumns];
    const bool kept = 2 * r + 2 <= kKeptColumns;
    for (int32_t y = 0; y < h; ++y) {
        int32_t ry = r < y ? r : y;
        ry = ry < h - 1 - y ? ry : h - 1 - y;
        const int32_t rows = 2 * ry + 1;
        const uint8_t *firstRow = image + (y - ry) * w;
        auto columnSums = [&](int32_t x, uint32_t *cs, uint32_t *cq) {
            *cs = 0;
            *cq = 0;
            for (int32_t k = 0; k < rows; ++k) {
                const uint32_t v = firstRow[k * w + x];
                *cs += v;
                *cq += v * v;
            }
        };
        uint32_t s = 0;
        uint32_t q = 0;
        int32_t first = 0; // window columns first .. last
        int32_t last = -1;
        for (int32_t x = 0; x < w; ++x) {
            int32_t rx = r < x ? r : x;
            rx = rx < w - 1 - x ? rx : w - 1 - x;
            uint32_t cs = 0;
            uint32_t cq = 0;
            while (last < x + rx) {
                columnSums(++last, &cs, &cq);
                s += cs;
                q += cq;
                if (kept) {
                    keptSums[last % kKeptColumns] = cs;
                    keptSquares[last % kKeptColumns] = cq;
                }
            }
            while (first < x - rx) {
                if (kept) {
                    cs = keptSums[first % kKeptColumns];
                    cq = keptSquares[first % kKeptColumns];
                } else {
                    columnSums(first, &cs, &cq);
                }
                ++first;
                s -= cs;
                q -= cq;
            }
            const auto n = static_cast<uint32_t>(rows * (2 * rx + 1));
            const uint32_t p = image[y * w + x];
            if (5 * n * n * p > 5 * n * s + n * q - s * s) {
                out[y * w + x] = 1;
            }
        }
    }
}

} // namespace

int32_t BinarizeLocal(const uint8_t *image, int32_t width, int32_t height, int32_t radius,
                      uint8_t *out, Work_Arena *arena) {
    std::memset(out, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const int32_t window = 2 * radius + 1;
    if (window < width && window < height) {
        const int32_t bytes = width * height * 4;
        auto *sums = static_cast<uint32_t *>(ArenaAllocB(bytes, arena));
        auto *squares = static_cast<uint32_t *>(ArenaAllocB(bytes, arena));
        if (sums == nullptr || squares == nullptr) {
            ArenaReleaseB(sums, arena);
            return -1;
        }
        BinarizeLocalIntegral(image, width, height, radius, out, sums, squares);
        ArenaReleaseB(sums, arena);
        return 0;
    }
    BinarizeLocalDirect(image, width, height, radius, out);
    return 0;
}

int32_t LongRunLimit(int32_t width, bool twoRow) {
    const int32_t limit = twoRow ? width / 3 : width / 5;
    return limit < 30 ? limit : 30;
}

void RemoveLongRunsIn(const uint8_t *twoLevel, uint8_t *cleaned, int32_t width, int32_t height,
                      bool twoRow) {
    std::memcpy(cleaned, twoLevel,
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    ClearLongRuns(twoLevel, cleaned, width, height, twoRow);
}

void ClearLongRuns(const uint8_t *twoLevel, uint8_t *cleaned, int32_t width, int32_t height,
                   bool twoRow) {
    const int32_t limit = LongRunLimit(width, twoRow);
    for (int32_t y = 1; y < height - 1; ++y) {
        const uint8_t *above = twoLevel + (y - 1) * width;
        const uint8_t *row = above + width;
        const uint8_t *below = row + width;
        // One test of the three bytes together, without a branch per row.
        auto on = [&](int32_t x) { return (above[x] | row[x] | below[x]) != 0; };
        const int32_t neighbour = y < height / 2 ? y - 1 : y + 1;
        int32_t x = 0;
        while (x < width) {
            if (!on(x)) {
                ++x;
                continue;
            }
            const int32_t start = x;
            int32_t end = x + 1;
            while (end < width - 1 && on(end)) {
                ++end;
            }
            if (end > width - 1) {
                end = width - 1;
            }
            if (end - start > limit) {
                const auto length = static_cast<std::size_t>(end - start + 1);
                std::memset(cleaned + y * width + start, 0, length);
                std::memset(cleaned + neighbour * width + start, 0, length);
            }
            x = end + 1;
        }
    }
}

void RemoveLongRuns(Engine_Settings *settings, bool twoRow) {
    Pipeline_State *state = settings->pipeline;
    RemoveLongRunsIn(state->cropTwoLevel, state->cropCleaned, state->cropWidth, state->cropHeight,
                     twoRow);
}

} // namespace lpr
