#include "engine/edge_map.h"

#include <algorithm>
#include <cstring>

#include "engine/bit_words.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace {

constexpr int32_t kSampleStep = 4;
constexpr int32_t kSampleMargin = 8;
// Window of the local mean: columns x - 7 .. x + 8, rows y - 1 .. y + 2.
constexpr int32_t kWindowLeft = 7;
constexpr int32_t kWindowWidth = 16;
// Rows of 16-bit sums the window needs: column sums, then sums of 4 columns. A window sum
// is at most 64 x 255 = 16320, so no sum passes 16 bits.
constexpr int32_t kSumRows = 2;
constexpr int32_t kSumsInStackALimit = 720;

// Column sums are kept at columns[x + 7] for image column x; the seven columns left of the
// image and the eight right of column w8 - 1 read their mirror images.
void MirrorEnds(uint16_t *columns, int32_t w8) {
    for (int32_t k = 0; k < kWindowLeft; ++k)
        columns[k] = columns[2 * kWindowLeft - 1 - k];
    for (int32_t j = 0; j < kWindowWidth - kWindowLeft; ++j)
        columns[w8 + kWindowLeft + j] = columns[w8 + kWindowLeft - 1 - j];
}

// out[k] = in[k] + in[k + 1] + in[k + 2] + in[k + 3] for k = 0 .. count - 1: four of these
// side by side make a window's sixteen columns.
void AddFourColumns(const uint16_t *in, int32_t count, uint16_t *out) {
    for (int32_t k = 0; k < count; ++k)
        out[k] = static_cast<uint16_t>(in[k] + in[k + 1] + in[k + 2] + in[k + 3]);
}

