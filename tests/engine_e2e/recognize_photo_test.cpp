#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/candidate_recognition.h"
#include "engine/engine_handle.h"
#include "engine/lpr.h"
#include "engine/result_assembly.h"
#include "platform/packed_rgb_image.h"
#include "tests/engine_e2e/drawn_plate.h"
#include "tests/support/engine_probe/front_end_probe.h"
#include "tests/support/test_environment.h"
#include "tools/lpr-read/plate_reading.h"
#include "tools/plate-labels/plate_labels.h"

namespace kestrune::test {
namespace {

constexpr int kPhonePlates = 4;

struct Engine {
    LPR_Handle *handle = nullptr;
    Engine() {
        const LPR_Config config = read::PhoneConfig();
        handle = LPR_CreateEngine(&config);
    }
    ~Engine() { LPR_FreeEngine(handle); }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;
};

struct Recognition {
    int32_t count = 0;
    LPR_Result results[kPhonePlates];
};

Recognition Recognize(const QImage &photo) {
    static Engine engine;
    Recognition r;
    std::memset(r.results, 0, sizeof(r.results));
    r.results[0].vehicleColour1 = -7; // must be written even when no plate is found
    r.results[0].vehicleColour2 = -7;
    const PackedRgbImage packed = packRgbImage(photo);
    r.count = LPR_RecognizeImage(packed.pixels(), packed.width, packed.height, r.results, nullptr,
                                 engine.handle);
    return r;
}

QString Text(const LPR_Result &result) {
    return read::DecodeResultText(result.text, sizeof(result.text));
}

// The rectangle the engine should report for a drawn one-row plate: its characters'
// union, widened as results are.
lpr::VX_RECT ExpectedOneRowRect(const QRect &plate, const QImage &photo) {
    const double mm = plate.width() / 440.0;
    lpr::VX_RECT rect{qRound(plate.left() + 15.5 * mm), qRound(plate.top() + 25 * mm),
                      qRound(plate.left() + (15.5 + 409) * mm) - 1,
                      qRound(plate.top() + 115 * mm) - 1};
    lpr::ExpandResultRect(photo.height(), photo.width(), &rect, 1);
    return rect;
}

void SaveArtifact(const QImage &photo, const QString &name) {
    photo.save(artifactPath(name + QStringLiteral(".png")));
}

const QColor kBlue(16, 56, 190);
const QColor kYellow(236, 186, 24);
const QColor kWhite(236, 236, 236);
const QColor kBlack(16, 16, 16);
const QColor kRed(200, 24, 32);

TEST(RecognizePhoto, BlueOneRowPlateIsReadExactly) {
    QImage photo = DrawScene(1000, 750);
    const QRect plate = OneRowPlateRect(430, 520, 140);
    DrawPlate(&photo, {QStringLiteral("京A12345"), kBlue, kWhite, QColor(), false, plate});
    SaveArtifact(photo, QStringLiteral("e2e_blue_plate"));
    const Recognition r = Recognize(photo);
    ASSERT_GE(r.count, 1);
    const LPR_Result &first = r.results[0];
    EXPECT_STREQ(first.text, "京A12345");
    EXPECT_EQ(first.plateType, 1);
    EXPECT_GE(first.confidence, 0.56f);
    const lpr::VX_RECT expected = ExpectedOneRowRect(plate, photo);
    constexpr int kTolerance = 5;
    EXPECT_NEAR(first.left, expected.left, kTolerance);
    EXPECT_NEAR(first.top, expected.top, kTolerance);
    EXPECT_NEAR(first.right, expected.right, kTolerance);
    EXPECT_NEAR(first.bottom, expected.bottom, kTolerance);
}

TEST(RecognizePhoto, PlateTypesOfDrawnPlates) {
    struct Case {
        const char *name;
        Plate_Drawing plate;
        int photoWidth;
        int photoHeight;
        int plateType;
        const char *text;
        size_t textBytes; // with the NUL
    };
    const Case cases[] = {
        {"yellow one-row",
         {QStringLiteral("冀B67890"), kYellow, kBlack, QColor(), false,
          OneRowPlateRect(400, 480, 150)},
         1000,
         750,
         3,
         "冀B67890",
         10},
        {"yellow two-row",
         {QStringLiteral("京A12345"), kYellow, kBlack, QColor(), true,
          TwoRowPlateRect(420, 440, 150)},
         1000,
         750,
         4,
         "京A12345",
         10},
        // A learner plate: its 学 reaches the caller as 学, not as GBK bytes that happen to
        // be another letter in UTF-8.
        {"yellow learner",
         {QStringLiteral("渝B3587学"), kYellow, kBlack, QColor(), false,
          OneRowPlateRect(400, 480, 150)},
         1000,
         750,
         3,
         "渝B3587学",
         12},
        // A police plate: the dot after the province, the last character 警 in red.
        {"white police",
         {QStringLiteral("京A1234警"), kWhite, kBlack, kRed, false, OneRowPlateRect(420, 480, 150),
          0},
         1000,
         750,
         5,
         "京A1234警",
         12},
        {"360-pixel plate read at half size",
         {QStringLiteral("京A12345"), kBlue, kWhite, QColor(), false,
          OneRowPlateRect(400, 500, 360)},
         1201,
         900,
         1,
         "京A12345",
         10},
    };
    for (const Case &c : cases) {
        QImage photo = DrawScene(c.photoWidth, c.photoHeight);
        DrawPlate(&photo, c.plate);
        SaveArtifact(photo, QStringLiteral("e2e_") + QString::fromUtf8(c.name).replace(' ', '_'));
        const Recognition r = Recognize(photo);
        ASSERT_GE(r.count, 1) << c.name;
        EXPECT_EQ(r.results[0].plateType, c.plateType) << c.name;
        EXPECT_STREQ(r.results[0].text, c.text) << c.name;
        EXPECT_EQ(std::strlen(r.results[0].text) + 1, c.textBytes) << c.name;
    }
}

QImage SixPlatesPhoto() {
    QImage photo = DrawScene(1400, 1000);
    const char *texts[] = {"京A12345", "京B23456", "京C34567", "京D45678", "京E56789", "京F67890"};
    for (int i = 0; i < 6; ++i) {
        DrawPlate(&photo, {QString::fromUtf8(texts[i]), kBlue, kWhite, QColor(), false,
                           OneRowPlateRect(150 + 400 * (i % 3), 250 + 450 * (i / 3), 140)});
    }
    return photo;
}

TEST(RecognizePhoto, SixPlatesGiveTheFourOfMaxPlates) {
    const QImage photo = SixPlatesPhoto();
    SaveArtifact(photo, QStringLiteral("e2e_six_plates"));
    const Recognition r = Recognize(photo);
    EXPECT_EQ(r.count, 4);
}

// One pass of candidate recognition over the six plates stops reading once its capacity
// is reached: the recognise call's capacity of 5 leaves the sixth plate unread, where room
// for six reads it too.
// One pass of candidate recognition over a photo at full size with the phone's plate
// widths: the records it fills (capacity on entry) and its slot details.
struct Candidate_Pass {
    lpr::probe::Front_End front{70, 400};
    lpr::Plate_Record records[lpr::kMaxPlateRecords] = {};
    int32_t count = 0;

