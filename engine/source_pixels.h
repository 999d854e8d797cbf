// Reading the source colour behind a pixel of the working grey image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/context.h"

namespace lpr {

// Where the colour of working pixel (x, y) is read: the grey image may be half size, and
// the source rows may be stored bottom-up.
struct Source_View {
    const uint8_t *pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t scale;
    uint8_t layout;
    uint8_t bottomUp;
};

inline Source_View MakeSourceView(const Engine_Settings &settings) {
    const Pipeline_State &p = *settings.pipeline;
    Source_View v;
    v.pixels = p.sourcePixels;
    v.width = p.sourceWidth;
    v.height = p.sourceHeight;
    v.stride = p.sourceStride;
    v.scale = p.sourceScale < 1 ? 1 : p.sourceScale;
    v.layout = settings.pixelLayout;
    v.bottomUp = settings.rowsBottomUp;
    return v;
}

// The source row behind working row y.
inline int64_t SourceRowOf(const Source_View &v, int32_t y) {
    const int64_t sy = static_cast<int64_t>(y) * v.scale;
    return v.bottomUp != 0 ? v.height - 1 - sy : sy;
}

// The three samples behind working pixel (x, y): R, G, B for the packed layouts (a B,G,R
// source is swapped), Y, U, V for the planar one. Callers keep (x, y) inside the grey image.
inline void ReadSourceSamples(const Source_View &v, int32_t x, int32_t y, int32_t out[3]) {
    const int64_t sx = static_cast<int64_t>(x) * v.scale;
    const int64_t sy = SourceRowOf(v, y);
    if (v.layout == kPixelLayoutYUV) {
        const int64_t planeW = v.width / 2;
        const uint8_t *u = v.pixels + static_cast<int64_t>(v.width) * v.height;
        const uint8_t *vv = u + planeW * v.height;
        out[0] = v.pixels[sy * v.width + sx];
        if (planeW == 0) {
            out[1] = out[2] = 128; // a one-column image has no chroma: grey
            return;
        }
        // The last column of an odd width shares the chroma of the one before it.
        const int64_t cx = std::min<int64_t>(sx / 2, planeW - 1);
        out[1] = u[sy * planeW + cx];
        out[2] = vv[sy * planeW + cx];
        return;
    }
    const uint8_t *px = v.pixels + sy * v.stride + sx * 3;
    if (v.layout == kPixelLayoutBGR) {
        out[0] = px[2];
        out[1] = px[1];
        out[2] = px[0];
    } else {
        out[0] = px[0];
        out[1] = px[1];
        out[2] = px[2];
    }
}

// Bit of column x in a packed row: 0x80 when set, 0 when clear.
inline uint8_t BitAt(const uint8_t *row, int32_t x) {
    return static_cast<uint8_t>((row[x >> 3] << (x & 7)) & 0x80);
}

inline int32_t BitRowBytes(int32_t width) {
    return (width + 7) / 8;
}

// The bit image the current pass reads: A (bright) for pass 0, B (dark) for pass 1.
inline const uint8_t *CurrentBitImage(const Pipeline_State &p) {
    return p.pass == 0 ? p.bitImageA : p.bitImageB;
}

} // namespace lpr
