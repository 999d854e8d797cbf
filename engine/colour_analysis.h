// Colour measurements: mean colours of a candidate's pixels, the colour of a plate's
// characters, the colours of the vehicle body above a plate, and small conversions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/context.h"

namespace lpr {

// Pixel colour codes of ClassifyPixelColour (the vehicle colour values).
constexpr int32_t kPixelWhite = 0;
constexpr int32_t kPixelGrey = 1;
constexpr int32_t kPixelYellow = 2;
constexpr int32_t kPixelRed = 4;
constexpr int32_t kPixelGreen = 5;
constexpr int32_t kPixelBlue = 6;
constexpr int32_t kPixelBlack = 8;

// Character colour classes of ClassifyCharColour.
constexpr int32_t kCharBlue = 0;
constexpr int32_t kCharYellow = 1;
constexpr int32_t kCharRed = 2;
constexpr int32_t kCharNeutral = 3;
constexpr int32_t kCharGreen = 4;

// Mean source colour of the candidate's pixels whose bit (in the current pass's bit image)
// equals its polarity (samePolarity != 0) or differs from it; written as colour 1.
int32_t CandidateMeanColours(Plate_Area *candidate, int32_t samePolarity,
                             Engine_Settings *settings);

// Mean colours of the background (mask 0) and foreground (mask not 0) source pixels of an
// area of the grey image (right and bottom exclusive). The mask is a crop of maskWidth
// columns whose top-left pixel lies at (maskLeft, maskTop) in the grey image; the area
// is limited to the mask and the image.
int32_t MeanForeBackColour(const uint8_t *mask, int32_t maskWidth, int32_t maskHeight,
                           int32_t maskLeft, int32_t maskTop, uint8_t background[3],
                           uint8_t foreground[3], PlateRECT area, Engine_Settings *settings);

// Foreground colour of the middle third of the third and fourth character boxes (relative
// to the candidate's crop, right and bottom exclusive) in the two-level crop.
void SampleCharColour(const uint8_t *twoLevelCrop, const Plate_Area *candidate,
                      const PlateRECT *boxes, int32_t boxCount, int32_t *r, int32_t *g, int32_t *b,
                      Engine_Settings *settings);

int32_t ClassifyCharColour(int32_t r, int32_t g, int32_t b);

int32_t Trunc(int32_t value);
void YuvToRgb(uint8_t y, uint8_t u, uint8_t v, uint8_t *r, uint8_t *g, uint8_t *b);

// Channel means of summed samples (a count of 0 taken as 1), as R, G, B: planar means go
// through the YUV conversion. Inline: the candidates' colours take it once per candidate.
inline void ColourMeans(const uint64_t sums[3], uint64_t count, uint8_t layout, uint8_t out[3]) {
    const uint64_t n = count == 0 ? 1 : count;
    // Sums of up to 2^32 / 255 pixels fit 32 bits, whose division is the cheaper one.
    constexpr uint64_t kNarrow = uint64_t{1} << 32;
    const bool narrow = (sums[0] | sums[1] | sums[2] | n) < kNarrow;
    const auto mean = [&](uint64_t sum) {
        const uint64_t quotient =
            narrow ? uint64_t{static_cast<uint32_t>(sum) / static_cast<uint32_t>(n)} : sum / n;
        return static_cast<uint8_t>(std::min<uint64_t>(quotient, 255));
    };
    const uint8_t m0 = mean(sums[0]);
    const uint8_t m1 = mean(sums[1]);
    const uint8_t m2 = mean(sums[2]);
    if (layout == kPixelLayoutYUV) {
        YuvToRgb(m0, m1, m2, &out[0], &out[1], &out[2]);
    } else {
        out[0] = m0;
        out[1] = m1;
        out[2] = m2;
    }
}
void RgbToHsv(uint8_t r, uint8_t g, uint8_t b, float *hue, float *saturation, float *value);
int32_t ColourSpread(int32_t r, int32_t g, int32_t b);
int32_t ClassifyPixelColour(int32_t r, int32_t g, int32_t b, int32_t lumaThreshold);

// The two dominant pixel colour codes of the vehicle area above a plate rectangle of the
// pipeline's source image (read at full size).
void VehicleColourStats(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t imageWidth, Engine_Settings *settings, int32_t *colour1,
                        int32_t *colour2);

// Vehicle colours of each record; with no record and a region, of a standard plate box
// placed in the region (kept in record 0). Returns 0, or -99 when refused.
int32_t VehicleAreaColours(const uint8_t *pixels, int32_t width, int32_t height,
                           Plate_Record *records, int32_t *count, const VX_RECT *region,
                           Engine_Settings *settings);

} // namespace lpr
