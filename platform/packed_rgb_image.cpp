/*
 * Turns a QImage into tightly packed RGB rows and pairs them with the image size. 32-bit images
 * are read pixel by pixel. Every other format is converted to RGB888 and copied row by row, which
 * strips the scanline padding.
 */
#include "platform/packed_rgb_image.h"

#include <cstring>

namespace kestrune {

QByteArray packRgbRows(const QImage &image) {
    if (image.isNull())
        return {};
    const int width = image.width();
    const int height = image.height();
    // For example, a width of 5 gives 15 bytes per packed row, while an RGB888 scanline of that
    // width is padded to 16.
    const qsizetype rowBytes = qsizetype(width) * 3;
    QByteArray packed(rowBytes * height, Qt::Uninitialized);
    char *out = packed.data();
    if (image.format() == QImage::Format_RGB32 || image.hasAlphaChannel()) {
        // 32-bit rows, what the photo decoders give, are read as they stand, so that no
        // converted copy of the whole photo is held beside the packed one.
        const QImage source = image.format() == QImage::Format_RGB32
                                  ? image
                                  : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Alpha formats other than RGB32 were premultiplied above, so the red, green and blue read
        // here are already scaled by alpha, and fully transparent pixels come out as zero.
        for (int y = 0; y < height; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            char *dst = out + rowBytes * y;
            for (int x = 0; x < width; ++x) {
                dst[3 * x] = char(qRed(row[x]));
                dst[3 * x + 1] = char(qGreen(row[x]));
                dst[3 * x + 2] = char(qBlue(row[x]));
            }
        }
        return packed;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        std::memcpy(out + rowBytes * y, rgb.constScanLine(y), size_t(rowBytes));
    return packed;
}

PackedRgbImage packRgbImage(const QImage &image) {
    PackedRgbImage packed;
    packed.rows = packRgbRows(image);
    // The size is set only when there is data, so a null image gives 0 x 0 and an empty byte
    // array.
    if (!packed.isNull()) {
        packed.width = image.width();
        packed.height = image.height();
    }
    return packed;
}

} // namespace kestrune
