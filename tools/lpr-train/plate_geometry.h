#pragma once

#include "tools/lpr-train/grey_image.h"

#include <vector>

namespace kestrune::train {

// Character boxes of a one-row plate (seven 45 mm characters, 12 mm gaps, a wider gap
// after the second one), fitted to a plate crop whose characters are bright.
struct PlateFit {
    std::vector<PixelBox> boxes; // seven boxes, grown by one pixel like segmentation's
    std::vector<bool> whole;     // false where the crop's edge cuts the character off
    double score = 0;            // ink in the slots minus ink in the gaps, 0..1
    bool ok = false;
};

PlateFit fitOneRowPlate(const GreyImage &plate);

// Grey value of a colour plate crop in plate polarity (characters bright): blue and
// black plates as they are, yellow and white plates inverted.
GreyImage plateGreyFromRgb(const std::vector<uint8_t> &rgb, int width, int height);

} // namespace kestrune::train
