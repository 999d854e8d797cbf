/*
 * Measures colours from the pipeline's source image, for plate candidates, plate characters and
 * the vehicle body above a plate. Pixel samples are summed in Colour_Sum, and ColourMeans turns
 * the sums into R, G, B. CandidateMeanColours selects pixels by their bit in the current bit
 * image, while MeanForeBackColour splits them by a mask, and SampleCharColour feeds it part of two
 * character boxes. Character colours are classed by the nearest percentage prototype, and vehicle
 * pixels by hue or luma. VehicleAreaColours writes the caller's image into the shared pipeline
 * state before VehicleColourStats histograms the area above each plate.
 */
#include "engine/colour_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/source_pixels.h"

namespace lpr {
namespace {

// A point in percent-of-sum colour space; ClassifyCharColour returns the class of the prototype
// nearest by squared distance, so several prototypes can stand for one class.
struct Char_Prototype {
    int32_t r, g, b, colourClass;
};

// Percentages of R, G, B and the character colour class they stand for.
constexpr Char_Prototype kCharPrototypes[25] = {
    {0, 0, 100, 0},  {19, 32, 48, 0}, {50, 50, 0, 1},  {100, 0, 0, 2},  {34, 34, 31, 3},
    {33, 33, 33, 3}, {0, 100, 0, 4},  {48, 36, 16, 1}, {29, 32, 39, 0}, {50, 34, 16, 1},
    {23, 35, 42, 0}, {33, 31, 36, 0}, {43, 34, 23, 1}, {27, 33, 40, 0}, {30, 33, 37, 0},
    {17, 30, 63, 0}, {29, 31, 40, 0}, {20, 44, 36, 4}, {38, 36, 26, 1}, {37, 33, 30, 1},
    {34, 36, 29, 0}, {31, 36, 33, 0}, {33, 36, 32, 0}, {37, 34, 29, 0}, {31, 34, 35, 0},
};

struct Hue_Prototype {
    float hue;
    int32_t code;
};

// Hues are in degrees; ClassifyPixelColour measures distance to them around the 360-degree circle.
constexpr Hue_Prototype kHuePrototypes[4] = {
    {220.0f, kPixelBlue}, {355.0f, kPixelRed}, {160.0f, kPixelGreen}, {50.0f, kPixelYellow}};

// Sums of the three samples of every counted pixel.
struct Colour_Sum {
    // 64-bit sums keep large areas exact; ColourMeans divides in 32 bits only when every sum and
    // the count fit.
    uint64_t c[3] = {0, 0, 0};
    uint64_t count = 0;

    void Add(const int32_t s[3]) {
        c[0] += static_cast<uint64_t>(s[0]);
        c[1] += static_cast<uint64_t>(s[1]);
        c[2] += static_cast<uint64_t>(s[2]);
        ++count;
    }

    void Mean(uint8_t layout, uint8_t out[3]) const { ColourMeans(c, count, layout, out); }
};

// Weights 0.299/0.587/0.114 with +0.5 so the truncating cast rounds; white (255,255,255) gives
// 255.5, which becomes 255.
int32_t LumaOf(int32_t r, int32_t g, int32_t b) {
    const float luma = 0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) +
                       0.114f * static_cast<float>(b) + 0.5f;
    return static_cast<int32_t>(luma);
}

// The code with the largest count, the higher code on ties.
int32_t DominantCode(const uint32_t histogram[9]) {
    int32_t best = 0;
    for (int32_t code = 1; code < 9; ++code) {
        // The >= lets later codes win ties, so an all-zero histogram returns 8 (kPixelBlack).
        if (histogram[code] >= histogram[best])
            best = code;
    }
    return best;
}

} // namespace

int32_t CandidateMeanColours(Plate_Area *candidate, int32_t samePolarity,
                             Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    const Source_View source = MakeSourceView(*settings);
    // The other polarity is the candidate's polarity with its 0x80 bit toggled.
    const uint8_t target =
        samePolarity != 0 ? candidate->polarity : static_cast<uint8_t>(candidate->polarity ^ 0x80);
    const uint8_t *bits = CurrentBitImage(p);
    const int32_t rowBytes = BitRowBytes(p.greyWidth);
    // Clamped to the grey image, with right and bottom exclusive; a candidate fully off the image
    // adds no samples, and the mean is taken from zero sums with the count read as 1.
    const int32_t top = std::max(candidate->top, 0);
    const int32_t bottom = std::min(candidate->bottom, p.greyHeight);
    const int32_t left = std::max(candidate->left, 0);
    const int32_t right = std::min(candidate->right, p.greyWidth);

    Colour_Sum sum;
    int32_t samples[3];
    for (int32_t y = top; y < bottom; ++y) {
        // The 64-bit offset keeps y * rowBytes from overflowing 32 bits.
        const uint8_t *row = bits + static_cast<int64_t>(y) * rowBytes;
        for (int32_t x = left; x < right; ++x) {
            if (BitAt(row, x) != target)
                continue;
            ReadSourceSamples(source, x, y, samples);
            sum.Add(samples);
        }
    }
    sum.Mean(source.layout, candidate->colour1);
    return 0;
}

