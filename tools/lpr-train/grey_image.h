#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrune::train {

// A one-byte-per-pixel image, rows packed.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    GreyImage() = default;
    GreyImage(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    uint8_t &at(int x, int y) { return pixels[size_t(y) * width + x]; }
    bool empty() const { return width <= 0 || height <= 0; }
};

// A floating-point working image for rendering and augmentation (0..255 scale).
struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;

    FloatImage() = default;
    FloatImage(int w, int h, float fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    float at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    float &at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

// Inclusive-exclusive pixel box: columns x .. x + w - 1, rows y .. y + h - 1.
struct PixelBox {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

FloatImage toFloat(const GreyImage &image);
GreyImage toGrey(const FloatImage &image);

// Bilinear sample with edge replication.
float sampleBilinear(const FloatImage &image, float x, float y);

// Separable Gaussian blur; sigma <= 0 leaves the image as it is.
void gaussianBlur(FloatImage &image, float sigma);

// Grey dilation (radius 1, 3x3) when grow > 0, erosion when grow < 0.
void morphology(FloatImage &image, int grow);

// Bounding box of pixels above the threshold; w = 0 when there is none.
PixelBox inkBox(const FloatImage &image, float threshold);

} // namespace kestrune::train