// Packs one row of 0/1 flags: bit set where the flag is, eight columns to a byte, the
// leftmost column in the top bit. The eight flags of a byte, read as one 64-bit word with
// the first flag lowest, land each on its own bit of the top byte when multiplied by
// 0x8040201008040201 (flag k meets bit 7 - k there, and no two products share a bit).
void PackBits(const uint8_t *flags, int32_t w8, uint8_t *out) {
    for (int32_t b = 0; b < w8 / 8; ++b)
        out[b] = static_cast<uint8_t>(
            (bit_runs::WordOfBytes(flags + 8 * b) * 0x8040201008040201u) >> 56);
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

uint32_t SampleGreyHistogram(const uint8_t *grey, int32_t w, int32_t h, VX_RECT region,
                             uint32_t *histogram) {
    // The sampled columns inside the region, found once: the first at or after both the
    // margin and the region's left, up to the nearer of the two right ends.
    const int64_t from = std::max<int64_t>(kSampleMargin, region.left);
    const int64_t firstX =
        kSampleMargin + (from - kSampleMargin + kSampleStep - 1) / kSampleStep * kSampleStep;
    const int64_t endX = std::min<int64_t>(int64_t{w} - kSampleMargin, region.right);
    if (firstX >= endX)
        return 0;
    const auto columns = static_cast<uint32_t>((endX - firstX + kSampleStep - 1) / kSampleStep);
    uint32_t n = 0;
    for (int32_t y = kSampleMargin; y < h - kSampleMargin; y += kSampleStep) {
        if (y < region.top || y >= region.bottom)
            continue;
        const uint8_t *row = grey + static_cast<int64_t>(y) * w;
        for (int64_t x = firstX; x < endX; x += kSampleStep)
            ++histogram[row[x]];
        n += columns;
    }
    return n;
}

int32_t ContrastLevel(Engine_Settings *settings, int32_t *level, VX_RECT region) {
    const Pipeline_State &p = *settings->pipeline;
    *level = 3;
    auto *histogram = static_cast<uint32_t *>(ArenaAllocB(256 * 4, &settings->arena));
    if (histogram == nullptr)
        return 0;
    std::memset(histogram, 0, 256 * 4);

    const uint32_t n =
        SampleGreyHistogram(p.greyImage, p.greyWidth, p.greyHeight, region, histogram);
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
    const auto clearRows = [&](int32_t from, int32_t to) {
        const auto bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(to - from);
        std::memset(p.bitImageA + static_cast<int64_t>(from) * rowBytes, 0, bytes);
        std::memset(p.bitImageB + static_cast<int64_t>(from) * rowBytes, 0, bytes);
    };

    const int32_t w8 = w & ~7;
    if (w8 == 0 || h < 5) {
        clearRows(0, h);
        return 0;
    }

    int32_t level = settings->fixedEdgeContrast;
    if (level == 0)
        ContrastLevel(settings, &level, region);

    // Two rows of w8 + 16 sums and two flag rows: from stack A while rows are narrow, else
    // from stack B.
    const int32_t paddedWidth = w8 + kWindowWidth;
    const int32_t bytes = kSumRows * paddedWidth * 2 + 2 * w8;
    const bool inStackA = paddedWidth <= kSumsInStackALimit;
    Work_Arena *arena = &settings->arena;
    void *block = inStackA ? ArenaAllocA(bytes, arena) : ArenaAllocB(bytes, arena);
    if (block == nullptr) {
        clearRows(0, h);
        return 0;
    }
    // The loop below writes the whole bytes of rows 2 .. h - 3 and clears their last, partial
    // byte; only the two rows at each end are cleared here, so that no byte is written twice.
    clearRows(0, 2);
    clearRows(h - 2, h);
    const int32_t wholeBytes = w8 / 8;
    auto *columns = static_cast<uint16_t *>(block);
    uint16_t *quads = columns + paddedWidth;
    auto *brightFlags = reinterpret_cast<uint8_t *>(quads + paddedWidth);
    uint8_t *darkFlags = brightFlags + w8;

    const uint8_t *grey = p.greyImage;
    const auto rowOf = [&](int32_t y) { return grey + static_cast<int64_t>(y) * w; };
    // Column sums of rows 1 .. 4, the window rows of row 2.
    uint16_t *sums = columns + kWindowLeft;
    for (int32_t x = 0; x < w8; ++x)
        sums[x] = static_cast<uint16_t>(rowOf(1)[x] + rowOf(2)[x] + rowOf(3)[x] + rowOf(4)[x]);

    const uint8_t l = static_cast<uint8_t>(level);
    for (int32_t y = 2; y <= h - 3; ++y) {
        if (y > 2) {
            const uint8_t *entering = rowOf(y + 2);
            const uint8_t *leaving = rowOf(y - 2);
            for (int32_t x = 0; x < w8; ++x)
                sums[x] = static_cast<uint16_t>(sums[x] + entering[x] - leaving[x]);
        }
        MirrorEnds(columns, w8);
        AddFourColumns(columns, paddedWidth - 4, quads);
        // In bytes: g > m + L is g - L > m, and g + L < m is g < m - L, each difference
        // taken as 0 where it would fall below 0 (where no bit can be set).
        const uint8_t *g = rowOf(y);
        for (int32_t x = 0; x < w8; ++x) {
            const auto m =
                static_cast<uint8_t>((quads[x] + quads[x + 4] + quads[x + 8] + quads[x + 12]) >> 6);
            const auto gl = static_cast<uint8_t>(std::max(g[x], l) - l);
            const auto ml = static_cast<uint8_t>(std::max(m, l) - l);
            brightFlags[x] = static_cast<uint8_t>(gl > m);
            darkFlags[x] = static_cast<uint8_t>(g[x] < ml);
        }
        uint8_t *const brightRow = p.bitImageA + static_cast<int64_t>(y) * rowBytes;
        uint8_t *const darkRow = p.bitImageB + static_cast<int64_t>(y) * rowBytes;
        PackBits(brightFlags, w8, brightRow);
        PackBits(darkFlags, w8, darkRow);
        if (rowBytes > wholeBytes) { // the columns past w8, never computed
            brightRow[wholeBytes] = 0;
            darkRow[wholeBytes] = 0;
        }
    }

    if (inStackA)
        ArenaReleaseA(block, arena);
    else
        ArenaReleaseB(block, arena);
    return 0;
}

} // namespace lpr