int32_t MeanForeBackColour(const uint8_t *mask, int32_t maskWidth, int32_t maskHeight,
                           int32_t maskLeft, int32_t maskTop, uint8_t background[3],
                           uint8_t foreground[3], PlateRECT area, Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    const Source_View source = MakeSourceView(*settings);
    const int32_t top = std::max({static_cast<int32_t>(area.top), maskTop, 0});
    const int32_t bottom =
        std::min({static_cast<int32_t>(area.bottom), maskTop + maskHeight, p.greyHeight});
    const int32_t left = std::max({static_cast<int32_t>(area.left), maskLeft, 0});
    const int32_t right =
        std::min({static_cast<int32_t>(area.right), maskLeft + maskWidth, p.greyWidth});

    Colour_Sum fore;
    Colour_Sum back;
    int32_t samples[3];
    for (int32_t y = top; y < bottom; ++y) {
        // The row pointer is shifted back by maskLeft so it can be indexed with grey-image x; the
        // left bound keeps x at or past maskLeft.
        const uint8_t *maskRow = mask + static_cast<int64_t>(y - maskTop) * maskWidth - maskLeft;
        for (int32_t x = left; x < right; ++x) {
            ReadSourceSamples(source, x, y, samples);
            if (maskRow[x] != 0)
                fore.Add(samples);
            else
                back.Add(samples);
        }
    }
    back.Mean(source.layout, background);
    fore.Mean(source.layout, foreground);
    return 0;
}

void SampleCharColour(const uint8_t *twoLevelCrop, const Plate_Area *candidate,
                      const PlateRECT *boxes, int32_t boxCount, int32_t *r, int32_t *g, int32_t *b,
                      Engine_Settings *settings) {
    *r = *g = *b = 0;
    // Start values for the min/max union; with fewer than three boxes the loop does not run, left
    // >= right, and r, g, b stay 0.
    int32_t top = 99999;
    int32_t left = 99999;
    int32_t bottom = 0;
    int32_t right = 0;
    // Boxes 2 and 3 (third and fourth). After each union the rows are cut to their middle third:
    // top 6, bottom 36 gives d = 10, so rows 16..26. Box 3 is united with the rows already cut
    // from box 2.
    for (int32_t i = 2; i <= 3 && i < boxCount; ++i) {
        top = std::min<int32_t>(top, boxes[i].top);
        left = std::min<int32_t>(left, boxes[i].left);
        bottom = std::max<int32_t>(bottom, boxes[i].bottom);
        right = std::max<int32_t>(right, boxes[i].right);
        const int32_t d = (bottom - top) / 3;
        top += d;
        bottom = top + d;
    }
    if (left >= right || top >= bottom)
        return;
    // Box coordinates are relative to the crop; adding the candidate's corner puts them in
    // grey-image coordinates.
    const PlateRECT area{static_cast<int16_t>(left + candidate->left),
                         static_cast<int16_t>(top + candidate->top),
                         static_cast<int16_t>(right + candidate->left),
                         static_cast<int16_t>(bottom + candidate->top)};
    uint8_t background[3];
    uint8_t foreground[3];
    MeanForeBackColour(twoLevelCrop, candidate->right - candidate->left,
                       candidate->bottom - candidate->top, candidate->left, candidate->top,
                       background, foreground, area, settings);
    *r = foreground[0];
    *g = foreground[1];
    *b = foreground[2];
}

int32_t ClassifyCharColour(int32_t r, int32_t g, int32_t b) {
    int32_t tolerance;
    // The blue margin grows with blue: b = 100 gives 5, b = 150 gives 22, b = 250 gives 50; blue
    // wins when it exceeds both red and green by more than that.
    if (b <= 120)
        tolerance = b * 5 / 100;
    else if (b <= 200)
        tolerance = b * 15 / 100;
    else
        tolerance = b * 20 / 100;
    if (b - g > tolerance && b - r > tolerance)
        return kCharBlue;
    const int32_t sum = r + g + b;
    // Dark pixels are neutral, and a zero sum would otherwise divide by zero below.
    if ((r < 52 && g < 52 && b < 52) || sum == 0)
        return kCharNeutral;
    // Example: (200,100,100) has margin 5 and is not blue; its percentages are 50,25,25, nearest
    // to {43,34,23} (distance 134), so the result is kCharYellow.
    const int32_t pr = 100 * r / sum;
    const int32_t pg = 100 * g / sum;
    const int32_t pb = 100 * b / sum;
    int32_t best = 100000000;
    int32_t colourClass = kCharNeutral;
    for (const Char_Prototype &proto : kCharPrototypes) {
        const int32_t d = (proto.r - pr) * (proto.r - pr) + (proto.g - pg) * (proto.g - pg) +
                          (proto.b - pb) * (proto.b - pb);
        // The strict < keeps the earlier prototype on a tie.
        if (d < best) {
            best = d;
            colourClass = proto.colourClass;
        }
    }
    return colourClass;
}

