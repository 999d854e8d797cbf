// The engine's command-line tools as people run them on their own photos: lpr-read and
// lpr-eval started as programs on drawn photos written to files.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/engine_e2e/drawn_plate.h"
#include "tools/lpr-eval/eval_figures.h"
#include "tools/lpr-read/plate_reading.h"

namespace kestrune::test {
namespace {

// Plate and character colours shared by the drawn plates.
const QColor kBlue(16, 56, 190);
const QColor kYellow(236, 186, 24);
const QColor kWhite(236, 236, 236);
const QColor kBlack(16, 16, 16);

struct Tool_Run {
    // Stays -1 when the process does not finish; waitForFinished(-1) waits with no timeout and
    // returns false if the program could not start.
    int status = -1;
    QByteArray out;
    QString err;
};

Tool_Run RunTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    Tool_Run run;
    if (!process.waitForFinished(-1))
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QJsonObject FirstPlate(const QByteArray &jsonLine) {
    // The tool's stdout must be a single JSON object whose plates array lists the readings.
    const QJsonObject reading = QJsonDocument::fromJson(jsonLine).object();
    return reading.value(QStringLiteral("plates")).toArray().first().toObject();
}

QRect JsonRect(const QJsonObject &plate) {
    const QJsonArray r = plate.value(QStringLiteral("rect")).toArray();
    // The array holds left, top, right, bottom, and QRect built from two corners treats right and
    // bottom as the last pixels inside.
    return QRect(QPoint(r[0].toInt(), r[1].toInt()), QPoint(r[2].toInt(), r[3].toInt()));
}

TEST(LprRead, JsonGivesALearnerPlateWithItsOwnCharacters) {
    QTemporaryDir dir;
    QImage photo = DrawScene(1000, 750);
    // A yellow plate with black characters, 150 pixels wide, saved as PNG so the pixels reach the
    // tool unchanged.
    DrawPlate(&photo, {QStringLiteral("渝B3587学"), kYellow, kBlack, QColor(), false,
                       OneRowPlateRect(400, 480, 150)});
    const QString file = dir.filePath(QStringLiteral("learner.png"));
    ASSERT_TRUE(photo.save(file));
    const Tool_Run run =
        RunTool(QStringLiteral(KESTRUNE_LPR_READ), {QStringLiteral("--json"), file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(FirstPlate(run.out).value(QStringLiteral("text")).toString(),
              QStringLiteral("渝B3587学"));
}

TEST(ShrinkFactor, SmallestWholeFactorBringingBothSidesUnder3000) {
    const struct {
        QSize size;
        int factor;
    } cases[] = {
        {{2999, 2999}, 1}, {{3000, 10}, 2},  {{10, 3000}, 2},  {{4000, 3000}, 2},
        {{5999, 100}, 2},  {{6000, 100}, 3}, {{100, 9000}, 4}, {{640, 480}, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(read::ShrinkFactor(c.size), c.factor) << c.size.width() << "x" << c.size.height();
        EXPECT_LT(c.size.width() / c.factor, 3000);
        EXPECT_LT(c.size.height() / c.factor, 3000);
    }
}

// A photo of 3000 pixels or more is read shrunk, once told on stderr, with the rectangle in
// the photo's own pixels: twice the rectangle of the same photo drawn at half the size.
TEST(LprTools, ReadPhotosOf3000PixelsOrMoreShrunk) {
    QTemporaryDir dir;
    // The plate is 180 x 57 pixels at (700, 700). Scaling to 3200 x 2400 needs a factor of 2, so
    // the large photo is read at the small photo's size.
    QImage photo = DrawScene(1600, 1200);
    const QRect plateRect = OneRowPlateRect(700, 700, 180);
    DrawPlate(&photo, {QStringLiteral("京A12345"), kBlue, kWhite, QColor(), false, plateRect});
    const QString small = dir.filePath(QStringLiteral("small.png"));
    const QString large = dir.filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(photo.save(small));
    ASSERT_TRUE(photo.scaled(3200, 2400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(large, "JPEG", 95));

    const Tool_Run smallRun =
        RunTool(QStringLiteral(KESTRUNE_LPR_READ), {QStringLiteral("--json"), small});
    const Tool_Run largeRun =
        RunTool(QStringLiteral(KESTRUNE_LPR_READ), {QStringLiteral("--json"), large});
    ASSERT_EQ(smallRun.status, 0) << smallRun.err.toStdString();
    ASSERT_EQ(largeRun.status, 0) << largeRun.err.toStdString();
    // The small photo is under 3000 pixels on both sides, so its run prints nothing on stderr.
    EXPECT_TRUE(smallRun.err.isEmpty()) << smallRun.err.toStdString();
    EXPECT_EQ(largeRun.err.count(QStringLiteral("shrunk by 2")), 1) << largeRun.err.toStdString();
    const QJsonObject smallPlate = FirstPlate(smallRun.out);
    const QJsonObject largePlate = FirstPlate(largeRun.out);
    EXPECT_EQ(largePlate.value(QStringLiteral("text")).toString(), QStringLiteral("京A12345"));
    const QRect s = JsonRect(smallPlate);
    const QRect l = JsonRect(largePlate);
    const int tolerance = 4; // the JPEG and the decoder's own scaling move edges a pixel
    EXPECT_NEAR(l.left(), 2 * s.left(), tolerance);
    EXPECT_NEAR(l.top(), 2 * s.top(), tolerance);
    // The small photo's last pixel column r becomes columns 2r and 2r + 1 at double size, so the
    // large right edge is 2r + 1; the bottom edge works the same way.
    EXPECT_NEAR(l.right(), 2 * s.right() + 1, tolerance);
    EXPECT_NEAR(l.bottom(), 2 * s.bottom() + 1, tolerance);

    // lpr-eval on the large photo, labelled with the plate's box in its own pixels; as a
    // phone hands it over too.
    QFile labels(dir.filePath(QStringLiteral("labels.tsv")));
    ASSERT_TRUE(labels.open(QIODevice::WriteOnly));
    // The box at double size is (1400, 1400), 360 x 114, and the label gives its centre, (1579,
    // 1456), with QRect's rounding.
    const QRect box(plateRect.topLeft() * 2, plateRect.size() * 2);
    labels.write(QStringLiteral("file\tplate\tcolour\tx\ty\twidth\theight\trotation\n"
                                "large.jpg\t京A12345\t蓝牌\t%1\t%2\t%3\t%4\t0\n")
                     .arg(box.center().x())
                     .arg(box.center().y())
                     .arg(box.width())
                     .arg(box.height())
                     .toUtf8());
    labels.close();
    // Leaves large.jpg as the only photo in the folder beside the labels.
    QFile::remove(small);
    const Tool_Run eval = RunTool(QStringLiteral(KESTRUNE_LPR_EVAL), {dir.path()});
    ASSERT_EQ(eval.status, 0) << eval.err.toStdString();
    // lpr-eval reads the same large photo and shrinks it once too.
    EXPECT_EQ(eval.err.count(QStringLiteral("shrunk by 2")), 1) << eval.err.toStdString();
    EXPECT_TRUE(eval.out.contains("first plate exactly right: 100.0 % (1 of 1)"))
        << eval.out.data();
    EXPECT_TRUE(eval.out.contains("plates located (IoU >= 0.5): 100.0 % (1 of 1)"))
        << eval.out.data();
    const Tool_Run phone =
        RunTool(QStringLiteral(KESTRUNE_LPR_EVAL), {QStringLiteral("--as-phone"), dir.path()});
    ASSERT_EQ(phone.status, 0) << phone.err.toStdString();
    // In phone mode the photo is cut to a square and scaled down to at most 750 pixels before
    // reading, so no shrink is reported.
    EXPECT_TRUE(phone.err.isEmpty()) << "read whole, then cropped: " << phone.err.toStdString();
    EXPECT_TRUE(phone.out.contains("first plate exactly right: 100.0 % (1 of 1)"))
        << phone.out.data();
    EXPECT_TRUE(phone.out.contains("plates located (IoU >= 0.5): 100.0 % (1 of 1)"))
        << phone.out.data();
}

TEST(PhonePicture, SquareAroundTheFirstPlateScaledDownTo750) {
    const struct {
        const char *name;
        QSize photo;
        QRect plate;
        QRect square;
    } cases[] = {
        {"centred on the plate", {4000, 3000}, {1900, 1400, 200, 60}, {500, 0, 3000, 3000}},
        {"kept inside on the left", {4000, 3000}, {100, 1400, 200, 60}, {0, 0, 3000, 3000}},
        {"kept inside on the right", {4000, 3000}, {3700, 1400, 200, 60}, {1000, 0, 3000, 3000}},
        {"portrait photo", {1000, 2000}, {400, 1700, 200, 60}, {0, 1000, 1000, 1000}},
        {"no box: the photo's centre", {1600, 1200}, QRect(), {200, 0, 1200, 1200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval::PhoneCropSquare(c.photo, c.plate), c.square) << c.name;
    // The side is scaled down to 750 when larger and never enlarged.
    EXPECT_EQ(eval::PhonePictureSide(3000), 750);
    EXPECT_EQ(eval::PhonePictureSide(750), 750);
    EXPECT_EQ(eval::PhonePictureSide(480), 480) << "the picker never enlarges";
    // A 3000-pixel square shown at 750 is scaled by a quarter. (1900 - 500) / 4 = 350, 1400 / 4 =
    // 350, 200 / 4 = 50 and 60 / 4 = 15, while a null box stays null.
    EXPECT_EQ(eval::BoxInPhonePicture({1900, 1400, 200, 60}, {500, 0, 3000, 3000}, 750),
              QRect(350, 350, 50, 15));
    EXPECT_TRUE(eval::BoxInPhonePicture(QRect(), {0, 0, 100, 100}, 50).isNull());
}

} // namespace
} // namespace kestrune::test
