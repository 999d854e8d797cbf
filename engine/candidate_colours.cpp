#include "engine/candidate_colours.h"

#include <algorithm>

#include "engine/colour_analysis.h"
#include "engine/order_by_key.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace {

// Prefix sums of one row, so that the sums over any run of its columns take two reads: for
// the set pixels and for all of them, each column's three samples and a one for the pixel
// count, packed into one 64-bit word in lanes of 16 bits (samples 0, 2, 1, count); the
// clear pixels' sums are the difference of the two. A prefix may carry from one lane into
// the next, but the difference of two prefixes is the packed sum of the run itself, exact
// while each of its lanes stays below 2^16: a run of at most 257 columns, 257 * 255 =
// 65535. Wider runs are taken in pieces of that many.
constexpr int32_t kLaneBits = 16;
constexpr int32_t kMaxRunColumns = 257;
// A sum of many runs is kept in two words of 32-bit lanes: samples 0 and 1, then sample 2
// and the count. A candidate holds at most 4000 * 4000 pixels, 255 * 16e6 < 2^32.
constexpr uint64_t kEvenLanes = 0x0000FFFF0000FFFFu;
constexpr uint64_t kCountOne = uint64_t{1} << (3 * kLaneBits);

struct Candidate_Sums {
    uint64_t evenLanes;
    uint64_t oddLanes;
};

// A pixel's three samples and a one for the count, in their lanes.
uint64_t Pack(uint32_t s0, uint32_t s1, uint32_t s2) {
    return uint64_t{s0} | (uint64_t{s2} << kLaneBits) | (uint64_t{s1} << (2 * kLaneBits)) |
           kCountOne;
}

// The same from a packed pixel's three bytes and the byte after them, taken as one word:
// the word and its copy 24 bits up hold sample 0 in bits 0-7, sample 2 in bits 16-23 and
// sample 1 in bits 32-39; the mask keeps those alone.
uint64_t PackFromWord(const uint8_t *px) {
    constexpr uint64_t kSampleBits = 0x000000FF00FF00FFu;
    const uint64_t w = uint64_t{px[0]} | (uint64_t{px[1]} << 8) | (uint64_t{px[2]} << 16) |
                       (uint64_t{px[3]} << 24);
    return ((w | (w << 24)) & kSampleBits) | kCountOne;
}

void AddRun(uint64_t packed, Candidate_Sums &sums) {
    sums.evenLanes += packed & kEvenLanes;
    sums.oddLanes += (packed >> kLaneBits) & kEvenLanes;
}

// Per byte of bits, a mask for each of its eight pixels (the first in the top bit): all
// ones where the pixel's bit is set.
struct Bit_Masks {
    uint64_t masks[256][8];
};

constexpr Bit_Masks MakeBitMasks() {
    Bit_Masks b{};
    for (int32_t byte = 0; byte < 256; ++byte) {
        for (int32_t k = 0; k < 8; ++k)
            b.masks[byte][k] = ((byte >> (7 - k)) & 1) != 0 ? ~uint64_t{0} : 0;
    }
    return b;
}

constexpr Bit_Masks kBitMasks = MakeBitMasks();

// The mask of column x's pixel in a row of bits.
uint64_t MaskAt(const uint8_t *bitRow, int32_t x) {
    return uint64_t{0} - static_cast<uint64_t>(BitAt(bitRow, x) >> 7);
}

// The running sums of one row's set pixels and of all of them, and where the next
// column's prefixes go: prefixes are interleaved, place 2 * i for the set pixels of the
// first i columns of the measured span, 2 * i + 1 for all of them.
struct Row_Prefix {
    uint64_t set;
    uint64_t all;
    uint64_t *out;
};

// Where a row's samples and bits are read.
struct Row_Source {
    const Source_View &source;
    const uint8_t *bitRow;
    int32_t y;
    // The last column whose samples can be read as one word with the byte after them.
    int32_t lastWordColumn;
};

// Adds one pixel's packed samples to the running sums, the set ones under its mask, and
// writes the prefixes after it.
struct Prefix_Writer {
    uint64_t set;
    uint64_t all;
    uint64_t *out;

    void Add(uint64_t packed, uint64_t mask) {
        set += packed & mask;
        all += packed;
        out[0] = set;
        out[1] = all;
        out += 2;
    }
};

