// An engine context with its own arenas, and the front end of the engine run one stage at
// a time on one image: grey image, edge map, components and candidates of each pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/bit_components.h"
#include "engine/context.h"

namespace lpr::probe {

class Front_End {
public:
    // An engine context for plate widths minW .. maxW over pixels of the given layout.
    Front_End(int32_t minW, int32_t maxW, uint8_t pixelLayout = kPixelLayoutRGB,
              int32_t arenaBBytes = 64 * 1024 * 1024);
    ~Front_End();
    Front_End(const Front_End &) = delete;
    Front_End &operator=(const Front_End &) = delete;

    bool ok() const { return m_ok; }
    Engine_Settings &settings() { return m_settings; }
    Pipeline_State &pipeline() { return *m_settings.pipeline; }

    // Describes the source image and makes the working grey image at scale 1 or 2
    // (grey = (red + green) / 2 of source pixel (s x, s y); the luma sample for YUV).
    void MakeGrey(const uint8_t *pixels, int32_t width, int32_t height, int32_t scale);
    // Uses a grey image as it stands (the source is the same image as grey R,G,B).
    void UseGrey(const uint8_t *grey, int32_t width, int32_t height);
    void BuildEdges(VX_RECT region);

    std::vector<Edge_Component> Components(uint8_t pass, int32_t minW, int32_t maxW,
                                           VX_RECT region);
    std::vector<Plate_Area> Locate(uint8_t pass, int32_t minW, int32_t maxW, VX_RECT region,
                                   int32_t capacity = kMaxCandidates);

    int32_t greyWidth() const { return m_settings.pipeline->greyWidth; }
    int32_t greyHeight() const { return m_settings.pipeline->greyHeight; }
    const uint8_t *grey() const { return m_settings.pipeline->greyImage; }
    const uint8_t *bits(uint8_t pass) const { return pass == 0 ? m_bitsA.data() : m_bitsB.data(); }
    // The plate found flag the locator last set.
    uint8_t plateFound() const { return m_plateFound; }

private:
    Engine_Settings m_settings{};
    std::vector<uint8_t> m_grey;
    std::vector<uint8_t> m_greySource;
    std::vector<uint8_t> m_bitsA;
    std::vector<uint8_t> m_bitsB;
    uint8_t m_plateFound = 0;
    bool m_ok = false;
};

// The working-image rectangle of a whole image.
inline VX_RECT WholeImage(int32_t width, int32_t height) {
    return VX_RECT{0, 0, width, height};
}

} // namespace lpr::probe
