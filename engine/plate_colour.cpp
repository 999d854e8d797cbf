#include "engine/plate_colour.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

#include "engine/colour_analysis.h"

namespace lpr {
namespace {

struct Plate_Prototype {
    int32_t u1, v1, u2, v2, colourClass;
};

// Chroma ratios of the brighter (1) and darker (2) colour of known plates.
constexpr Plate_Prototype kPlatePrototypes[47] = {
    {11, -9, 78, -23, 1},    {32, -22, 110, -111, 1}, {11, -14, 83, -67, 1}, {-1, -6, 29, -15, 1},
    {7, -14, 43, -27, 1},    {-2, -3, 100, -108, 1},  {29, -13, 80, -73, 1}, {-3, -1, 33, -9, 1},
    {-5, -7, 29, -27, 1},    {-5, -1, 21, -11, 1},    {-8, 6, 16, 2, 1},     {2, -3, 19, -9, 1},
    {0, 0, 15, -2, 1},       {7, -5, 64, -20, 1},     {11, -5, 45, -15, 1},  {-14, 10, 15, 10, 1},
    {-12, 16, 21, 6, 1},     {7, -2, 47, -14, 1},     {-3, -9, -13, 13, 4},  {0, 0, 0, 0, 4},
    {-91, 67, -119, 124, 2}, {-109, 60, -62, 108, 2}, {-58, 54, -42, 58, 2}, {-63, 33, -25, 42, 2},
    {-53, 19, -36, 16, 2},   {-43, 18, -28, 47, 2},   {-52, 8, -51, -29, 2}, {-32, 5, -110, -5, 2},
    {-31, 19, -8, 44, 2},    {-56, 0, -24, 21, 2},    {-8, 12, 5, 23, 3},    {-6, 3, -28, 4, 3},
    {-1, -2, 10, 0, 3},      {5, 0, 27, 0, 3},        {11, -5, 32, -21, 3},  {11, 0, 15, -2, 3},
    {-9, 29, -21, 113, 3},   {11, -8, 19, -12, 3},    {16, -5, 56, -14, 3},  {5, 2, 25, -11, 3},
    {3, -17, 9, -42, 3},     {-24, 16, -11, 10, 2},   {1, -4, 44, -126, 5},  {24, -18, 53, -59, 5},
    {14, -21, 58, -47, 1},   {28, -30, 64, -52, 1},   {0, 0, 14, 0, 3},
};

// The prototypes' chroma ratios column by column, for the distances to all of them at once,
// padded to a whole number of vector lanes with copies of the first prototype (a copy is
// never the first at its distance).
constexpr int32_t kPrototypeCount = static_cast<int32_t>(std::size(kPlatePrototypes));
constexpr int32_t kPaddedCount = (kPrototypeCount + 7) / 8 * 8;

struct Prototype_Columns {
    int16_t u1[kPaddedCount];
    int16_t v1[kPaddedCount];
    int16_t u2[kPaddedCount];
    int16_t v2[kPaddedCount];
};

constexpr Prototype_Columns MakePrototypeColumns() {
    Prototype_Columns columns{};
    for (int32_t k = 0; k < kPaddedCount; ++k) {
        const Plate_Prototype &p = kPlatePrototypes[k < kPrototypeCount ? k : 0];
        columns.u1[k] = static_cast<int16_t>(p.u1);
        columns.v1[k] = static_cast<int16_t>(p.v1);
        columns.u2[k] = static_cast<int16_t>(p.u2);
        columns.v2[k] = static_cast<int16_t>(p.v2);
    }
    return columns;
}

constexpr Prototype_Columns kPrototypeColumns = MakePrototypeColumns();

// The fast search orders (distance, prototype) pairs as the one number distance x 64 +
// prototype, on 16-bit differences. Chroma ratios of 8-bit colours stay within 2240, and
// those up to kShortRatioLimit keep every difference within 16 bits and that number within
// 31 bits; larger ones go to the plain scan.
constexpr int32_t kShortRatioLimit = 2700;
constexpr int32_t kPrototypeBits = 6;

constexpr int32_t LargestPrototypeRatio() {
    int32_t largest = 0;
    for (const Plate_Prototype &p : kPlatePrototypes) {
        for (const int32_t r : {p.u1, p.v1, p.u2, p.v2})
            largest = std::max(largest, r < 0 ? -r : r);
    }
    return largest;
}

constexpr int32_t kLargestPrototypeRatio = LargestPrototypeRatio();
static_assert(kPaddedCount <= (1 << kPrototypeBits), "a prototype's index fits its bits");
static_assert(4 * int64_t{kShortRatioLimit + kLargestPrototypeRatio} *
                          (kShortRatioLimit + kLargestPrototypeRatio) * (1 << kPrototypeBits) +
                      (1 << kPrototypeBits) <=
                  int64_t{INT32_MAX},
              "distance and prototype fit 31 bits");

// Above every distance a chroma ratio can give (|u|, |v| stay far below 5000).
constexpr int32_t kNoPrototypeDistance = 100000000;

constexpr int32_t SquaredDistance(const Plate_Prototype &p, const Plate_Prototype &q) {
    return (p.u1 - q.u1) * (p.u1 - q.u1) + (p.v1 - q.v1) * (p.v1 - q.v1) +
           (p.u2 - q.u2) * (p.u2 - q.u2) + (p.v2 - q.v2) * (p.v2 - q.v2);
}

// The near search clamps each difference to kNearReach, so that four squares fit 16 bits
// (4 x 90 x 90 = 32400). A prototype with a clamped difference comes out at kNearBound or
// more; so when the least comes out below kNearBound, no clamped prototype is at or below it
// and the least and its first prototype are the true ones.
constexpr int16_t kNearReach = 90;
constexpr int16_t kNearBound = kNearReach * kNearReach;

// The first prototype nearest to the ratios when it is nearer than kNearReach, else -1.
int32_t NearPrototype(int16_t u1, int16_t v1, int16_t u2, int16_t v2) {
    const auto near = [](int16_t prototype, int16_t ratio) {
        return std::min<int16_t>(
            std::max<int16_t>(static_cast<int16_t>(prototype - ratio), -kNearReach), kNearReach);
    };
    int16_t d[kPaddedCount];
    for (int32_t k = 0; k < kPaddedCount; ++k) {
        const int16_t a = near(kPrototypeColumns.u1[k], u1);
        const int16_t b = near(kPrototypeColumns.v1[k], v1);
        const int16_t c = near(kPrototypeColumns.u2[k], u2);
        const int16_t e = near(kPrototypeColumns.v2[k], v2);
        d[k] = static_cast<int16_t>(a * a + b * b + c * c + e * e);
    }
    int16_t least = INT16_MAX;
    for (const int16_t distance : d)
        least = std::min(least, distance);
    if (least >= kNearBound)
        return -1;
    int16_t first = kPaddedCount;
    for (int16_t k = 0; k < kPaddedCount; ++k)
        first = std::min(first, d[k] == least ? k : static_cast<int16_t>(kPaddedCount));
    return first;
}

// Grey colours (both ratios near 0) are the most frequent of all. The prototype of grey,
// and the squared distance to the prototype nearest to it: closer to it than half that
// distance, grey is the one nearest prototype (any other lies more than half away).
constexpr int32_t GreyPrototype() {
    for (int32_t k = 0; k < kPrototypeCount; ++k) {
        if (SquaredDistance(kPlatePrototypes[k], Plate_Prototype{0, 0, 0, 0, 0}) == 0)
            return k;
    }
    return -1;
}

constexpr int32_t kGreyPrototype = GreyPrototype();
static_assert(kGreyPrototype >= 0, "the prototypes hold one of grey");

constexpr int32_t NearestToGrey() {
    int32_t nearest = kNoPrototypeDistance;
    for (int32_t k = 0; k < kPrototypeCount; ++k) {
        if (k != kGreyPrototype) {
            nearest = std::min(
                nearest, SquaredDistance(kPlatePrototypes[k], kPlatePrototypes[kGreyPrototype]));
        }
    }
    return nearest;
}

constexpr int32_t kNearestToGrey = NearestToGrey();

// The rectangle shrunk by a quarter of its width and height on each side.
VX_RECT CentralQuarter(const Plate_Area &c) {
    const int32_t h = c.bottom - c.top;
    const int32_t w = c.right - c.left;
    return VX_RECT{c.left + w / 4, c.top + h / 4, c.right - w / 4, c.bottom - h / 4};
}

// Whether the bright pixels of rect outnumber the dark ones by the isodata threshold.
bool BrightMajority(const Engine_Settings &settings, VX_RECT rect) {
    const Pipeline_State &p = *settings.pipeline;
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, p.greyWidth);
    rect.bottom = std::min(rect.bottom, p.greyHeight);
    int32_t threshold, low, high;
    IsodataThreshold(p.greyImage, p.greyWidth, rect, &threshold, &low, &high);
    return high > low;
}

} // namespace