// The packed pixels of columns xa .. xb - 1, kStep bytes apart (the step given at run time
// when kStep is 0): whole bytes of bits are taken eight pixels at a time, their masks from
// the table, each pixel's samples read as one word with the byte after them. A step known
// when compiling keeps the eight pixels' places out of registers.
template <int32_t kStep>
void SumPackedColumns(const Row_Source &from, int32_t xa, int32_t xb, int64_t runStep,
                      Prefix_Writer &w) {
    const int64_t step = kStep != 0 ? kStep : runStep;
    const Source_View &source = from.source;
    const uint8_t *px = source.pixels + SourceRowOf(source, from.y) * source.stride + xa * step;
    int32_t x = xa;
    const auto pixel = [&]() {
        w.Add(Pack(px[0], px[1], px[2]), MaskAt(from.bitRow, x));
        ++x;
        px += step;
    };
    for (; x < xb && (x & 7) != 0;)
        pixel();
    const int32_t wordEnd = std::min(xb, from.lastWordColumn + 1);
    if (x < wordEnd) {
        const uint8_t *bitByte = from.bitRow + (x >> 3);
        const uint8_t *bitEnd = bitByte + (wordEnd - x) / 8;
        for (; bitByte < bitEnd; ++bitByte) {
            const uint64_t *masks = kBitMasks.masks[*bitByte];
            for (int32_t k = 0; k < 8; ++k)
                w.Add(PackFromWord(px + k * step), masks[k]);
            px += 8 * step;
        }
        x += 8 * static_cast<int32_t>(bitEnd - (from.bitRow + (x >> 3)));
    }
    for (; x < xb;)
        pixel();
}

// Adds columns xa .. xb - 1 of a row to the running sums, writing the prefix after each.
void SumColumns(const Row_Source &from, int32_t xa, int32_t xb, Row_Prefix &row) {
    Prefix_Writer w{row.set, row.all, row.out};
    const Source_View &source = from.source;
    if (source.layout == kPixelLayoutYUV) {
        int32_t samples[3];
        for (int32_t x = xa; x < xb; ++x) {
            ReadSourceSamples(source, x, from.y, samples);
            w.Add(Pack(static_cast<uint32_t>(samples[0]), static_cast<uint32_t>(samples[1]),
                       static_cast<uint32_t>(samples[2])),
                  MaskAt(from.bitRow, x));
        }
    } else {
        // Packed pixels: the order of the channels does not matter for the sums; they are
        // put back in R, G, B order when read. The grey image is the source or half of it.
        const int64_t step = 3 * int64_t{source.scale};
        if (step == 3)
            SumPackedColumns<3>(from, xa, xb, step, w);
        else if (step == 6)
            SumPackedColumns<6>(from, xa, xb, step, w);
        else
            SumPackedColumns<0>(from, xa, xb, step, w);
    }
    row = Row_Prefix{w.set, w.all, w.out};
}

// Columns are handed to the row sums in groups of eight (one byte of bits); a group no
// candidate in the sweep covers is passed over.
constexpr int32_t kGroupShift = 3;

// The prefixes of row y over columns x0 .. x1 - 1, computed only in the groups that some
// candidate covers. cover holds, for each group counted from x0's group, how many more
// candidates start covering there than stopped covering before it (and one place after
// the last group, then a place holding one where the scan for a start stops), so that
// the number covering a group is the sum up to it. A candidate
// covers whole runs of columns, so every prefix it reads lies at the start of a covered
// stretch or inside one: the sums stand still over the groups passed over.
void FillRowSums(const Source_View &source, const uint8_t *bitRow, int32_t y, int32_t x0,
                 int32_t x1, const int32_t *cover, uint64_t *prefix) {
    // A source pixel follows the first of the last column's word.
    const Row_Source from{source, bitRow, y,
                          source.width >= 2 ? (source.width - 2) / source.scale : -1};
    Row_Prefix row{0, 0, prefix + 2};
    prefix[0] = prefix[1] = 0;
    const int32_t firstGroup = x0 >> kGroupShift;
    const int32_t groups = ((x1 - 1) >> kGroupShift) - firstGroup + 1;
    int32_t g = 0;
    for (;;) {
        // Where none covers, a group's count is the number starting there.
        while (cover[g] == 0)
            ++g;
        if (g >= groups)
            return;
        // The counts up to the last group sum to none covering after it.
        const int32_t start = g;
        int32_t covering = cover[g];
        while (covering != 0)
            covering += cover[++g];
        const int32_t xa = std::max(x0, (firstGroup + start) << kGroupShift);
        const int32_t xb = std::min(x1, (firstGroup + g) << kGroupShift);
        uint64_t *at = prefix + 2 * (xa - x0);
        at[0] = row.set;
        at[1] = row.all;
        row.out = at + 2;
        SumColumns(from, xa, xb, row);
        ++g; // none covers group g
    }
}

