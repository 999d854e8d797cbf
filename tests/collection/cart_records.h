/*
 * Shared helpers for CartStatic tests. filledRecord builds a record with every field set,
 * including a small photo. expectSameRecord compares two records field by field with gtest
 * expectations, so a test that copies, stores or reloads a record can check the result against
 * filledRecord.
 */
#pragma once

#include <QImage>

#include "collection/cart_static.h"

namespace kestrune::test {

// A record with every value present (made by user 17, saved 2026-03-08 14:05:09).
inline CartStatic filledRecord() {
    CartStatic r;
    r.user_id = QStringLiteral("17");
    r.carCode = QStringLiteral("粤B12345");
    r.carColor = QStringLiteral("黄牌");
    r.autoCarCode = QStringLiteral("粤B12345");
    r.autoCarColor = QStringLiteral("黄牌");
    r.address = QStringLiteral("深圳市福田区深南大道");
    r.note = QStringLiteral("路边");
    r.lac = QStringLiteral("");
    r.cid = QStringLiteral("");
    r.creater = QStringLiteral("17");
    r.mnc = QStringLiteral("00");
    r.uuid = QStringLiteral("0E4C2F5A-0B1D-4C7E-9A51-6F1E2D3C4B5A");
    r.lon = 114.0579f;
    r.bsss = 73;
    r.lat = 22.5431f;
    r.time = QDateTime(QDate(2026, 3, 8), QTime(14, 5, 9));
    QImage photo(8, 6, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    // One pixel differs from the fill, so comparing pixels catches a flipped or shifted image and
    // not only a wrong colour.
    photo.setPixel(1, 2, qRgb(200, 10, 30));
    r.img1 = photo;
    r.isUploading = true;
    return r;
}

// Every property of the two records is equal (images by their pixels).
inline void expectSameRecord(const CartStatic &a, const CartStatic &b) {
    EXPECT_EQ(a.user_id, b.user_id);
    EXPECT_EQ(a.carCode, b.carCode);
    EXPECT_EQ(a.carColor, b.carColor);
    EXPECT_EQ(a.autoCarCode, b.autoCarCode);
    EXPECT_EQ(a.autoCarColor, b.autoCarColor);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.lac, b.lac);
    EXPECT_EQ(a.cid, b.cid);
    EXPECT_EQ(a.creater, b.creater);
    EXPECT_EQ(a.mnc, b.mnc);
    EXPECT_EQ(a.uuid, b.uuid);
    EXPECT_EQ(a.lon, b.lon);
    EXPECT_EQ(a.bsss, b.bsss);
    EXPECT_EQ(a.lat, b.lat);
    EXPECT_EQ(a.time, b.time);
    // Whether each image is null is compared on its own. Pixels are compared only when both images
    // exist, after converting both to RGB32, so images held in different storage formats still
    // match.
    EXPECT_EQ(a.img1.isNull(), b.img1.isNull());
    if (!a.img1.isNull() && !b.img1.isNull()) {
        EXPECT_EQ(a.img1.convertToFormat(QImage::Format_RGB32),
                  b.img1.convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(a.isUploading, b.isUploading);
}

} // namespace kestrune::test