int32_t IsodataThreshold(const uint8_t *grey, int32_t stride, VX_RECT rect, int32_t *threshold,
                         int32_t *countLow, int32_t *countHigh) {
    *threshold = 0;
    *countLow = 0;
    *countHigh = 0;
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return 0;

    uint32_t histogram[256] = {};
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint8_t *row = grey + static_cast<int64_t>(y) * stride;
        for (int32_t x = rect.left; x < rect.right; ++x)
            ++histogram[row[x]];
    }
    uint32_t cumulative[256];
    uint64_t weighted[256];
    uint32_t n = 0;
    uint64_t s = 0;
    for (int32_t i = 0; i < 256; ++i) {
        n += histogram[i];
        s += static_cast<uint64_t>(i) * histogram[i];
        cumulative[i] = n;
        weighted[i] = s;
    }
    const uint32_t total = n;
    const uint64_t sum = s;
    if (total == 0)
        return 0;
    int32_t t = static_cast<int32_t>(sum / total);
    if (cumulative[t] == 0 || cumulative[t] == total)
        return 0;

    int32_t next = t;
    for (int32_t iteration = 0; iteration < 20; ++iteration) {
        const uint64_t m1 = cumulative[t] == 0 ? 0 : weighted[t] / cumulative[t];
        const uint32_t upper = total - cumulative[t];
        const uint64_t m2 = upper == 0 ? 0 : (sum - weighted[t]) / upper;
        next = static_cast<int32_t>((m1 + m2) >> 1);
        if (std::abs(next - t) < 2)
            break;
        t = next;
    }
    *threshold = next;
    *countLow = static_cast<int32_t>(cumulative[next]);
    *countHigh = static_cast<int32_t>(total - cumulative[next]);
    return 0;
}

