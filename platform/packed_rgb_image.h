#pragma once

// Packed 24-bit pixels for the plate engine and its tools: the image's rows top-down, each
// pixel three bytes R, G, B, no padding between rows (width x height x 3 bytes). Colours
// with transparency are taken premultiplied (transparent parts turn black), as a bitmap
// context with premultiplied alpha would draw them. The image is taken as stored: no
// orientation is applied.

#include <QByteArray>
#include <QImage>

namespace kestrune {

QByteArray packRgbRows(const QImage &image);

} // namespace kestrune
