#include "engine/edge_map.h"

#include <algorithm>
#include <cstring>

#include "engine/source_pixels.h"

namespace lpr {
namespace {

constexpr int32_t kSampleStep = 4;
constexpr int32_t kSampleMargin = 8;
// Window of the local mean: columns x - 7 .. x + 8, rows y - 1 .. y + 2.
constexpr int32_t kWindowLeft = 7;
constexpr int32_t kWindowWidth = 16;
constexpr int32_t kRingRows = 5;
constexpr int32_t kRingInStackALimit = 720;

// Integral of one grey row over the mirrored columns -7 .. w8 + 7:
// out[k] = sum of padded columns below k, k = 0 .. w8 + 15.
void IntegrateMirroredRow(const uint8_t *row, int32_t w8, uint32_t *out) {
    uint32_t sum = 0;
    out[0] = 0;
    int32_t k = 1;
    for (int32_t c = -kWindowLeft; c < w8 + 8; ++c, ++k) {
        const int32_t src = c < 0 ? -c - 1 : (c >= w8 ? 2 * w8 - 1 - c : c);
        sum += row[src];
        out[k] = sum;
    }
}

// Packs one row: bit set where the comparison holds, eight columns to a byte.
void PackBits(const uint8_t *flags, int32_t w8, uint8_t *out) {
    for (int32_t b = 0; b < w8 / 8; ++b) {
        const uint8_t *f = flags + 8 * b;
        out[b] = static_cast<uint8_t>((f[0] << 7) | (f[1] << 6) | (f[2] << 5) | (f[3] << 4) |
                                      (f[4] << 3) | (f[5] << 2) | (f[6] << 1) | f[7]);
    }
}

} // namespace

int32_t ContrastLevelForRange(int32_t range) {
    if (range >= 230)
        return 10;
    if (range > 190)
        return 8;
    if (range > 150)
        return 6;
    if (range > 125)
        return 5;
    if (range > 90)
        return 4;
    return 3;
}

int32_t ContrastLevel(Engine_Settings *settings, int32_t *level, VX_RECT region) {
    const Pipeline_State &p = *settings->pipeline;
    *level = 3;
    auto *histogram = static_cast<uint32_t *>(ArenaAllocB(256 * 4, &settings->arena));
    if (histogram == nullptr)
        return 0;
    std::memset(histogram, 0, 256 * 4);

    const int32_t w = p.greyWidth;
    const int32_t h = p.greyHeight;
    uint32_t n = 0;
    for (int32_t y = kSampleMargin; y < h - kSampleMargin; y += kSampleStep) {
        if (y < region.top || y >= region.bottom)
            continue;
        const uint8_t *row = p.greyImage + static_cast<int64_t>(y) * w;
        for (int32_t x = kSampleMargin; x < w - kSampleMargin; x += kSampleStep) {
            if (x < region.left || x >= region.right)
                continue;
            ++histogram[row[x]];
            ++n;
        }
    }
    const uint32_t clip = std::max<uint32_t>(2, std::min<uint32_t>(100, n / 100));

    int32_t lo = 254;
    uint32_t sum = 0;
    for (int32_t i = 0; i <= 253; ++i) {
        sum += histogram[i];
        if (sum > clip) {
            lo = i;
            break;
        }
    }
    int32_t hi = lo + 1;
    sum = 0;
    for (int32_t j = 255; j > lo + 1; --j) {
        sum += histogram[j];
        if (sum > clip) {
            hi = j;
            break;
        }
    }
    *level = ContrastLevelForRange(hi - lo);
    ArenaReleaseB(histogram, &settings->arena);
    return 0;
}

int32_t BuildEdgeMap(Engine_Settings *settings, int32_t /*halfSize*/, VX_RECT region) {
    Pipeline_State &p = *settings->pipeline;
    const int32_t w = p.greyWidth;
    const int32_t h = p.greyHeight;
    const int32_t rowBytes = BitRowBytes(w);
    const int64_t imageBytes = static_cast<int64_t>(rowBytes) * h;
    std::memset(p.bitImageA, 0, static_cast<size_t>(imageBytes));
    std::memset(p.bitImageB, 0, static_cast<size_t>(imageBytes));

    const int32_t w8 = w & ~7;
    if (w8 == 0 || h < 5)
        return 0;

    int32_t level = settings->fixedEdgeContrast;
    if (level == 0)
        ContrastLevel(settings, &level, region);

    // A ring of five running 2-D integral rows: ring[r % 5] holds the sum of grey rows
    // 0 .. r over the mirrored columns, so every 16 x 4 window is four reads.
    const int32_t ringWidth = w8 + kWindowWidth;
    const int32_t ringBytes = kRingRows * ringWidth * 4;
    const bool inStackA = ringWidth <= kRingInStackALimit;
    Work_Arena *arena = &settings->arena;
    void *block = inStackA ? ArenaAllocA(ringBytes, arena) : ArenaAllocB(ringBytes, arena);
    // One row of integrals of the current grey row and two flag rows for packing.
    void *scratch = inStackA ? ArenaAllocA(ringWidth * 4 + 2 * w8, arena)
                             : ArenaAllocB(ringWidth * 4 + 2 * w8, arena);
    if (block == nullptr || scratch == nullptr) {
        if (inStackA)
            ArenaReleaseA(block != nullptr ? block : scratch, arena);
        else
            ArenaReleaseB(block != nullptr ? block : scratch, arena);
        return 0;
    }
    auto *ring = static_cast<uint32_t *>(block);
    auto *rowIntegral = static_cast<uint32_t *>(scratch);
    uint8_t *brightFlags = reinterpret_cast<uint8_t *>(rowIntegral + ringWidth);
    uint8_t *darkFlags = brightFlags + w8;

    const uint32_t l = static_cast<uint32_t>(level);
    for (int32_t r = 0; r < h; ++r) {
        // Unsigned sums: a 2-D integral of a 4000 x 4000 image may pass 2^31, and window
        // sums are exact modulo 2^32.
        uint32_t *current = ring + (r % kRingRows) * ringWidth;
        IntegrateMirroredRow(p.greyImage + static_cast<int64_t>(r) * w, w8, rowIntegral);
        if (r == 0) {
            std::memcpy(current, rowIntegral, static_cast<size_t>(ringWidth) * 4);
        } else {
            const uint32_t *previous = ring + ((r - 1) % kRingRows) * ringWidth;
            for (int32_t k = 0; k < ringWidth; ++k)
                current[k] = previous[k] + rowIntegral[k];
        }
        const int32_t y = r - 2; // rows y - 1 .. y + 2 are in once row r = y + 2 is
        if (y < 2 || y > h - 3)
            continue;
        const uint32_t *below = current;                                  // rows 0 .. y+2
        const uint32_t *above = ring + ((r - 4) % kRingRows) * ringWidth; // rows 0 .. y-2
        const uint8_t *grey = p.greyImage + static_cast<int64_t>(y) * w;
        for (int32_t x = 0; x < w8; ++x) {
            const uint32_t s =
                below[x + kWindowWidth] - below[x] - above[x + kWindowWidth] + above[x];
            const uint32_t m = s >> 6;
            const uint32_t g = grey[x];
            brightFlags[x] = g > m + l ? 1 : 0;
            darkFlags[x] = g + l < m ? 1 : 0;
        }
        PackBits(brightFlags, w8, p.bitImageA + static_cast<int64_t>(y) * rowBytes);
        PackBits(darkFlags, w8, p.bitImageB + static_cast<int64_t>(y) * rowBytes);
    }

    if (inStackA)
        ArenaReleaseA(block, arena);
    else
        ArenaReleaseB(block, arena);
    return 0;
}

} // namespace lpr