void ChromaRatios(int32_t r, int32_t g, int32_t b, int32_t *y, int32_t *u, int32_t *v) {
    *y = (66 * r + 129 * g + 25 * b) >> 8;
    if (*y == 0) {
        *u = 0;
        *v = 0;
        return;
    }
    *u = (-38 * r - 74 * g + 112 * b) / *y;
    *v = (112 * r - 94 * g - 18 * b) / *y;
}

int32_t NearestPrototypeClassPlain(int32_t u1, int32_t v1, int32_t u2, int32_t v2) {
    int32_t best = kNoPrototypeDistance;
    int32_t colourClass = kPlateColourUndetermined;
    for (const Plate_Prototype &p : kPlatePrototypes) {
        const int32_t d = (p.u1 - u1) * (p.u1 - u1) + (p.v1 - v1) * (p.v1 - v1) +
                          (p.u2 - u2) * (p.u2 - u2) + (p.v2 - v2) * (p.v2 - v2);
        if (d < best) {
            best = d;
            colourClass = p.colourClass;
        }
    }
    return colourClass;
}

int32_t NearestPrototypeClass(int32_t u1, int32_t v1, int32_t u2, int32_t v2) {
    const auto isShort = [](int32_t r) { return r >= -kShortRatioLimit && r <= kShortRatioLimit; };
    if (!isShort(u1) || !isShort(v1) || !isShort(u2) || !isShort(v2))
        return NearestPrototypeClassPlain(u1, v1, u2, v2);
    // 4 d < nearest: strictly nearer to grey than to any other (see kNearestToGrey).
    if (4 * (u1 * u1 + v1 * v1 + u2 * u2 + v2 * v2) < kNearestToGrey)
        return kPlatePrototypes[kGreyPrototype].colourClass;
    const auto q1 = static_cast<int16_t>(u1);
    const auto r1 = static_cast<int16_t>(v1);
    const auto q2 = static_cast<int16_t>(u2);
    const auto r2 = static_cast<int16_t>(v2);
    const int32_t near = NearPrototype(q1, r1, q2, r2);
    if (near >= 0)
        return kPlatePrototypes[near].colourClass;
    // All prototypes in one loop the compiler runs eight at a time; the least number is the
    // least distance and, among equal distances, the first prototype, as the plain scan
    // finds it. Every distance here is far below the plain scan's ceiling.
    int32_t least = INT32_MAX;
    for (int32_t k = 0; k < kPaddedCount; ++k) {
        const auto a = static_cast<int16_t>(kPrototypeColumns.u1[k] - q1);
        const auto b = static_cast<int16_t>(kPrototypeColumns.v1[k] - r1);
        const auto c = static_cast<int16_t>(kPrototypeColumns.u2[k] - q2);
        const auto e = static_cast<int16_t>(kPrototypeColumns.v2[k] - r2);
        least = std::min(least, ((a * a + b * b + c * c + e * e) << kPrototypeBits) + k);
    }
    return kPlatePrototypes[least & ((1 << kPrototypeBits) - 1)].colourClass;
}

