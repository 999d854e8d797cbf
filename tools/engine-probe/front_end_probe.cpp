/*
 * Drives the engine's front end one stage at a time. The constructor creates the engine context
 * over two owned arenas. MakeGrey or UseGrey loads an image into the shared Pipeline_State,
 * BuildEdges fills the edge map, and Components or Locate then work on that map. The grey and bit
 * buffers held here must outlive those later stages.
 */
#include "tools/engine-probe/front_end_probe.h"

#include <cstring>

#include "engine/edge_map.h"
#include "engine/plate_locator.h"

namespace lpr::probe {

Front_End::Front_End(int32_t minW, int32_t maxW, uint8_t pixelLayout, int32_t arenaBBytes)
    : arenaA_(new uint8_t[kArenaASize]), arenaB_(new uint8_t[arenaBBytes]) {
    settings_.minPlateWidth = minW;
    settings_.maxPlateWidth = maxW;
    settings_.maxImageWidth = kMaxImageSide;
    settings_.maxImageHeight = kMaxImageSide;
    settings_.trackingOption = 1;
    settings_.pixelLayout = pixelLayout;
    settings_.arenaABase = arenaA_.get();
    settings_.arenaASize = kArenaASize;
    settings_.arenaBBase = arenaB_.get();
    settings_.arenaBSize = arenaBBytes;
    // InitEngineContext returns 0 on success; only then is plateFound wired to this object and the
    // context released in the destructor.
    ok_ = InitEngineContext(&settings_) == 0;
    if (ok_)
        settings_.pipeline->plateFound = &plateFound_;
}

Front_End::~Front_End() {
    if (ok_)
        ReleaseEngineContext(&settings_);
}

void Front_End::MakeGrey(const uint8_t *pixels, int32_t width, int32_t height, int32_t scale) {
    Pipeline_State &p = pipeline();
    p.sourcePixels = pixels;
    p.sourceWidth = width;
    p.sourceHeight = height;
    p.sourceStride = width * 3;
    p.sourceScale = scale;
    // Every scale-th pixel of every scale-th row is kept: 640 x 480 at scale 2 gives a 320 x 240
    // grey image.
    const int32_t gw = width / scale;
    const int32_t gh = height / scale;
    grey_.assign(static_cast<size_t>(gw) * gh, 0);
    const bool yuv = settings_.pixelLayout == kPixelLayoutYUV;
    const int32_t red = settings_.pixelLayout == kPixelLayoutBGR ? 2 : 0;
    for (int32_t y = 0; y < gh; ++y) {
        for (int32_t x = 0; x < gw; ++x) {
            const int64_t sx = static_cast<int64_t>(x) * scale;
            const int64_t sy = static_cast<int64_t>(y) * scale;
            uint8_t g;
            // YUV is read one byte per pixel from the first plane; otherwise grey is the mean of
            // red and green, red at offset 2 for BGR and 0 for RGB.
            if (yuv) {
                g = pixels[sy * width + sx];
            } else {
                const uint8_t *px = pixels + sy * width * 3 + sx * 3;
                g = static_cast<uint8_t>((px[red] + px[1]) / 2);
            }
            grey_[static_cast<size_t>(y) * gw + x] = g;
        }
    }
    p.greyImage = grey_.data();
    p.greyWidth = gw;
    p.greyHeight = gh;
    // Eight pixels per byte, rows rounded up: 320 x 240 needs 40 x 240 = 9600 bytes, cleared on
    // every load.
    const size_t bitBytes = static_cast<size_t>((gw + 7) / 8) * gh;
    bitsA_.assign(bitBytes, 0);
    bitsB_.assign(bitBytes, 0);
    p.bitImageA = bitsA_.data();
    p.bitImageB = bitsB_.data();
}

void Front_End::UseGrey(const uint8_t *grey, int32_t width, int32_t height) {
    // Equal red and green make MakeGrey's mean return each grey byte unchanged; greySource_ stays
    // alive because sourcePixels points into it.
    greySource_.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        std::memset(&greySource_[3 * i], grey[i], 3);
    const uint8_t layout = settings_.pixelLayout;
    settings_.pixelLayout = kPixelLayoutRGB;
    MakeGrey(greySource_.data(), width, height, 1);
    settings_.pixelLayout = layout;
}

void Front_End::BuildEdges(VX_RECT region) {
    BuildEdgeMap(&settings_, pipeline().sourceScale == 2 ? 1 : 0, region);
}

std::vector<Edge_Component> Front_End::Components(uint8_t pass, int32_t minW, int32_t maxW,
                                                  VX_RECT region) {
    // The heights and run lengths the locator asks for.
    const int32_t step = settings_.rowStep == 2 ? 2 : 1;
    pipeline().pass = pass;
    std::vector<Edge_Component> out(30000);
    int32_t n = static_cast<int32_t>(out.size());
    // With maxW 400 and a row step of 1 this passes 7..133, 1 and 66; n goes in as the capacity of
    // 30000 and comes back as the count.
    LabelBitComponents(minW / 10 / step, maxW / 3 / step, 1, maxW / 6, region, out.data(), &n,
                       &settings_);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<Plate_Area> Front_End::Locate(uint8_t pass, int32_t minW, int32_t maxW, VX_RECT region,
                                          int32_t capacity) {
    pipeline().pass = pass;
    std::vector<Plate_Area> out(static_cast<size_t>(capacity));
    int32_t n = capacity;
    // n carries the capacity in and the number of plates found out, and the vector is cut to it.
    LocatePlates(minW, maxW, out.data(), &n, &region, &settings_);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace lpr::probe
