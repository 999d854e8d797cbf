/*
 * Fits a seven-slot, one-row template to a grey plate crop with bright characters, and makes that
 * polarity from a colour crop. fitOneRowPlate thresholds the crop with otsu, clears long
 * horizontal runs and builds a column ink profile of the middle rows. It then searches scale and
 * offset for the placement with the most ink in slots and the least in the gaps between them. The
 * chosen span gives the character rows, the ok verdict, and one box and one whole flag per slot.
 */
#include "tools/lpr-train/plate_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrune::train {

namespace {

// Slot extents of the one-row layout in template units (mm on a 440 mm plate).
constexpr std::array<std::array<int, 2>, 7> kSlots = {
    {{0, 44}, {57, 101}, {136, 180}, {193, 237}, {250, 294}, {307, 351}, {364, 408}}};
constexpr int kSpan = 409;
// Character height over slot width (90 mm over 45 mm).
constexpr double kHeightPerUnit = 90.0 / 45.0;

// Pixels below t form one class and pixels at or above it the other. With half the pixels at 10
// and half at 200, every t from 11 to 200 scores alike, and the strict test keeps 11. An image of
// one value never splits into two classes and returns 128.
int otsu(const GreyImage &image) {
    std::array<double, 256> hist{};
    for (uint8_t p : image.pixels)
        hist[p] += 1;
    const double n = double(image.pixels.size());
    double sumAll = 0;
    for (int i = 0; i < 256; ++i)
        sumAll += i * hist[size_t(i)];
    double w0 = 0, s0 = 0, best = -1;
    int threshold = 128;
    for (int t = 1; t < 256; ++t) {
        w0 += hist[size_t(t - 1)];
        s0 += (t - 1) * hist[size_t(t - 1)];
        if (w0 <= 0 || w0 >= n)
            continue;
        const double m0 = s0 / w0, m1 = (sumAll - s0) / (n - w0);
        const double sigma = w0 * (n - w0) * (m0 - m1) * (m0 - m1);
        if (sigma > best) {
            best = sigma;
            threshold = t;
        }
    }
    return threshold;
}

} // namespace

// rgb must hold width*height packed R,G,B triples. The weights sum to 256, so white stays 255.
// Polarity follows the crop's summed red against its summed blue.
GreyImage plateGreyFromRgb(const std::vector<uint8_t> &rgb, int width, int height) {
    GreyImage grey(width, height);
    double r = 0, b = 0;
    for (int i = 0; i < width * height; ++i) {
        const int R = rgb[size_t(3 * i)], G = rgb[size_t(3 * i + 1)], B = rgb[size_t(3 * i + 2)];
        grey.pixels[size_t(i)] = uint8_t((R * 77 + G * 150 + B * 29) >> 8);
        r += R;
        b += B;
    }
    // Yellow (and white) plates carry dark characters: invert them.
    if (r > b) {
        for (uint8_t &p : grey.pixels)
            p = uint8_t(255 - p);
    }
    return grey;
}

