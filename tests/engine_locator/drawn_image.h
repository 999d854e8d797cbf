// Small R,G,B images drawn by the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace lpr::test {

struct Drawn_Image {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;

    Drawn_Image(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {
        Fill(0, 0, w, h, r, g, b);
    }

    // Fills columns left .. right - 1 of rows top .. bottom - 1.
    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t r, uint8_t g,
              uint8_t b) {
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) {
                uint8_t *px = &pixels[(static_cast<size_t>(y) * width + x) * 3];
                px[0] = r;
                px[1] = g;
                px[2] = b;
            }
        }
    }

    const uint8_t *data() const { return pixels.data(); }
};

// A plate of colour (pr, pg, pb) with seven character bars of colour (cr, cg, cb); the
// plate spans plateLeft .. plateLeft + 140 and plateTop .. plateTop + 44, the bars 10
// wide and 28 high every 18 columns from 11 columns inside the plate.
inline void DrawBarPlate(Drawn_Image &image, int32_t plateLeft, int32_t plateTop, uint8_t pr,
                         uint8_t pg, uint8_t pb, uint8_t cr, uint8_t cg, uint8_t cb,
                         int32_t scale = 1) {
    image.Fill(plateLeft * scale, plateTop * scale, (plateLeft + 140) * scale,
               (plateTop + 44) * scale, pr, pg, pb);
    for (int32_t k = 0; k < 7; ++k) {
        const int32_t left = plateLeft + 11 + 18 * k;
        image.Fill(left * scale, (plateTop + 8) * scale, (left + 10) * scale,
                   (plateTop + 36) * scale, cr, cg, cb);
    }
}

} // namespace lpr::test