int32_t Trunc(int32_t value) {
    // Clamping to 0..255*256 makes the /256 in YuvToRgb land in 0..255.
    return std::clamp(value, 0, 255 * 256);
}

void YuvToRgb(uint8_t y, uint8_t u, uint8_t v, uint8_t *r, uint8_t *g, uint8_t *b) {
    // Studio-range YUV to RGB in 8.8 fixed point, with +128 rounding. Y = 16 with U = V = 128
    // gives 0 (black); Y = 235 gives (65262 + 128) / 256 = 255.
    const int32_t c = 298 * (y - 16);
    const int32_t d = u - 128;
    const int32_t e = v - 128;
    *r = static_cast<uint8_t>(Trunc(c + 409 * e + 128) / 256);
    *g = static_cast<uint8_t>(Trunc(c - 100 * d - 208 * e + 128) / 256);
    *b = static_cast<uint8_t>(Trunc(c + 516 * d + 128) / 256);
}

void RgbToHsv(uint8_t r8, uint8_t g8, uint8_t b8, float *hue, float *saturation, float *value) {
    // Scaling by 1/256 leaves hue unchanged. The 1e-8 terms avoid dividing by zero for grey, where
    // delta is 0 and both hue and saturation come out 0.
    const float r = static_cast<float>(r8) / 256.0f;
    const float g = static_cast<float>(g8) / 256.0f;
    const float b = static_cast<float>(b8) / 256.0f;
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    const float delta = mx - mn;
    *saturation = delta / (mx + 1e-8f);
    *value = mx;
    const float k = 60.0f / (delta + 1e-8f);
    float h;
    // mx is one of r, g, b exactly, so exactly one branch applies; red is checked first on ties.
    if (mx == r)
        h = (g - b) * k;
    else if (mx == g)
        h = 120.0f + (b - r) * k;
    else
        h = 240.0f + (r - g) * k;
    // The red sector gives negative hues for g < b; these wrap into 300..360.
    if (h < 0.0f)
        h += 360.0f;
    *hue = h;
}

int32_t ColourSpread(int32_t r, int32_t g, int32_t b) {
    const float mean = static_cast<float>(r + g + b) / 3.0f;
    // Sum of absolute deviations from the rounded mean: (200,100,100) gives m = 133 and a spread
    // of 67 + 33 + 33 = 133.
    const int32_t m = static_cast<int32_t>(mean + 0.5f);
    return std::abs(r - m) + std::abs(g - m) + std::abs(b - m);
}

int32_t ClassifyPixelColour(int32_t r, int32_t g, int32_t b, int32_t lumaThreshold) {
    const int32_t luma = LumaOf(r, g, b);
    // A spread above 50 is taken as chromatic and classed by hue; otherwise the pixel is classed
    // by luma.
    if (ColourSpread(r, g, b) > 50) {
        float h, s, v;
        RgbToHsv(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), &h, &s,
                 &v);
        float best = 0.0f;
        int32_t code = kHuePrototypes[0].code;
        for (int32_t i = 0; i < 4; ++i) {
            const float p = kHuePrototypes[i].hue;
            // Circular distance: h = 10 against 355 gives min(345, 15, 705) = 15, so red.
            const float d = std::min({std::fabs(h - p), h + 360.0f - p, p + 360.0f - h});
            // i == 0 seeds best, so the first prototype is the fallback.
            if (i == 0 || d < best) {
                best = d;
                code = kHuePrototypes[i].code;
            }
        }
        return code;
    }
    // Low-spread pixels brighter than 207 are white; those above the plate's mid-luma threshold
    // are grey, the rest black.
    if (luma > 207)
        return kPixelWhite;
    if (luma > lumaThreshold)
        return kPixelGrey;
    return kPixelBlack;
}