PlateFit fitOneRowPlate(const GreyImage &plate) {
    const int W = plate.width, H = plate.height;
    PlateFit fit;
    // A crop this small returns an unfit result with no boxes and no whole flags.
    if (W < 40 || H < 10)
        return fit;
    const int t = otsu(plate);
    std::vector<uint8_t> ink(size_t(W) * H);
    for (int i = 0; i < W * H; ++i)
        ink[size_t(i)] = plate.pixels[size_t(i)] >= t;
    // Frame lines and long bright bars are no characters.
    const int longRun = std::max(8, W / 5);
    // On a 200-pixel-wide crop, any run of more than 40 pixels is cleared.
    for (int y = 0; y < H; ++y) {
        int x = 0;
        while (x < W) {
            if (!ink[size_t(y) * W + x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < W && ink[size_t(y) * W + end])
                ++end;
            if (end - x > longRun)
                std::fill(ink.begin() + y * W + x, ink.begin() + y * W + end, 0);
            x = end;
        }
    }
    // Column profile over the middle band, as prefix sums.
    const int bandTop = H * 15 / 100, bandBottom = H - H * 15 / 100;
    std::vector<double> prefix(size_t(W) + 1, 0);
    for (int x = 0; x < W; ++x) {
        int count = 0;
        for (int y = bandTop; y < bandBottom; ++y)
            count += ink[size_t(y) * W + x];
        prefix[size_t(x) + 1] = prefix[size_t(x)] + count;
    }
    auto inkBetween = [&](double a, double b) {
        // Fractional column sums with linear interpolation of the prefix.
        auto at = [&](double v) {
            // at(2.5) is prefix[2] plus half of column 2's count. Positions left of 0 give 0 and
            // positions at or past W give the full sum, so a slot hanging off the crop only loses
            // its outside part.
            v = std::clamp(v, 0.0, double(W));
            const int i = std::min(int(v), W - 1);
            const double f = v - i;
            return prefix[size_t(i)] + f * (prefix[size_t(i) + 1] - prefix[size_t(i)]);
        };
        return at(b) - at(a);
    };
    const double total = std::max(1.0, prefix[size_t(W)]);
    double bestScore = -1e9, bestU = 0, bestX0 = 0;
    // The 409-unit span covers 55 % to 106 % of the width in 0.5 % steps, so u runs from about
    // 0.269 to 0.518 for W = 200. Offsets run in half-pixel steps from 5 % left of the crop until
    // the span ends past 105 % of the width.
    for (double u = 0.55 * W / kSpan; u <= 1.06 * W / kSpan; u *= 1.005) {
        for (double x0 = -0.05 * W; x0 + kSpan * u <= 1.05 * W; x0 += 0.5) {
            double in = 0, gaps = 0;
            for (size_t s = 0; s < kSlots.size(); ++s) {
                const double a = x0 + u * kSlots[s][0], b = x0 + u * (kSlots[s][1] + 1);
                in += inkBetween(a, b);
                if (s + 1 < kSlots.size())
                    gaps += inkBetween(b, x0 + u * kSlots[s + 1][0]);
            }
            // Gap ink counts double, so a placement straddling characters scores below an aligned
            // one; the score is at most 1.
            const double score = (in - 2.0 * gaps) / total;
            if (score > bestScore) {
                bestScore = score;
                bestU = u;
                bestX0 = x0;
            }
        }
    }
    // Character rows: the band of rows that hold ink inside the text span.
    const int spanL = std::clamp(int(bestX0), 0, W - 1);
    const int spanR = std::clamp(int(bestX0 + kSpan * bestU), spanL + 1, W);
    std::vector<int> rows(size_t(H), 0);
    for (int y = 0; y < H; ++y)
        for (int x = spanL; x < spanR; ++x)
            rows[size_t(y)] += ink[size_t(y) * W + x];
    // The peak is sought only in the middle half of the rows. The band then grows up and down
    // while rows keep 15 % of the peak's ink.
    int peak = H / 2;
    for (int y = H / 4; y < H - H / 4; ++y)
        if (rows[size_t(y)] > rows[size_t(peak)])
            peak = y;
    const int floorCount = std::max(1, int(rows[size_t(peak)] * 0.15));
    int top = peak, bottom = peak;
    while (top > 0 && rows[size_t(top - 1)] >= floorCount)
        --top;
    while (bottom < H - 1 && rows[size_t(bottom + 1)] >= floorCount)
        ++bottom;
    // A band far from the expected character height means the fit went wrong.
    const double expectedH = kHeightPerUnit * 45 * bestU;
    const int bandH = bottom - top + 1;
    fit.score = bestScore;
    fit.ok = bestScore > 0.7 && bandH > 0.6 * expectedH && bandH < 1.35 * expectedH;
    // A character whose strokes run into the crop's edge is cut off by it.
    auto edgeColumnInk = [&](int x) {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            count += ink[size_t(y) * W + x];
        return count;
    };
    // Ink above max(2, a quarter of the band's height) in the two outermost columns marks that end
    // character as cut; a 24-row band allows 6.
    const int edgeLimit = std::max(2, (bottom - top + 1) / 4);
    const bool leftCut = edgeColumnInk(0) + edgeColumnInk(1) > edgeLimit;
    const bool rightCut = edgeColumnInk(W - 1) + edgeColumnInk(W - 2) > edgeLimit;
    for (const auto &slot : kSlots) {
        const double a = bestX0 + bestU * slot[0], b = bestX0 + bestU * (slot[1] + 1);
        const double bestShift = 0;
        const double slack = 0.1 * (b - a);
        const bool first = &slot == &kSlots.front(), last = &slot == &kSlots.back();
        fit.whole.push_back(a + bestShift >= -slack && b + bestShift <= W + slack &&
                            !(first && leftCut) && !(last && rightCut));
        // Boxes are pushed whether or not ok is set, so an unfit crop of adequate size still
        // carries seven boxes.
        const int left = std::max(0, int(std::lround(a + bestShift)) - 1);
        const int right = std::min(W - 1, int(std::lround(b + bestShift)));
        const int boxTop = std::max(0, top - 1);
        const int boxBottom = std::min(H - 1, bottom + 1);
        fit.boxes.push_back({left, boxTop, right - left, boxBottom - boxTop});
    }
    return fit;
}

} // namespace kestrune::train
