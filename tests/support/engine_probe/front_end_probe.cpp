/*
 * Wraps an engine context so tests can run its front end one stage at a time. The constructor sets
 * up the settings and context and points the pipeline's found flag at a member. MakeGrey or
 * UseGrey must come first, because they fill the pipeline's source description, grey image and
 * zeroed bit buffers, which BuildEdges, Components and Locate then work on. Those buffers live in
 * this object's vectors, so the pipeline pointers stay valid only until the next MakeGrey or the
 * destructor.
 */
#include "tests/support/engine_probe/front_end_probe.h"

#include <cstring>

#include "engine/edge_map.h"
#include "engine/plate_locator.h"

namespace lpr::probe {

Front_End::Front_End(int32_t minW, int32_t maxW, uint8_t pixelLayout, int32_t arenaBBytes) {
    // Context init is skipped when the settings setup fails, and m_ok is then false.
    m_ok = SetUpEngineSettings(&m_settings, minW, maxW, pixelLayout, arenaBBytes) &&
           InitEngineContext(&m_settings) == 0;
    if (m_ok)
        m_settings.pipeline->plateFound = &m_plateFound;
}

Front_End::~Front_End() {
    if (m_ok)
        ReleaseEngineContext(&m_settings);
    // The arenas are freed even when setup failed, while the context is released only when it was
    // made.
    FreeEngineArenas(&m_settings);
}

void Front_End::MakeGrey(const uint8_t *pixels, int32_t width, int32_t height, int32_t scale) {
    Pipeline_State &p = pipeline();
    p.sourcePixels = pixels;
    p.sourceWidth = width;
    p.sourceHeight = height;
    p.sourceStride = width * 3;
    p.sourceScale = scale;
    // Integer division drops any leftover edge pixels: a width of 641 at scale 2 gives 320.
    const int32_t gw = width / scale;
    const int32_t gh = height / scale;
    m_grey.assign(static_cast<size_t>(gw) * gh, 0);
    const bool yuv = m_settings.pixelLayout == kPixelLayoutYUV;
    // BGR keeps red at byte 2 and RGB at byte 0; green is byte 1 in both.
    const int32_t red = m_settings.pixelLayout == kPixelLayoutBGR ? 2 : 0;
    for (int32_t y = 0; y < gh; ++y) {
        for (int32_t x = 0; x < gw; ++x) {
            // 64-bit source coordinates keep the offset products from overflowing int32 on large
            // images.
            const int64_t sx = static_cast<int64_t>(x) * scale;
            const int64_t sy = static_cast<int64_t>(y) * scale;
            uint8_t g;
            if (yuv) {
                // For YUV the grey value is the luma sample itself, with no channel averaging.
                g = pixels[sy * width + sx];
            } else {
                const uint8_t *px = pixels + sy * width * 3 + sx * 3;
                // For example, red 200 and green 100 give 150.
                g = static_cast<uint8_t>((px[red] + px[1]) / 2);
            }
            m_grey[static_cast<size_t>(y) * gw + x] = g;
        }
    }
    p.greyImage = m_grey.data();
    p.greyWidth = gw;
    p.greyHeight = gh;
    // One bit per pixel, each row rounded up to whole bytes: gw 320 gives 40 bytes per row, 321
    // gives 41.
    const size_t bitBytes = static_cast<size_t>((gw + 7) / 8) * gh;
    m_bitsA.assign(bitBytes, 0);
    m_bitsB.assign(bitBytes, 0);
    p.bitImageA = m_bitsA.data();
    p.bitImageB = m_bitsB.data();
}

void Front_End::UseGrey(const uint8_t *grey, int32_t width, int32_t height) {
    m_greySource.resize(static_cast<size_t>(width) * height * 3);
    // Each grey value is copied into all three channels, so the RGB path returns it unchanged: (g
    // + g) / 2 = g.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        std::memset(&m_greySource[3 * i], grey[i], 3);
    const uint8_t layout = m_settings.pixelLayout;
    // The layout is forced to RGB for this conversion and restored afterwards, so later MakeGrey
    // calls use the configured layout.
    m_settings.pixelLayout = kPixelLayoutRGB;
    MakeGrey(m_greySource.data(), width, height, 1);
    m_settings.pixelLayout = layout;
}

void Front_End::BuildEdges(VX_RECT region) {
    // The edge map is told whether the grey image is half size.
    BuildEdgeMap(&m_settings, pipeline().sourceScale == 2 ? 1 : 0, region);
}

std::vector<Edge_Component> Front_End::Components(uint8_t pass, int32_t minW, int32_t maxW,
                                                  VX_RECT region) {
    // The heights and run lengths the locator asks for.
    const int32_t step = m_settings.rowStep == 2 ? 2 : 1;
    // The pass is handed to the engine through the pipeline, not as an argument of the labelling
    // call.
    pipeline().pass = pass;
    std::vector<Edge_Component> out(30000);
    int32_t n = static_cast<int32_t>(out.size());
    // These are the same bounds CapturePass uses, so the components match what the locator asks
    // for.
    LabelBitComponents(minW / 10 / step, maxW / 3 / step, 1, maxW / 6, region, out.data(), &n,
                       &m_settings);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<Plate_Area> Front_End::Locate(uint8_t pass, int32_t minW, int32_t maxW, VX_RECT region,
                                          int32_t capacity) {
    pipeline().pass = pass;
    std::vector<Plate_Area> out(static_cast<size_t>(capacity));
    // n goes in as the capacity and comes back as the number found, and the vector is trimmed to
    // it.
    int32_t n = capacity;
    LocatePlates(minW, maxW, out.data(), &n, &region, &m_settings);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace lpr::probe
