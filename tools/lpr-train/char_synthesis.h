#pragma once

#include "tools/lpr-train/grey_image.h"

#include <random>

namespace kestrune::train {

// A character picture as it stands on a plate: bright strokes on a dark background,
// with its slot (the box segmentation would give: the slot's width, the ink's height).
struct GlyphSource {
    FloatImage image;
    PixelBox cell;
};

// One character region as the plate reader cuts it, in plate polarity (bright
// characters), with the character's box inside it.
struct CharRegion {
    GreyImage image;
    PixelBox box;
};

// How one training picture is varied.
struct Variation {
    float height = 32;      // character height in pixels
    float rotation = 0;     // degrees
    float shear = 0;        // horizontal shift per row (italic slant of oblique views)
    float sourceBlur = 0;   // extra blur before resampling, in source pixels
    float blur = 0;         // camera blur, in output pixels
    float noise = 0;        // Gaussian noise sigma
    float background = 40;  // plate level
    float foreground = 220; // stroke level
    float boxJitter = 0;    // each box edge moves by up to this fraction of the height
};

// A random variation over the usual range of plate pictures; `strength` 0 gives the
// clean picture at its own size, 1 the full range.
Variation randomVariation(std::mt19937 &rng, float strength, float sourceHeight);

// Resamples, blurs, adds noise and cuts the jittered box; the region is the box with
// a small margin, so the box reaches the region's edges like a cut character.
CharRegion synthesizeChar(const GlyphSource &source, const Variation &variation, std::mt19937 &rng);

// The slot-shaped cell of a character picture: its ink's height, and a width of at
// least half that height around the ink's centre (narrow characters such as 1 stand
// in a full-width slot).
PixelBox slotCellFromInk(const FloatImage &image);

} // namespace kestrune::train
