// Engine settings with the motion option and its planes for a given frame size, set up as
// LPR_CreateEngine does in the motion mode, for the tests of the video stages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/context.h"

namespace lpr::test {

struct MotionFixture {
    Engine_Settings settings{};
    int32_t initResult = -1;

    MotionFixture(int32_t frameWidth, int32_t frameHeight, uint8_t pixelLayout = kPixelLayoutRGB) {
        settings.frameWidth = frameWidth;
        settings.frameHeight = frameHeight;
        settings.motionOption = 1;
        if (SetUpEngineSettings(&settings, 70, 400, pixelLayout, 8 << 20))
            initResult = InitEngineContext(&settings);
    }
    ~MotionFixture() {
        if (initResult == 0)
            ReleaseEngineContext(&settings);
        FreeEngineArenas(&settings);
    }
    MotionFixture(const MotionFixture &) = delete;
    MotionFixture &operator=(const MotionFixture &) = delete;

    // Describes a source of the given size (pixels may be null for mask-only work).
    void describeSource(const uint8_t *pixels, int32_t width, int32_t height) {
        Pipeline_State *p = settings.pipeline;
        p->sourcePixels = pixels;
        p->sourceWidth = width;
        p->sourceHeight = height;
        p->sourceStride = width * 3;
        p->sourceScale = 1;
    }

    uint8_t *mask() { return settings.motion->maskPlane; }

    // Writes rows of '#' (set) and '.' (clear) into the mask of a bw-block-wide plane,
    // from block row top on; the rest of the plane is cleared.
    void setMask(int32_t bw, int32_t bh, int32_t top, const std::vector<std::string> &rows) {
        std::fill(mask(), mask() + bw * bh, uint8_t{0});
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x)
                mask()[(top + static_cast<int32_t>(y)) * bw + static_cast<int32_t>(x)] =
                    rows[y][x] == '#' ? 1 : 0;
        }
    }

    std::string maskRow(int32_t bw, int32_t y, int32_t columns) {
        std::string out;
        for (int32_t x = 0; x < columns; ++x)
            out += mask()[y * bw + x] != 0 ? '#' : '.';
        return out;
    }
};

} // namespace lpr::test
