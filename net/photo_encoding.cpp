/*
 * Encodes photos as JPEG for uploads: one pass at full quality, a second pass at lower quality
 * only when the first is too large, and a file name stamped with the time.
 */
#include "net/photo_encoding.h"

#include <cmath>

#include <QBuffer>
#include <QImageWriter>

namespace kestrune {

QByteArray encodeJpeg(const QImage &image, float quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Quality 0..1 maps to Qt's 0..100, so 0.85 gives 85; out-of-range values are clamped.
    writer.setQuality(qBound(0, static_cast<int>(std::lround(quality * 100.0f)), 100));
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

QByteArray encodePhotoForUpload(const QImage &photo, const JpegEncoder &encoder) {
    constexpr float kLimitBytes = 1024000.0f;
    const QByteArray first = encoder(photo, 1.0f);
    const float kilobytes = static_cast<float>(first.size()) / 1024.0f;
    // A first pass of 2,048,000 bytes gives quality 1,024,000 / 2,048,000 = 0.5, which is 50. An
    // empty result from a failed encode has size 0 and is returned as is.
    if (kilobytes > 1000.0f)
        return encoder(photo, kLimitBytes / static_cast<float>(first.size()));
    return first;
}

QString uploadFileName(const QDateTime &now) {
    return QStringLiteral("global_key_%1.jpg").arg(now.toString(QStringLiteral("yyyyMMddHHmmss")));
}

} // namespace kestrune
