#pragma once

// Packed 24-bit pixels for the plate engine and its tools: the image's rows top-down, each
// pixel three bytes R, G, B, no padding between rows (width x height x 3 bytes). Colours
// with transparency are taken premultiplied (transparent parts turn black), as a bitmap
// context with premultiplied alpha would draw them. The image is taken as stored: no
// orientation is applied.

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace kestrune {

QByteArray packRgbRows(const QImage &image);

// Packed rows with the image's size, as the engine's tools, tests and benchmarks hand them
// to the recognise call.
struct PackedRgbImage {
    int width = 0;
    int height = 0;
    QByteArray rows; // packRgbRows() of the image

    bool isNull() const { return rows.isEmpty(); }
    const uint8_t *pixels() const { return reinterpret_cast<const uint8_t *>(rows.constData()); }
};

// An empty one for a null image (a file that could not be read).
PackedRgbImage packRgbImage(const QImage &image);

} // namespace kestrune