int32_t ClassifyPlateColour(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                            int32_t b2) {
    int32_t y1, u1, v1, y2, u2, v2;
    ChromaRatios(r1, g1, b1, &y1, &u1, &v1);
    ChromaRatios(r2, g2, b2, &y2, &u2, &v2);
    if (y1 < y2) {
        std::swap(u1, u2);
        std::swap(v1, v2);
    }
    return NearestPrototypeClass(u1, v1, u2, v2);
}

int32_t CandidatePlateColour(Plate_Area *candidate, Engine_Settings *settings) {
    candidate->colourClass = kPlateColourUndetermined;
    if (candidate->oppositeCount == 0) {
        Plate_Area background = *candidate;
        CandidateMeanColours(&background, 0, settings);
        std::copy(background.colour1, background.colour1 + 3, candidate->colour2);
    }
    return ClassifyCandidateColours(candidate);
}

int32_t ClassifyCandidateColours(Plate_Area *candidate) {
    const uint8_t *c1 = candidate->colour1;
    const uint8_t *c2 = candidate->colour2;
    candidate->colourClass = ClassifyPlateColour(c1[0], c1[1], c1[2], c2[0], c2[1], c2[2]);
    return candidate->colourClass;
}

int32_t ResolvePlateColour(Plate_Area *candidate, Engine_Settings *settings) {
    const int32_t colourClass = CandidatePlateColour(candidate, settings);
    if (colourClass == kPlateColourWhite || colourClass == kPlateColourBlack) {
        candidate->colourClass = BrightMajority(*settings, CentralQuarter(*candidate))
                                     ? kPlateColourWhite
                                     : kPlateColourBlack;
    }
    return candidate->colourClass;
}

int32_t CandidatePolarityCentral(Plate_Area *candidate, Engine_Settings *settings) {
    int32_t &colourClass = candidate->colourClass;
    const bool loose = settings->looseColourOption != 0;
    if (colourClass == kPlateColourUndetermined)
        return colourClass;
    if (!loose && (colourClass == kPlateColourBlue || colourClass == kPlateColourYellow))
        return colourClass;
    if (loose && colourClass == kPlateColourYellow) {
        colourClass = kPlateColourUndetermined;
        return colourClass;
    }
    if (BrightMajority(*settings, CentralQuarter(*candidate))) {
        if (colourClass == kPlateColourBlack)
            colourClass = kPlateColourWhite;
        else if (loose && (colourClass == kPlateColourBlue || colourClass == kPlateColourGreen))
            colourClass = kPlateColourUndetermined;
    } else if (colourClass == kPlateColourWhite) {
        colourClass = kPlateColourBlack;
    }
    return colourClass;
}

bool CandidatePolarityWide(VX_RECT rect, const uint8_t *grey, int32_t width) {
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    const VX_RECT inner{rect.left + w / 8, rect.top + h / 8, rect.right - w / 8,
                        rect.bottom - h / 8};
    int32_t threshold, low, high;
    IsodataThreshold(grey, width, inner, &threshold, &low, &high);
    return high > low;
}

} // namespace lpr
