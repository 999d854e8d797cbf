/*
 * Checks that imageNamed resolves every name the screens use and carries a scale read from the
 * asset. It also checks that unknown names and path-like names give null images. imageWithColor
 * and imageFromColor are tested for size and fill. A contact sheet of every drawn picture is saved
 * as an artifact for a reviewer.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "tests/support/test_environment.h"
#include "ui/image_common.h"
#include "ui/view_size.h"

namespace kestrune::test {
namespace {

// Every picture a screen names resolves, written the way the screens write it.
TEST(ImageNamed, ResolvesEveryNameTheScreensUse) {
    // The names are written as screens write them: bare, with an @2x.jpg suffix, or with a .jpg
    // extension.
    const char *names[] = {"guide_01",         "guide_02",        "guide_03",
                           "立即体验",         "iPhone4_start",   "登陆界面_02",
                           "登陆界面_04",      "登陆界面_06",     "pushIcon@2x.jpg",
                           "车辆采集_normal",  "工作签到_normal", "待办指令_normal",
                           "定制采集_normal",  "cheliang.jpg",    "tablist",
                           "button_bg",        "user_default",    "couponBt",
                           "couponSelectedBt", "keyboard",        "delete"};
    for (const char *name : names) {
        const QImage image = imageNamed(QString::fromUtf8(name));
        EXPECT_FALSE(image.isNull()) << name;
    }
}

TEST(ImageNamed, CarriesItsScale) {
    const QImage enter = imageNamed(QStringLiteral("立即体验"));
    // Scale 2 with 236x36 points means the image itself is 472x72 pixels.
    EXPECT_EQ(enter.devicePixelRatio(), 2.0);
    EXPECT_EQ(enter.deviceIndependentSize(), QSizeF(236, 36));
    // A name that carries @2x itself gets that scale too, which gives 60x60 points.
    EXPECT_EQ(imageNamed(QStringLiteral("pushIcon@2x.jpg")).deviceIndependentSize(),
              QSizeF(60, 60));
    EXPECT_EQ(imageNamed(QStringLiteral("cheliang.jpg")).devicePixelRatio(), 1.0);
    EXPECT_TRUE(imageNamed(QStringLiteral("no such picture")).isNull());
    // A relative path that climbs out with ".." resolves to nothing, even though it names a
    // picture.
    EXPECT_TRUE(imageNamed(QStringLiteral("../images/guide_01@2x.png")).isNull());
}

TEST(ImageWithColor, FillsTheRectangleAtItsOrigin) {
    const QImage one = imageWithColor(Qt::red);
    EXPECT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.pixelColor(0, 0), QColor(Qt::red));

    // The image takes only the rectangle's size, while the fill is drawn at its origin (2,3). The
    // top-left strip stays transparent and (5,5) is covered.
    const QImage framed = imageWithColor(Qt::blue, QRectF(2, 3, 10, 8));
    EXPECT_EQ(framed.size(), QSize(10, 8));
    EXPECT_EQ(framed.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(framed.pixelColor(0, 0).alpha(), 0); // not covered by the rectangle
}

TEST(ImageFromColor, HasTheViewsSize) {
    QWidget view;
    // The image takes the view's frame, so 30x12 and its far corner (29,11) is green.
    setFrame(&view, QRectF(0, 0, 30, 12));
    const QImage image = imageFromColor(&view, Qt::green);
    EXPECT_EQ(image.size(), QSize(30, 12));
    EXPECT_EQ(image.pixelColor(29, 11), QColor(Qt::green));
}

// A contact sheet of every drawn picture, for a reviewer.
TEST(DrawnAssets, ContactSheet) {
    const char *names[] = {"guide_01",         "guide_02",        "guide_03",
                           "iPhone4_start",    "登陆界面_02",     "立即体验",
                           "登陆界面_04",      "登陆界面_06",     "pushIcon@2x.jpg",
                           "车辆采集_normal",  "工作签到_normal", "待办指令_normal",
                           "定制采集_normal",  "cheliang.jpg",    "tablist",
                           "button_bg",        "user_default",    "couponBt",
                           "couponSelectedBt", "keyboard",        "delete"};
    // Six columns of 200-pixel cells, each row 20 taller for its caption; 21 names need ceil(21/6)
    // = 4 rows, so the sheet is 1200x880.
    const int cell = 200;
    const int columns = 6;
    const int count = int(std::size(names));
    QImage sheet(columns * cell, ((count + columns - 1) / columns) * (cell + 20),
                 QImage::Format_ARGB32);
    sheet.fill(QColor(0x60, 0x66, 0x70));
    QPainter p(&sheet);
    for (int i = 0; i < count; ++i) {
        const QImage image = imageNamed(QString::fromUtf8(names[i]));
        // The box is inset 8 on every side, leaving 184x184 for the picture.
        const QRect box((i % columns) * cell + 8, (i / columns) * (cell + 20) + 8, cell - 16,
                        cell - 16);
        QSize fitted = image.size();
        // Keeps the aspect ratio: a 472x72 picture fits as 184x28.
        fitted.scale(box.size(), Qt::KeepAspectRatio);
        // Centres the fitted size within its box.
        const QRect target(box.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        p.drawImage(target, image);
        p.setPen(Qt::white);
        // The caption goes in the 20-pixel strip below the box.
        p.drawText(QRect(box.left(), box.bottom() + 2, box.width(), 20), Qt::AlignCenter,
                   QString::fromUtf8(names[i]));
    }
    // The painter must end before the sheet is saved.
    p.end();
    EXPECT_TRUE(sheet.save(test::artifactPath(QStringLiteral("drawn_assets.png"))));
}

} // namespace
} // namespace kestrune::test
