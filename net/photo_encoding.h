#pragma once

// How a photo becomes the JPEG file part of an upload.

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

namespace kestrune {

// Encodes an image as JPEG at a quality from 0 to 1.
using JpegEncoder = std::function<QByteArray(const QImage &image, float quality)>;

QByteArray encodeJpeg(const QImage &image, float quality);

// JPEG at quality 1.0; when that is above 1,024,000 bytes, once more at quality
// 1,024,000 / first size, used whatever its size.
QByteArray encodePhotoForUpload(const QImage &photo, const JpegEncoder &encoder = encodeJpeg);

// "global_key_yyyyMMddHHmmss.jpg" in local time.
QString uploadFileName(const QDateTime &now = QDateTime::currentDateTime());

} // namespace kestrune
