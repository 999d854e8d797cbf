/*
 * Checks encodePhotoForUpload through an injected encoder. FakeEncoder returns firstSize bytes for
 * the first call and 1000 bytes for any later call, and records each quality asked for. From these
 * the test sees how many encodings happen and at what quality. A real encoding is then checked for
 * a JPEG start and a stamped file name.
 */
#include "net/photo_encoding.h"

#include <QList>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

// An encoder whose first result has a chosen size; records the qualities asked for.
struct FakeEncoder {
    qsizetype firstSize;
    QList<float> qualities;

    JpegEncoder encoder() {
        return [this](const QImage &, float quality) {
            qualities << quality;
            return QByteArray(qualities.size() == 1 ? firstSize : 1000, 'j');
        };
    }
};

TEST(PhotoEncoding, ReencodesOnlyAboveTheLimit) {
    struct Case {
        qsizetype firstSize;
        int encodings;
        float secondQuality;
    };
    // The limit is 1,024,000 bytes: at or below it there is one encoding at quality 1. Above it a
    // second encoding runs at limit/firstSize, so 2,048,000 gives 0.5, and that result is kept
    // whatever its size.
    const Case cases[] = {
        {1'000, 1, 0.0f},
        {1'024'000, 1, 0.0f},
        {1'024'001, 2, 1024000.0f / 1024001.0f},
        {2'048'000, 2, 0.5f},
    };
    const QImage photo(8, 8, QImage::Format_RGB32);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstSize);
        FakeEncoder fake{c.firstSize, {}};
        const QByteArray bytes = encodePhotoForUpload(photo, fake.encoder());
        ASSERT_EQ(fake.qualities.size(), c.encodings);
        EXPECT_FLOAT_EQ(fake.qualities.first(), 1.0f);
        if (c.encodings == 1) {
            EXPECT_EQ(bytes.size(), c.firstSize); // sent as it is
        } else {
            EXPECT_FLOAT_EQ(fake.qualities.at(1), c.secondQuality);
            EXPECT_EQ(bytes.size(), 1000); // the second encoding, whatever its size
        }
    }
}

TEST(PhotoEncoding, RealJpegAndFileName) {
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QByteArray jpeg = encodePhotoForUpload(photo);
    ASSERT_GT(jpeg.size(), 4);
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    // The name is the fixed prefix plus the time as yyyyMMddhhmmss, here 2026-03-08 14:05:09
    // giving 20260308140509.
    EXPECT_EQ(uploadFileName(QDateTime(QDate(2026, 3, 8), QTime(14, 5, 9))),
              QStringLiteral("global_key_20260308140509.jpg"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^global_key_\\d{14}\\.jpg$"))
                    .match(uploadFileName())
                    .hasMatch());
}

} // namespace
} // namespace kestrune::test
