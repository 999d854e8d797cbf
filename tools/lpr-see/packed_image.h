// Photos as the engine takes them: packed R,G,B rows with no padding.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace kestrune::see {

struct Packed_Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
    bool isNull() const { return rgb.empty(); }
};

Packed_Image PackRgb(const QImage &image);
// An empty image when the file cannot be read.
Packed_Image LoadPacked(const QString &path);

} // namespace kestrune::see