// A candidate whose rows the sweep is in: where its first and last column's prefixes of
// the set pixels stand in the rows' prefixes (those of all pixels follow each), its sums
// (its own pixels', and with both measured the others' too), the row below its last inside
// the image, and whether its own pixels (with one side measured, the measured ones) are the
// clear ones. A candidate of at most kMaxRunColumns columns first adds its rows' runs up
// packed, as they come, over as many rows as keep every lane exact, then moves them into
// its sums.
template <int32_t kSides> struct Active_Candidate {
    const uint64_t *left;
    const uint64_t *right;
    Candidate_Sums *sums;
    int32_t bottom;
    int32_t ownClear;
    int32_t rowsLeft;    // rows until the packed sums are moved
    int32_t rowsPerMove; // rows of its runs that one packed sum holds
    uint64_t packedSet;
    uint64_t packedAll;
};

// A selected candidate as the sweep takes it in, listed by its first row: its place, its
// columns and the row below its last inside the image, and whether its own pixels (with one
// side measured, the measured ones) are the clear ones. Read in the order of the sweep, the
// records spare it a jump into the candidates for each.
struct Entering_Candidate {
    int32_t k;
    int32_t left;
    int32_t right;
    int32_t bottom;
    int32_t ownClear;
};

// Adds the packed sums of some of a candidate's set pixels and of all of them to its sums.
template <int32_t kSides> void AddSides(uint64_t set, uint64_t all, Active_Candidate<kSides> &e) {
    const uint64_t clear = all - set;
    AddRun(e.ownClear != 0 ? clear : set, e.sums[0]);
    if (kSides == 2)
        AddRun(e.ownClear != 0 ? set : clear, e.sums[kSides - 1]);
}

// Adds the run of a row's prefixes between a wide candidate's places, in pieces of at most
// kMaxRunColumns columns (two places a column), to its sums.
template <int32_t kSides> void AddWideRow(Active_Candidate<kSides> &e) {
    for (const uint64_t *left = e.left; left < e.right; left += 2 * kMaxRunColumns) {
        const uint64_t *end = left + std::min<int64_t>(e.right - left, 2 * kMaxRunColumns);
        AddSides(end[0] - left[0], end[1] - left[1], e);
    }
}

bool Selected(const uint8_t *selected, int32_t k) {
    return selected == nullptr || selected[k] != 0;
}

// Counts a candidate's groups in or out of the cover: its first group, and the group
// after its last.
void CoverGroups(int32_t *cover, int32_t firstGroup, int32_t left, int32_t right, int32_t by) {
    cover[(left >> kGroupShift) - firstGroup] += by;
    cover[((right - 1) >> kGroupShift) - firstGroup + 1] -= by;
}

// What one measurement writes: with one side, the candidate's own pixels (samePolarity != 0)
// or the others into `into`; with two, its own into colour1 and the others into colour2.
struct Measure_Plan {
    int32_t samePolarity;
    uint8_t (Plate_Area::*into)[3];
};

// The colour a measurement writes for one side of a candidate.
template <int32_t kSides>
uint8_t (&MeasuredColour(Plate_Area &c, int32_t side, const Measure_Plan &plan))[3] {
    if (kSides == 2)
        return side == 0 ? c.colour1 : c.colour2;
    return c.*plan.into;
}

