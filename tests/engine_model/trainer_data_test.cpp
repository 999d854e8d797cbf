// What the trainer reads and draws: plate crop labels through their corrections, and
// plates drawn from the plate font at the standard's geometry.
#include "tests/support/test_environment.h"
#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/font_plates.h"
#include "tools/lpr-train/plate_crop_reading.h"
#include "tools/lpr-train/plate_pictures.h"
#include "tools/lpr-train/real_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

using namespace kestrune::train;

void writeText(const QString &path, const QString &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

TEST(CropLabels, CorrectionsReplaceTheLabelsTheyName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeText(dir.filePath(QStringLiteral("labels.tsv")),
              QStringLiteral("file\tplate\n0001.jpg\t苏A12345\n0002.jpg\t沪K11882\n"
                             "0003.jpg\t浙B6EL86\n"));
    // Columns: file, the label as labels.tsv gives it, the true plate, colour.
    writeText(dir.filePath(QStringLiteral("label-corrections.tsv")),
              QStringLiteral("file\tlabel_in_labels_tsv\ttrue_plate\tcolour\n"
                             "0002.jpg\t沪K11882\t苏ER505G\tblue\n"
                             "0003.jpg\t浙B6EL86\t皖NER868\tblue\n"));
    const std::vector<CropLabel> labels = readCropLabels(dir.path());
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].file, QStringLiteral("0001.jpg"));
    EXPECT_EQ(labels[0].plate, QStringLiteral("苏A12345"));
    EXPECT_EQ(labels[1].plate, QStringLiteral("苏ER505G"));
    EXPECT_EQ(labels[2].plate, QStringLiteral("皖NER868"));
}

TEST(CropLabels, AFolderWithoutCorrectionsKeepsItsLabels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeText(dir.filePath(QStringLiteral("labels.tsv")),
              QStringLiteral("file\tplate\n0001.jpg\t苏A12345\nbroken line\n"));
    const std::vector<CropLabel> labels = readCropLabels(dir.path());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].plate, QStringLiteral("苏A12345"));
    EXPECT_TRUE(readCropLabels(dir.filePath(QStringLiteral("missing"))).empty());
}

TEST(CropLabels, TheSharedCorrectionsReachTheTrainer) {
    const QString folder = sharedDataPath(QStringLiteral("plates/easypr-crops"));
    if (!QFileInfo::exists(folder + QStringLiteral("/label-corrections.tsv")))
        GTEST_SKIP() << "no corrections under " << folder.toStdString();
    int seen = 0;
    for (const CropLabel &label : readCropLabels(folder)) {
        if (label.file == QLatin1String("0405.jpg")) {
            EXPECT_EQ(label.plate, QStringLiteral("贵CGF979")); // 苏CGF979 in labels.tsv
            ++seen;
        }
    }
    EXPECT_EQ(seen, 1);
}

// Share of a cell's outermost pixels that have the board's colour (taken just left of the
// cell): a glyph drawn the right way round leaves most of its cell's edge to the board, one
// drawn inverted covers it with ink.
double boardShareOfCellEdge(const QImage &image, const QRectF &cell) {
    const QRect r = cell.toAlignedRect().adjusted(1, 1, -1, -1);
    const QRgb board = image.pixel(std::max(0, r.left() - 4), r.center().y());
    int same = 0, all = 0;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (x != r.left() && x != r.right() && y != r.top() && y != r.bottom())
                continue;
            const QRgb p = image.pixel(x, y);
            same += std::abs(qRed(p) - qRed(board)) + std::abs(qGreen(p) - qGreen(board)) +
                        std::abs(qBlue(p) - qBlue(board)) <
                    90;
            ++all;
        }
    return all > 0 ? double(same) / all : 0;
}

