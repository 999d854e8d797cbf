/*
 * Tests the helpers of the lpr-see tool. ReadLabels parses a tab-separated label file, and
 * IntersectionOverUnion with MatchPlate finds a labelled box among candidates captured at several
 * scales and passes. CaptureFrontEnd and WriteFrontEndPictures run on a painted photo, and two of
 * the written pictures are saved as test artifacts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include "platform/packed_rgb_image.h"
#include "tests/support/test_environment.h"
#include "tools/lpr-see/front_end_pictures.h"
#include "tools/lpr-see/recall_table.h"

namespace kestrune::see {
namespace {

TEST(RecallLabels, CentredBoxesTurnedBoxesExchangeTheirSides) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("labels.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    // The header row is skipped and "short line" has too few fields to give a label, which leaves
    // two labels. Boxes are given by their centre, so 000.jpg gives left 170 - 96/2 = 122 and top
    // 184 - 27/2 = 171. A rotation of -82 exchanges width and height, so 011.jpg becomes 147 × 54
    // with left 724 - 73 = 651 and top 559 - 27 = 532; -1 keeps the sides.
    file.write("file\tplate\tcolour\tx\ty\twidth\theight\trotation\n"
               "000.jpg\t\xe4\xba\xac"
               "A88731\t\xe8\x93\x9d\xe7\x89\x8c\t170\t184\t96\t27\t-1\n"
               "011.jpg\tX\tY\t724\t559\t54\t147\t-82\n"
               "short line\n");
    file.close();
    const auto labels = ReadLabels(file.fileName());
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].plate, QStringLiteral("京A88731"));
    EXPECT_EQ(labels[0].box, QRect(122, 171, 96, 27));
    EXPECT_EQ(labels[1].box, QRect(651, 532, 147, 54));
}

TEST(RecallLabels, OverlapAndRanks) {
    EXPECT_DOUBLE_EQ(IntersectionOverUnion(QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)), 1.0);
    // Half overlap: the intersection is 5 × 10 = 50 and the union is 100 + 100 - 50 = 150.
    EXPECT_DOUBLE_EQ(IntersectionOverUnion(QRect(0, 0, 10, 10), QRect(5, 0, 10, 10)), 50.0 / 150);
    EXPECT_DOUBLE_EQ(IntersectionOverUnion(QRect(0, 0, 10, 10), QRect(20, 0, 10, 10)), 0.0);

    // Half size: candidate (50, 20, 100, 35) covers photo pixels (100, 40) .. (199, 69).
    lpr::probe::Size_Capture half;
    // Candidates at scale 2 are given in half-size coordinates and are doubled to reach photo
    // pixels.
    half.scale = 2;
    lpr::probe::Pass_Capture pass;
    pass.pass = 1;
    // The far candidate overlaps nothing and is listed first, so the matching near candidate has
    // rank 2.
    lpr::Plate_Area far{};
    far.left = 300;
    far.right = 340;
    far.bottom = 10;
    lpr::Plate_Area near{};
    near.left = 50;
    near.top = 20;
    near.right = 100;
    near.bottom = 35;
    near.colourClass = lpr::kPlateColourBlue;
    pass.candidates = {far, near};
    half.passes.push_back(pass);
    // The near candidate doubled is exactly (100, 40, 100, 30), so the IoU is 1.
    const Plate_Match m = MatchPlate(QRect(100, 40, 100, 30), {half});
    EXPECT_TRUE(m.found);
    EXPECT_DOUBLE_EQ(m.iou, 1.0);
    EXPECT_EQ(m.rank, 2);
    EXPECT_EQ(m.scale, 2);
    EXPECT_EQ(m.pass, 1);
    EXPECT_EQ(m.colourClass, lpr::kPlateColourBlue);
    // A box 300 wide overlaps by 3000 out of a union of 9000, an IoU of 1/3, which does not count
    // as found.
    EXPECT_FALSE(MatchPlate(QRect(100, 40, 300, 30), {half}).found);
}

TEST(FrontEndPictures, EveryStageOfADrawnPhoto) {
    // A grey street with a blue plate of seven white characters.
    QImage photo(480, 320, QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    QPainter painter(&photo);
    painter.fillRect(QRect(150, 200, 140, 44), QColor(20, 60, 200));
    for (int k = 0; k < 7; ++k)
        painter.fillRect(QRect(161 + 18 * k, 208, 10, 28), QColor(240, 240, 240));
    painter.end();

    const PackedRgbImage packed = packRgbImage(photo);
    // Three bytes per pixel with no row padding: 480 × 320 × 3 = 460800.
    ASSERT_EQ(packed.rows.size(), 480 * 320 * 3);
    const auto capture = lpr::probe::CaptureFrontEnd(packed.pixels(), 480, 320);
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(capture[0].scale, 1);
    ASSERT_EQ(capture[0].passes.size(), 2u);
    bool plate = false;
    for (const auto &pass : capture[0].passes)
        for (const lpr::Plate_Area &c : pass.candidates)
            plate = plate ||
                    IntersectionOverUnion(CandidateRect(c, 1), QRect(150, 200, 140, 44)) >= 0.5;
    EXPECT_TRUE(plate);

    QTemporaryDir dir;
    const QStringList written =
        WriteFrontEndPictures(photo, capture, dir.path(), QStringLiteral("drawn"));
    // Four pictures are written for each captured scale, plus one more for the whole photo.
    EXPECT_EQ(written.size(), 4 * static_cast<int>(capture.size()) + 1);
    for (const QString &path : written)
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    const QImage candidates(dir.filePath(QStringLiteral("drawn_candidates.png")));
    EXPECT_EQ(candidates.size(), photo.size());
    // Copies are saved as artifacts so the candidates and components can be looked at after the
    // run.
    candidates.save(kestrune::test::artifactPath(QStringLiteral("lpr_see_candidates.png")));
    QImage(dir.filePath(QStringLiteral("drawn_components_1.png")))
        .save(kestrune::test::artifactPath(QStringLiteral("lpr_see_components.png")));
}

} // namespace
} // namespace kestrune::see