void VehicleColourStats(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t imageWidth, Engine_Settings *settings, int32_t *colour1,
                        int32_t *colour2) {
    *colour1 = 0;
    *colour2 = 0;
    // The YUV layout is skipped, so both colours stay 0.
    if (settings->pixelLayout == kPixelLayoutYUV)
        return;
    const Pipeline_State &p = *settings->pipeline;
    const Source_View source = MakeSourceView(*settings);
    const int32_t imageHeight = p.sourceHeight;

    const int32_t plateWidth = right - left;
    // The area runs from six plate heights above the top down to 20 rows above it, widened by 0.8
    // plate widths per side. A plate at top 300, bottom 330, left 400, right 500 gives rows
    // 120..280 and columns 320..580. A plate near the image top leaves the area empty.
    const int32_t areaBottom = std::min(std::max(top - 20, 0), imageHeight);
    const int32_t areaTop = std::max(top - 6 * (bottom - top), 0);
    const int32_t areaLeft = std::max(static_cast<int32_t>(left - 0.8 * plateWidth), 0);
    const int32_t areaRight =
        std::min(imageWidth - 1, static_cast<int32_t>(right + 0.8 * plateWidth));

    // Luma range of the plate, every fourth pixel of every fourth row; the plate's right and
    // bottom edges are its own (records hold inclusive boxes).
    int32_t least = 255;
    int32_t greatest = 0;
    int32_t samples[3];
    const int32_t plateBottom = std::min(bottom, imageHeight - 1);
    const int32_t plateRight = std::min(right, imageWidth - 1);
    for (int32_t y = std::max(top, 0); y <= plateBottom; y += 4) {
        for (int32_t x = std::max(left, 0); x <= plateRight; x += 4) {
            ReadSourceSamples(source, x, y, samples);
            const int32_t luma = LumaOf(samples[0], samples[1], samples[2]);
            least = std::min(least, luma);
            greatest = std::max(greatest, luma);
        }
    }
    // This is the midpoint of the sampled plate lumas; with no samples it is (255 + 0) / 2 = 127.
    const int32_t threshold = (least + greatest) / 2;

    uint32_t histogram[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t y = areaTop; y < areaBottom; y += 4) {
        for (int32_t x = areaLeft; x < areaRight; x += 4) {
            ReadSourceSamples(source, x, y, samples);
            ++histogram[ClassifyPixelColour(samples[0], samples[1], samples[2], threshold)];
        }
    }

    int32_t first = DominantCode(histogram);
    // Black gives way to white when white has more than half as many samples.
    if (first == kPixelBlack && 2 * histogram[kPixelWhite] > histogram[kPixelBlack])
        first = kPixelWhite;
    // Clearing the winner makes the second pick another code, unless the histogram is all zero;
    // then both picks are 8.
    histogram[first] = 0;
    *colour1 = first;
    *colour2 = DominantCode(histogram);
}

int32_t VehicleAreaColours(const uint8_t *pixels, int32_t width, int32_t height,
                           Plate_Record *records, int32_t *count, const VX_RECT *region,
                           Engine_Settings *settings) {
    // Null pointers or a negative count are refused with -99.
    if (pixels == nullptr || records == nullptr || count == nullptr || *count < 0)
        return -99;
    int32_t n = *count;
    if (n == 0 && region != nullptr) {
        // A plate of standard proportions low in the middle of the region.
        const int32_t rw = region->right - region->left + 1;
        const int32_t rh = region->bottom - region->top + 1;
        // The estimate is 2/15 of the region's width, with height 140/440 of that; it is centred
        // across and placed 70% of the way down. A region 1500 wide gives a 200 by 63 box. records
        // must hold at least one entry.
        const int32_t pw = rw * 2 / 15;
        const int32_t ph = pw * 140 / 440;
        Plate_Record &estimate = records[0];
        estimate.left = region->left + static_cast<int32_t>((rw - pw) * 0.5);
        estimate.right = estimate.left + pw;
        estimate.top = region->top + static_cast<int32_t>((rh - ph) * 0.7);
        estimate.bottom = estimate.top + ph;
        n = 1;
    }

    Pipeline_State &p = *settings->pipeline;
    // Overwrites the shared pipeline source with the caller's 3-byte pixels at scale 1;
    // VehicleColourStats reads sourceHeight from it.
    p.sourcePixels = pixels;
    p.sourceWidth = width;
    p.sourceHeight = height;
    p.sourceStride = width * 3;
    p.sourceScale = 1;
    p.greyWidth = width;
    p.greyHeight = height;

    for (int32_t i = 0; i < n; ++i) {
        Plate_Record &record = records[i];
        VehicleColourStats(record.left, record.top, record.right, record.bottom, width, settings,
                           &record.vehicleColour1, &record.vehicleColour2);
    }
    return 0;
}

} // namespace lpr