// The drawn plates: the characters the board carries, each cell inside the board, inked
// the right way round and standing where the standard puts it.
TEST(PlateFont, DrawsPlatesAtTheStandardsGeometry) {
    const PlateFont font(sharedDataPath());
    if (!QFileInfo::exists(sharedDataPath(QStringLiteral("plate-font/glyphs"))))
        GTEST_SKIP() << "no plate font under " << sharedDataPath().toStdString();
    ASSERT_TRUE(font.ok()) << font.problem().toStdString();
    std::mt19937 rng(7);
    int oneRow = 0, twoRow = 0, green = 0;
    double edgeShare = 0;
    int cells = 0;
    for (int i = 0; i < 60; ++i) {
        const FontPlate plate = font.draw(rng);
        ASSERT_EQ(plate.cells.size(), plate.classes.size());
        ASSERT_FALSE(plate.image.isNull());
        const QRectF board(plate.image.rect());
        EXPECT_LE(plate.classes[0], 30) << "a province first";
        for (size_t k = 0; k < plate.cells.size(); ++k) {
            const QRectF &cell = plate.cells[k];
            ASSERT_TRUE(board.contains(cell)) << i << " " << k;
            ASSERT_GE(plate.classes[k], 0);
            ASSERT_LT(plate.classes[k], kClassCount);
            // Each cell holds the glyph's strokes: its pixels are not all alike.
            const QImage inside = plate.image.copy(cell.toAlignedRect());
            int lo = 255, hi = 0;
            for (int y = 0; y < inside.height(); ++y)
                for (int x = 0; x < inside.width(); ++x) {
                    const int v = qGray(inside.pixel(x, y));
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            EXPECT_GT(hi - lo, 80)
                << i << " " << k << " " << classText(plate.classes[k]).toStdString();
            // Provinces are the glyphs with the most ink, the ones that show a wrong way round.
            if (plate.classes[k] <= 30) {
                edgeShare += boardShareOfCellEdge(plate.image, cell);
                ++cells;
            }
        }
        // Millimetres across and down (a board picture may be scaled differently in each).
        const double mm = board.width() / (plate.classes.size() == 8 ? 480.0 : 440.0);
        const bool two =
            plate.classes.size() == 7 && plate.cells[0].height() < plate.cells[2].height();
        const double mmY = board.height() / (two ? 220.0 : 140.0);
        if (plate.classes.size() == 8) {
            ++green;
            EXPECT_NEAR(plate.cells[0].width() / mm, 43, 0.5);
        } else if (two) {
            ++twoRow; // 80 x 60 mm over 65 x 110 mm, the upper row above the lower one
            EXPECT_NEAR(plate.cells[0].width() / mm, 80, 0.5);
            EXPECT_NEAR(plate.cells[2].height() / mmY, 110, 0.5);
            EXPECT_LT(plate.cells[0].bottom(), plate.cells[2].top());
        } else {
            ++oneRow; // 45 x 90 mm, 12 mm apart, 34 mm round the separator
            EXPECT_NEAR(plate.cells[0].width() / mm, 45, 0.5);
            EXPECT_NEAR(plate.cells[0].height() / mmY, 90, 0.5);
            EXPECT_NEAR((plate.cells[2].left() - plate.cells[1].right()) / mm, 34, 0.5);
            EXPECT_NEAR((plate.cells[3].left() - plate.cells[2].right()) / mm, 12, 0.5);
        }
    }
    // Strokes run along some cells' edges (黑 闽), but most of the edges are board (0.70 with
    // every glyph the right way round, 0.41 with the heavy ones inverted).
    EXPECT_GT(edgeShare / cells, 0.6);
    EXPECT_GT(oneRow, 0);
    EXPECT_GT(twoRow, 0);
    EXPECT_GT(green, 0);
}

// A drawn two-row plate reaches the character stage as the locator hands over a two-row
// plate, so its characters are cut by a two-row layout (two small ones over five large);
// handed over as a one-row plate it never is.
TEST(PlateFont, TwoRowPlatesAreCutByTheTwoRowLayouts) {
    const PlateFont font(sharedDataPath());
    if (!QFileInfo::exists(sharedDataPath(QStringLiteral("plate-font/glyphs"))))
        GTEST_SKIP() << "no plate font under " << sharedDataPath().toStdString();
    ASSERT_TRUE(font.ok()) << font.problem().toStdString();
    std::mt19937 rng(7);
    CropReadingEngine reader;
    ASSERT_TRUE(reader.ok());
    const auto cutInTwoRows = [&](const QImage &candidate, bool twoRow) {
        for (const AttemptReading &attempt : readPlateCrop(candidate, reader, true, twoRow))
            if (attempt.layout == 5 && attempt.cuts.size() == 7 &&
                attempt.cuts[0].bottom() < attempt.cuts[2].top() + 2)
                return true;
        return false;
    };
    int twoRowPlates = 0, asTwoRow = 0, asOneRow = 0;
    for (int i = 0; i < 120 && twoRowPlates < 12; ++i) {
        const FontPlate drawn = font.draw(rng);
        const bool two =
            drawn.classes.size() == 7 && drawn.cells[0].height() < drawn.cells[2].height();
        EXPECT_EQ(drawn.twoRow, two) << i;
        if (!two)
            continue;
        ++twoRowPlates;
        PlatePicture picture;
        picture.origin = Origin::PlateFontCut;
        picture.image = drawn.image;
        picture.plate = QRectF(drawn.image.rect());
        const QImage candidate = plateCandidate(picture, &rng);
        asTwoRow += cutInTwoRows(candidate, true);
        asOneRow += cutInTwoRows(candidate, false);
    }
    ASSERT_GT(twoRowPlates, 0);
    EXPECT_GT(asTwoRow, 0) << "of " << twoRowPlates;
    EXPECT_EQ(asOneRow, 0);
}

TEST(PlateFont, ATreeWithoutThePlateFontDrawsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PlateFont font(dir.path());
    EXPECT_FALSE(font.ok());
    EXPECT_FALSE(font.problem().isEmpty());
}

} // namespace
} // namespace kestrune::test