template <int32_t kSides>
void MeasureMany(Plate_Area *candidates, int32_t n, const uint8_t *selected, Measure_Plan plan,
                 Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Work_Arena *arena = &settings->arena;
    // The rows and columns that any selected candidate covers, inside the image.
    int32_t x0 = p.greyWidth;
    int32_t x1 = 0;
    int32_t y0 = p.greyHeight;
    int32_t y1 = 0;
    int32_t chosen = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (!Selected(selected, k))
            continue;
        const Plate_Area &c = candidates[k];
        ++chosen;
        x0 = std::min(x0, std::max(c.left, 0));
        x1 = std::max(x1, std::min(c.right, p.greyWidth));
        y0 = std::min(y0, std::max(c.top, 0));
        y1 = std::max(y1, std::min(c.bottom, p.greyHeight));
    }
    if (chosen == 0)
        return;
    x1 = std::max(x1, x0);
    y1 = std::max(y1, y0);
    const int32_t columns = x1 - x0;
    const int32_t rows = y1 - y0;
    const int32_t firstGroup = x0 >> kGroupShift;
    const int32_t groups = columns > 0 ? ((x1 - 1) >> kGroupShift) - firstGroup + 1 : 0;

    // Work memory: the row sums, the candidates' sums, the groups' cover (and two after
    // them), and the candidates ordered by their first row (a counting sort over the rows).
    using Active = Active_Candidate<kSides>;
    const int64_t rowSumBytes = int64_t{16} * (columns + 1);
    const int64_t sumBytes = int64_t{static_cast<int32_t>(sizeof(Candidate_Sums))} * kSides * n +
                             int64_t{static_cast<int32_t>(sizeof(Active))} * chosen;
    const int64_t orderBytes = int64_t{static_cast<int32_t>(sizeof(Entering_Candidate))} * chosen +
                               int64_t{4} * (int64_t{rows} + 2 + groups + 2);
    const int64_t bytes = rowSumBytes + sumBytes + orderBytes;
    void *block =
        bytes <= ArenaFreeB(arena) ? ArenaAllocB(static_cast<int32_t>(bytes), arena) : nullptr;
    if (block == nullptr) {
        for (int32_t k = 0; k < n; ++k) {
            if (!Selected(selected, k))
                continue;
            for (int32_t side = 0; side < kSides; ++side) {
                const bool own = kSides == 2 ? side == 0 : plan.samePolarity != 0;
                Plate_Area copy = candidates[k];
                CandidateMeanColours(&copy, own ? 1 : 0, settings);
                std::copy(copy.colour1, copy.colour1 + 3,
                          MeasuredColour<kSides>(candidates[k], side, plan));
            }
        }
        return;
    }
    // The records of 8-byte words first.
    auto *sums = static_cast<Candidate_Sums *>(block);
    auto *active = reinterpret_cast<Active *>(sums + kSides * n);
    auto *prefix = reinterpret_cast<uint64_t *>(active + chosen);
    auto *entering = reinterpret_cast<Entering_Candidate *>(prefix + 2 * (columns + 1));
    auto *firstOfRow = reinterpret_cast<int32_t *>(entering + chosen);
    int32_t *cover = firstOfRow + rows + 2;
    std::fill(cover, cover + groups + 1, 0);
    cover[groups + 1] = 1;

    const int32_t ownSide = kSides == 2 ? 1 : plan.samePolarity;
    OrderByKey(rows + 1, firstOfRow, entering, [&](auto emit) {
        for (int32_t k = 0; k < n; ++k) {
            if (!Selected(selected, k))
                continue;
            const Plate_Area &c = candidates[k];
            const int32_t ownClear = (ownSide != 0 ? c.polarity : (c.polarity ^ 0x80)) != 0 ? 0 : 1;
            emit(std::clamp(c.top, y0, y1) - y0,
                 Entering_Candidate{k, std::max(c.left, 0), std::min(c.right, p.greyWidth),
                                    std::min(c.bottom, p.greyHeight), ownClear});
        }
    });

    const Source_View source = MakeSourceView(*settings);
    const uint8_t *bits = CurrentBitImage(p);
    const int32_t rowBytes = BitRowBytes(p.greyWidth);
    const auto leave = [&](const Active &e) {
        CoverGroups(cover, firstGroup, static_cast<int32_t>(e.left - prefix) / 2 + x0,
                    static_cast<int32_t>(e.right - prefix) / 2 + x0, -1);
    };
    // The candidates of few columns from the front of the list, the wide ones from its back.
    int32_t narrowCount = 0;
    int32_t wideStart = chosen;
    int32_t next = 0;
    for (int32_t y = y0; y < y1; ++y) {
        // The candidates whose first row is y (or above the rows measured).
        for (; next < firstOfRow[y - y0 + 1]; ++next) {
            // A candidate without columns or rows in the image takes nothing from any row.
            const Entering_Candidate &in = entering[next];
            std::fill(sums + kSides * in.k, sums + kSides * (in.k + 1), Candidate_Sums{0, 0});
            const int32_t left = in.left;
            const int32_t right = in.right;
            const int32_t bottom = in.bottom;
            if (left >= right || bottom <= y)
                continue;
            // Written in its place in the list: the front for a narrow one, the back for a
            // wide one.
            const bool narrow = right - left <= kMaxRunColumns;
            Active &e = narrow ? active[narrowCount++] : active[--wideStart];
            e.left = prefix + 2 * (left - x0);
            e.right = prefix + 2 * (right - x0);
            e.sums = sums + kSides * in.k;
            e.bottom = bottom;
            e.ownClear = in.ownClear;
            e.packedSet = 0;
            e.packedAll = 0;
            if (narrow) {
                e.rowsPerMove = kMaxRunColumns / (right - left);
                e.rowsLeft = std::min(e.rowsPerMove, bottom - y);
            }
            CoverGroups(cover, firstGroup, left, right, 1);
        }
        if (narrowCount == 0 && wideStart == chosen)
            continue;
        FillRowSums(source, bits + static_cast<int64_t>(y) * rowBytes, y, x0, x1, cover, prefix);
        // Each candidate takes this row's sums; those whose rows end here leave.
        // The narrow ones walked by a pointer: the most frequent step of the sweep.
        Active *e = active;
        Active *narrowEnd = active + narrowCount;
        while (e < narrowEnd) {
            e->packedSet += e->right[0] - e->left[0];
            e->packedAll += e->right[1] - e->left[1];
            if (--e->rowsLeft != 0) {
                ++e;
                continue;
            }
            AddSides(e->packedSet, e->packedAll, *e);
            e->packedSet = 0;
            e->packedAll = 0;
            if (y + 1 < e->bottom) {
                e->rowsLeft = std::min(e->rowsPerMove, e->bottom - y - 1);
                ++e;
            } else {
                leave(*e);
                *e = *--narrowEnd;
            }
        }
        narrowCount = static_cast<int32_t>(narrowEnd - active);
        int32_t a = wideStart;
        while (a < chosen) {
            Active &e = active[a];
            AddWideRow(e);
            if (y + 1 >= e.bottom) {
                leave(e);
                active[a] = active[wideStart++];
            }
            ++a;
        }
    }

    // Those below the rows measured have no pixels.
    for (; next < chosen; ++next) {
        const int32_t k = entering[next].k;
        std::fill(sums + kSides * k, sums + kSides * (k + 1), Candidate_Sums{0, 0});
    }

    for (int32_t k = 0; k < n; ++k) {
        if (!Selected(selected, k))
            continue;
        for (int32_t side = 0; side < kSides; ++side) {
            const Candidate_Sums &s = sums[kSides * k + side];
            constexpr uint64_t kLow = 0xFFFFFFFFu;
            uint64_t channels[3] = {s.evenLanes & kLow, s.evenLanes >> 32, s.oddLanes & kLow};
            if (settings->pixelLayout == kPixelLayoutBGR)
                std::swap(channels[0], channels[2]);
            ColourMeans(channels, s.oddLanes >> 32, settings->pixelLayout,
                        MeasuredColour<kSides>(candidates[k], side, plan));
        }
    }
    ArenaReleaseB(block, arena);
}

} // namespace

void CandidateMeanColoursMany(Plate_Area *candidates, int32_t n, const uint8_t *selected,
                              int32_t samePolarity, uint8_t (Plate_Area::*into)[3],
                              Engine_Settings *settings) {
    MeasureMany<1>(candidates, n, selected, Measure_Plan{samePolarity, into}, settings);
}

void CandidateOwnAndOtherColours(Plate_Area *candidates, int32_t n, Engine_Settings *settings) {
    MeasureMany<2>(candidates, n, nullptr, Measure_Plan{1, &Plate_Area::colour1}, settings);
}

} // namespace lpr
