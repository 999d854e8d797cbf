/*
 * Small operations on the float working images: rounding back to bytes, bilinear sampling,
 * separable Gaussian blur, one-step 3x3 grey dilation or erosion, and the box of bright pixels.
 * Wherever a neighbour falls outside the image, these operations read the nearest edge pixel
 * instead.
 */
#include "tools/lpr-train/grey_image.h"

#include <algorithm>
#include <cmath>

namespace kestrune::train {

FloatImage toFloat(const GreyImage &image) {
    FloatImage out(image.width, image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        out.pixels[i] = image.pixels[i];
    return out;
}

GreyImage toGrey(const FloatImage &image) {
    GreyImage out(image.width, image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        out.pixels[i] = uint8_t(std::clamp(std::lround(image.pixels[i]), 0L, 255L));
    return out;
}

float sampleBilinear(const FloatImage &image, float x, float y) {
    // Clamping first makes samples outside the image repeat the border and makes int() a floor; on
    // the last column x1 equals x0 and fx is zero.
    x = std::clamp(x, 0.0f, float(image.width - 1));
    y = std::clamp(y, 0.0f, float(image.height - 1));
    const int x0 = int(x);
    const int y0 = int(y);
    const int x1 = std::min(x0 + 1, image.width - 1);
    const int y1 = std::min(y0 + 1, image.height - 1);
    const float fx = x - x0;
    const float fy = y - y0;
    const float top = image.at(x0, y0) * (1 - fx) + image.at(x1, y0) * fx;
    const float bottom = image.at(x0, y1) * (1 - fx) + image.at(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

void gaussianBlur(FloatImage &image, float sigma) {
    // Sigmas up to 0.05 return the image unchanged.
    if (sigma <= 0.05f)
        return;
    // Radius is ceil(2.5 sigma), at least 1: sigma 1 gives 3 and a 7-tap kernel, sigma 0.1 gives 1
    // and 3 taps.
    const int radius = std::max(1, int(std::ceil(sigma * 2.5f)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int k = -radius; k <= radius; ++k) {
        kernel[size_t(k + radius)] = std::exp(-0.5f * k * k / (sigma * sigma));
        sum += kernel[size_t(k + radius)];
    }
    // Normalising makes the truncated kernel sum to 1, so flat areas keep their value.
    for (float &k : kernel)
        k /= sum;
    // The horizontal pass writes tmp and the vertical pass reads it, so neither pass reads pixels
    // it has already changed.
    FloatImage tmp(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k)
                acc +=
                    kernel[size_t(k + radius)] * image.at(std::clamp(x + k, 0, image.width - 1), y);
            tmp.at(x, y) = acc;
        }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k)
                acc +=
                    kernel[size_t(k + radius)] * tmp.at(x, std::clamp(y + k, 0, image.height - 1));
            image.at(x, y) = acc;
        }
}

void morphology(FloatImage &image, int grow) {
    if (grow == 0)
        return;
    // Reading from a copy keeps each output to its own 3x3 neighbourhood; done in place, a maximum
    // would run on along the row.
    const FloatImage source = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float v = source.at(x, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const float n = source.at(std::clamp(x + dx, 0, image.width - 1),
                                              std::clamp(y + dy, 0, image.height - 1));
                    // Only the sign of grow counts: any positive value is one 3x3 dilation.
                    v = grow > 0 ? std::max(v, n) : std::min(v, n);
                }
            image.at(x, y) = v;
        }
}

PixelBox inkBox(const FloatImage &image, float threshold) {
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) > threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right stays -1 when no pixel passes, giving the empty default box.
    if (right < 0)
        return {};
    // Example: ink in columns 3 to 7 gives x = 3, w = 5.
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace kestrune::train