    Candidate_Pass(const PackedRgbImage &packed, uint8_t pass, int32_t capacity) : count(capacity) {
        if (!front.ok())
            return;
        front.MakeGrey(packed.pixels(), packed.width, packed.height, 1);
        lpr::VX_RECT region = lpr::probe::WholeImage(front.greyWidth(), front.greyHeight());
        front.BuildEdges(region);
        lpr::Pipeline_State &pipeline = front.pipeline();
        pipeline.records = records;
        pipeline.recordCount = &count;
        pipeline.pass = pass;
        lpr::RecognizeCandidates(70, 200, &region, 0, &front.settings());
    }
    const lpr::Plate_Detail &detail(int32_t i) { return front.pipeline().slotDetails[i]; }
};

// One pass of candidate recognition over the six plates stops reading once its capacity
// is reached: the recognise call's capacity of 5 leaves the sixth plate unread, where room
// for six reads it too.
TEST(RecognizeCandidates, CapacityStopsBeforeTheNextCandidate) {
    const PackedRgbImage packed = packRgbImage(SixPlatesPhoto());
    for (const int32_t capacity : {lpr::kRecognizeCapacity, 6}) {
        Candidate_Pass run(packed, 0, capacity);
        ASSERT_TRUE(run.front.ok());
        EXPECT_EQ(run.count, capacity);
        std::set<std::string> texts;
        for (int32_t i = 0; i < run.count; ++i)
            texts.insert(run.records[i].text);
        EXPECT_EQ(texts.size(), size_t(capacity)) << "each result is another plate";
    }
}

// A plate record's score is the mean of its best reading's layout fit and the mean of its
// three lowest character confidences, truncated; the caller's confidence is the score of
// the plate the two passes keep, over 100.
TEST(RecognizePhoto, ScoreAndConfidenceFromTheBestReading) {
    QImage photo = DrawScene(1000, 750);
    DrawPlate(&photo, {QStringLiteral("京A12345"), kBlue, kWhite, QColor(), false,
                       OneRowPlateRect(430, 520, 140)});
    const PackedRgbImage packed = packRgbImage(photo);
    int32_t best = -1;
    for (const uint8_t pass : {0, 1}) {
        Candidate_Pass run(packed, pass, lpr::kRecognizeCapacity);
        ASSERT_TRUE(run.front.ok());
        for (int32_t i = 0; i < run.count; ++i) {
            const lpr::Plate_Detail &d = run.detail(i);
            // Halving is exact in single precision, so this is the engine's double-precision
            // mean truncated (fit 93.4 and low mean 80.0 would give 86).
            const auto expected = static_cast<int32_t>((d.fitScore + d.lowConfidenceMean) / 2);
            EXPECT_EQ(run.records[i].score, expected)
                << "pass " << int(pass) << ": fit " << d.fitScore << ", low mean "
                << d.lowConfidenceMean;
            if (std::string(run.records[i].text) == "\xBE\xA9"
                                                    "A12345")
                best = std::max(best, run.records[i].score);
        }
    }
    ASSERT_GE(best, 0) << "the plate is read by a pass";
    const Recognition r = Recognize(photo);
    ASSERT_GE(r.count, 1);
    EXPECT_FLOAT_EQ(r.results[0].confidence, static_cast<float>(best / 100.0));
}

// With no plate, the vehicle colours are measured above a plate-sized box placed in the
// lower middle of the photo: the body's colour first, then the next most common one (black
// when the body is all one colour: an empty class scan ends on black).
TEST(RecognizePhoto, EmptySceneGivesNoPlateButVehicleColours) {
    struct Case {
        const char *what;
        QColor body;
        QColor band; // a band over the upper part of the area above the box
        int32_t colour1;
        int32_t colour2;
    };
    const Case cases[] = {
        {"red body", QColor(200, 30, 30), QColor(), 4, 7},
        {"blue body", QColor(30, 60, 200), QColor(), 6, 7},
        {"green body", QColor(30, 180, 60), QColor(), 5, 7},
        {"yellow body", QColor(220, 190, 30), QColor(), 3, 7},
        {"red body under a smaller blue band", QColor(200, 30, 30), QColor(30, 60, 200), 4, 6},
    };
    for (const Case &c : cases) {
        QImage photo(1000, 750, QImage::Format_RGB32);
        photo.fill(c.body);
        if (c.band.isValid()) {
            QPainter painter(&photo);
            painter.fillRect(QRect(0, 0, 1000, 350), c.band);
        }
        const Recognition r = Recognize(photo);
        EXPECT_EQ(r.count, 0) << c.what;
        EXPECT_EQ(r.results[0].vehicleColour1, c.colour1) << c.what;
        EXPECT_EQ(r.results[0].vehicleColour2, c.colour2) << c.what;
    }
    const Recognition grey = Recognize(DrawScene(1000, 750));
    EXPECT_EQ(grey.count, 0);
    EXPECT_EQ(grey.results[0].vehicleColour1, 2) << "the drawn scene's car-body grey";
}

TEST(RecognizePhoto, SamePhotoTwiceGivesIdenticalResults) {
    QImage photo = DrawScene(1000, 750);
    DrawPlate(&photo, {QStringLiteral("京A12345"), kBlue, kWhite, QColor(), false,
                       OneRowPlateRect(430, 520, 140)});
    const Recognition a = Recognize(photo);
    const Recognition b = Recognize(photo);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(std::memcmp(a.results, b.results, sizeof(a.results)), 0);
}

// A smoke test on real photos: a few of the labelled street photos read to their labels.
TEST(RecognizePhoto, RealPhotosReadToTheirLabels) {
    const QDir folder(sharedDataPath(QStringLiteral("scenes/general")));
    const auto labels = labels::ReadLabels(folder.filePath(QStringLiteral("labels.tsv")));
    ASSERT_FALSE(labels.empty());
    const char *photos[] = {"000.jpg", "001.jpg", "002.jpg", "003.jpg", "006.jpg"};
    for (const char *file : photos) {
        const QImage photo(folder.filePath(QString::fromUtf8(file)));
        ASSERT_FALSE(photo.isNull()) << file;
        const Recognition r = Recognize(photo);
        ASSERT_GE(r.count, 1) << file;
        bool labelled = false;
        for (const auto &label : labels)
            labelled = labelled ||
                       (label.file == QString::fromUtf8(file) && label.plate == Text(r.results[0]));
        EXPECT_TRUE(labelled) << file << " read as " << Text(r.results[0]).toStdString();
    }
}

} // namespace
} // namespace kestrune::test
