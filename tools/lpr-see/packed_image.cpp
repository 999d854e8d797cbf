/*
 * Converts any QImage to 3-byte RGB and copies each row into a packed buffer without QImage's
 * scanline padding. A null image gives an empty Packed_Image, which isNull reports.
 */
#include "tools/lpr-see/packed_image.h"

#include <cstring>

namespace kestrune::see {

Packed_Image PackRgb(const QImage &image) {
    Packed_Image packed;
    if (image.isNull())
        return packed;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    packed.width = rgb.width();
    packed.height = rgb.height();
    const size_t rowBytes = static_cast<size_t>(packed.width) * 3;
    packed.rgb.resize(rowBytes * packed.height);
    for (int32_t y = 0; y < packed.height; ++y)
        std::memcpy(&packed.rgb[rowBytes * y], rgb.constScanLine(y), rowBytes);
    return packed;
}

Packed_Image LoadPacked(const QString &path) {
    return PackRgb(QImage(path));
}

} // namespace kestrune::see
