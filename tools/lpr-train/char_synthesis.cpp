/*
 * Builds synthetic single-character training regions. randomVariation draws size, geometry, blur,
 * noise and grey levels. synthesizeChar applies them to a glyph source by mapping each output
 * pixel back into the pre-blurred source, then cuts a jittered box like the segmentation's.
 * slotCellFromInk supplies the slot-shaped cell a source needs. One random generator drives both
 * calls, so a generator seeded the same way repeats the same pictures.
 */
#include "tools/lpr-train/char_synthesis.h"

#include <algorithm>
#include <cmath>

namespace kestrune::train {

namespace {

float uniform(std::mt19937 &rng, float lo, float hi) {
    // A fresh distribution is made on each call, and it gives values in lo ≤ value < hi.
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

} // namespace

Variation randomVariation(std::mt19937 &rng, float strength, float sourceHeight) {
    Variation v;
    // At zero strength only the height changes, to the source's own, and every other field keeps
    // its default, so the picture comes out clean.
    if (strength <= 0) {
        v.height = sourceHeight;
        return v;
    }
    // Heights from 12 to 80 pixels, denser where plates usually are (15..40).
    const float logLo = std::log(12.0f), logHi = std::log(80.0f);
    // Uniform in log space makes 12..24 pixels as likely as 40..80.
    v.height = std::exp(uniform(rng, logLo, logHi));
    // Half the time the height stays near the source's instead, at 0.8 to 1.3 times it and clamped
    // to 12..80. The log-uniform draw above still uses up generator values either way.
    if (uniform(rng, 0, 1) < 0.5f)
        v.height = std::clamp(sourceHeight * uniform(rng, 0.8f, 1.3f), 12.0f, 80.0f);
    v.rotation = uniform(rng, -4, 4) * strength;
    v.shear = uniform(rng, -0.18f, 0.18f) * strength;
    v.sourceBlur = uniform(rng, 0, 0.6f) * strength;
    // Camera blur shrinks for small characters: at height 12 it is at most half of strength, and
    // from height 24 up it gets the full range.
    v.blur = uniform(rng, 0, 1.0f) * strength * std::min(1.0f, v.height / 24);
    v.noise = uniform(rng, 0, 14) * strength;
    v.background = uniform(rng, 10, 110);
    // Strokes are 50 to 220 levels brighter than the background and capped at 255, so a background
    // of 100 plus 200 gives 255.
    v.foreground = std::min(255.0f, v.background + uniform(rng, 50, 220));
    v.boxJitter = 0.06f * strength;
    return v;
}

PixelBox slotCellFromInk(const FloatImage &image) {
    float lo = 255, hi = 0;
    for (float p : image.pixels) {
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    // The ink threshold is the midpoint between the darkest and brightest pixel, so it follows the
    // picture's own contrast.
    PixelBox ink = inkBox(image, (lo + hi) / 2);
    if (ink.w == 0)
        return {0, 0, image.width, image.height};
    const int width = std::max(ink.w, int(std::lround(ink.h * 0.5)));
    const float centre = ink.x + ink.w / 2.0f;
    // Ink at x 10 with width 4 and height 30 gives width 15 around centre 12, so the cell starts
    // at x 5. Ink near the left edge can give a negative x.
    return {int(std::lround(centre - width / 2.0f)), ink.y, width, ink.h};
}

CharRegion synthesizeChar(const GlyphSource &source, const Variation &v, std::mt19937 &rng) {
    const PixelBox &cell = source.cell;
    // scale maps source pixels to output pixels, and a zero-height cell is treated as height 1 to
    // avoid dividing by zero.
    const float scale = v.height / float(std::max(cell.h, 1));
    FloatImage src = source.image;
    // Anti-alias when shrinking, plus the variation's own softness.
    const float preBlur = std::sqrt(std::max(0.0f, 0.25f * (1 / scale - 1) * (1 / scale - 1)) +
                                    v.sourceBlur * v.sourceBlur);
    // The blur sigma is 0.5·|1/scale − 1| combined in quadrature with sourceBlur. A 64-pixel cell
    // drawn at 32 gives scale 0.5 and sigma 0.5 when there is no source blur.
    gaussianBlur(src, preBlur);

    const float outCellW = cell.w * scale;
    const float outCellH = cell.h * scale;
    // Margins of 35 % of the width and 15 % of the height, plus 2 pixels, leave room for rotation,
    // shear and jitter. A 16 by 32 output cell gets margins 8 and 7 and a 32 by 46 region.
    const int marginX = int(std::ceil(outCellW * 0.35f)) + 2;
    const int marginY = int(std::ceil(outCellH * 0.15f)) + 2;
    const int outW = int(std::ceil(outCellW)) + 2 * marginX;
    const int outH = int(std::ceil(outCellH)) + 2 * marginY;
    FloatImage out(outW, outH);

    const float cxSrc = cell.x + cell.w / 2.0f;
    const float cySrc = cell.y + cell.h / 2.0f;
    const float cxOut = outW / 2.0f;
    const float cyOut = outH / 2.0f;
    const float angle = v.rotation * 3.14159265f / 180;
    const float ca = std::cos(angle), sa = std::sin(angle);
    // Output -> source: undo rotation and shear, then scale.
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // Offsets are measured from pixel centres, hence the +0.5. The −0.5 in sx and sy turns
            // them back into the pixel-index coordinates given to sampleBilinear.
            const float dx = x + 0.5f - cxOut;
            const float dy = y + 0.5f - cyOut;
            float rx = ca * dx + sa * dy;
            const float ry = -sa * dx + ca * dy;
            // The shear is undone after the rotation, in the rotated frame, so the forward picture
            // is sheared first and rotated second.
            rx -= v.shear * ry;
            const float sx = cxSrc + rx / scale - 0.5f;
            const float sy = cySrc + ry / scale - 0.5f;
            const float p = sampleBilinear(src, sx, sy) / 255.0f;
            // The source level 0..255 becomes a fraction that blends the two grey levels, so full
            // source strokes take the foreground level.
            out.at(x, y) = v.background + (v.foreground - v.background) * p;
        }
    gaussianBlur(out, v.blur);
    if (v.noise > 0) {
        std::normal_distribution<float> noise(0, v.noise);
        // Noise is added per pixel with no clamping here; the float image only becomes grey pixels
        // in toGrey below.
        for (float &p : out.pixels)
            p += noise(rng);
    }

    // The box segmentation would give: slot width, ink height, grown by one pixel.
    const float halfW = outCellW / 2 + 1;
    const float halfH = outCellH / 2 + 1;
    // Each edge moves on its own by up to boxJitter·height before rounding: about 1.9 pixels at
    // full strength and height 32.
    const float jitter = v.boxJitter * v.height;
    auto edge = [&](float value) {
        const float moved = jitter > 0 ? value + uniform(rng, -jitter, jitter) : value;
        return int(std::lround(moved));
    };
    int left = edge(cxOut - halfW);
    int right = edge(cxOut + halfW);
    int top = edge(cyOut - halfH);
    int bottom = edge(cyOut + halfH);
    // The clamps keep the box inside the region and at least 2 pixels wide and high, even when
    // jitter pushes two edges across each other.
    left = std::clamp(left, 0, outW - 2);
    top = std::clamp(top, 0, outH - 2);
    right = std::clamp(right, left + 2, outW);
    bottom = std::clamp(bottom, top + 2, outH);

    CharRegion region;
    region.image = toGrey(out);
    region.box = {left, top, right - left, bottom - top};
    return region;
}

} // namespace kestrune::train
