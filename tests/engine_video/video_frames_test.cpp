/*
 * Drives the video run modes end to end through the public engine API and the lpr-read tool.
 * Frames are drawn with Qt: a fixed street scene and, when vehicleTop is not negative, one
 * textured vehicle with a drawn plate, placed 16 rows higher in each frame so it moves up the
 * image. Video_Engine owns one engine for a run mode and pixel format, and its read() packs a
 * QImage and hands the engine a buffer for the reported frame. The tests check on which frame the
 * single report comes in run modes 1 and 2, that planar input copies no more than its own size,
 * how other frame sizes are answered, and that the tool reads numbered images and an MJPEG AVI in
 * frame order.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/lpr.h"
#include "platform/packed_rgb_image.h"
#include "tests/engine_e2e/drawn_plate.h"
#include "tests/engine_video/mjpeg_avi.h"
#include "tests/support/test_environment.h"
#include "tools/lpr-read/plate_reading.h"
#include "tools/lpr-read/video_reading.h"

namespace kestrune::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const QString kPlateText = QStringLiteral("京A12345");

// A vehicle's back: a blocky texture (so that its move changes the block means) with a
// plain panel holding a blue plate.
QImage DrawVehicle() {
    QImage vehicle(320, 200, QImage::Format_RGB888);
    // Seed 19 draws the same texture on every run; each 10 x 10 square gets a grey level v from 70
    // to 179, with blue at v + 6.
    QRandomGenerator random(19);
    QPainter painter(&vehicle);
    for (int y = 0; y < vehicle.height(); y += 10) {
        for (int x = 0; x < vehicle.width(); x += 10) {
            const int v = 70 + static_cast<int>(random.bounded(110));
            painter.fillRect(QRect(x, y, 10, 10), QColor(v, v, v + 6));
        }
    }
    // The plain panel covers x 60..259, y 50..159 of the vehicle, under the plate.
    painter.fillRect(QRect(60, 50, 200, 110), QColor(92, 96, 102));
    painter.end();
    DrawPlate(&vehicle, {kPlateText, QColor(16, 56, 190), QColor(236, 236, 236), QColor(), false,
                         OneRowPlateRect(80, 80, 160)});
    return vehicle;
}

// The still street with the vehicle at (160, top), or without it.
QImage DrawFrame(int vehicleTop) {
    QImage frame = DrawScene(kWidth, kHeight);
    if (vehicleTop >= 0) {
        // Drawn once and shared by every later frame, so the vehicle is identical in each.
        static const QImage vehicle = DrawVehicle();
        QPainter painter(&frame);
        painter.drawImage(160, vehicleTop, vehicle);
    }
    return frame;
}

// The frame in the planar luma-chroma layout: a luma plane, then U and V planes of half
// width (each sample of a pixel pair's mean colour), in the studio range.
std::vector<uint8_t> PackPlanar(const QImage &frame) {
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    // Luma takes w x h bytes and each chroma plane w / 2 x h, so 640 x 480 needs 614400 bytes, two
    // per pixel.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(w / 2) * h);
    uint8_t *u = out.data() + static_cast<size_t>(w) * h;
    uint8_t *v = u + static_cast<size_t>(w / 2) * h;
    for (int y = 0; y < h; ++y) {
        const uchar *row = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int r = row[3 * x];
            const int g = row[3 * x + 1];
            const int b = row[3 * x + 2];
            // Studio-range luma with the BT.601 integer weights: white gives (220 x 255 + 128) >>
            // 8 = 219, plus 16 is 235, and black gives 16.
            out[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            // Chroma is written at each odd x from the mean of pixels x - 1 and x, into column x /
            // 2 of its plane.
            if (x % 2 == 1 && x / 2 < w / 2) {
                const int rm = (r + row[3 * x - 3]) / 2;
                const int gm = (g + row[3 * x - 2]) / 2;
                const int bm = (b + row[3 * x - 1]) / 2;
                const size_t at = static_cast<size_t>(y) * (w / 2) + x / 2;
                // A grey mean gives 128 in both U and V, since the weights of each sum to zero.
                u[at] = static_cast<uint8_t>(((-38 * rm - 74 * gm + 112 * bm + 128) >> 8) + 128);
                v[at] = static_cast<uint8_t>(((112 * rm - 94 * gm - 18 * bm + 128) >> 8) + 128);
            }
        }
    }
    return out;
}

// Owns one engine and frees it on destruction; copying is deleted so the handle is never freed
// twice. The configured frame size is 640 x 480.
struct Video_Engine {
    LPR_Handle *handle = nullptr;
    explicit Video_Engine(int32_t runMode, int32_t pixelFormat = 1) {
        LPR_Config config = read::PhoneConfig();
        config.runMode = runMode;
        config.pixelFormat = pixelFormat;
        config.frameWidth = kWidth;
        config.frameHeight = kHeight;
        handle = LPR_CreateEngine(&config);
    }
    ~Video_Engine() { LPR_FreeEngine(handle); }
    Video_Engine(const Video_Engine &) = delete;
    Video_Engine &operator=(const Video_Engine &) = delete;

    // Reads one frame; the result's frame buffer receives the reported frame.
    int32_t read(const QImage &frame, LPR_Result *result, std::vector<uint8_t> *reportedFrame) {
        const PackedRgbImage packed = packRgbImage(frame);
        reportedFrame->assign(packed.rows.size(), 0);
        // Clears the four results the tests pass, then gives result 0 the buffer, sized like the
        // packed pixels, that receives the reported frame.
        std::memset(result, 0, sizeof(LPR_Result) * 4);
        result->frameBuffer = reportedFrame->data();
        return LPR_RecognizeImage(packed.pixels(), packed.width, packed.height, result, nullptr,
                                  handle);
    }
};

QString Text(const LPR_Result &result) {
    return read::DecodeResultText(result.text, sizeof(result.text));
}

TEST(TrackingMode, APlateSlidingUpIsReportedOnceOnTheSixthFrame) {
    Video_Engine engine(1);
    ASSERT_NE(engine.handle, nullptr);
    LPR_Result results[4];
    std::vector<uint8_t> reported;
    int reports = 0;
    for (int i = 0; i < 8; ++i) {
        // Vehicle tops 260, 244, ..., 148: 16 rows up per frame.
        const QImage frame = DrawFrame(260 - 16 * i);
        if (i == 0)
            frame.save(artifactPath(QStringLiteral("video_tracking_frame1.png")));
        const int32_t n = engine.read(frame, results, &reported);
        ASSERT_GE(n, 0);
        if (n == 0)
            continue;
        ++reports;
        EXPECT_EQ(i, 5) << "reported on frame " << i + 1;
        EXPECT_EQ(Text(results[0]), kPlateText);
        EXPECT_EQ(results[0].direction, 1) << "up the image";
        EXPECT_GE(results[0].year, 2000);
        // The frame of the kept reading: the vehicle in one of the frames so far.
        const int plateTop = results[0].top;
        // With the plate 80 rows below the vehicle top, frame 6 puts it at 180 + 80 = 260; the
        // bound of 240 leaves 20 rows of slack above that, and readings kept from earlier frames
        // lie lower still.
        EXPECT_GT(plateTop, 80 + 260 - 16 * 5 - 20);
        // Some byte of the buffer is non-zero, so the engine wrote a frame into it.
        EXPECT_NE(std::count(reported.begin(), reported.end(), 0), reported.size());
    }
    EXPECT_EQ(reports, 1);
}

// The vehicle in three frames, then the empty street: the number of the empty frame that
// gave the first report (0 when none of 20 did), with the report in results.
int EmptyFramesUntilReport(Video_Engine &engine, LPR_Result *results) {
    std::vector<uint8_t> reported;
    for (int i = 0; i < 3; ++i) {
        // Gives -1 when a report comes already during the three vehicle frames.
        if (engine.read(DrawFrame(260 - 16 * i), results, &reported) != 0)
            return -1;
    }
    const QImage street = DrawFrame(-1);
    for (int i = 1; i <= 20; ++i) {
        if (engine.read(street, results, &reported) != 0)
            return i;
    }
    return 0;
}

TEST(TrackingMode, PlanarFramesAreTrackedAndTheirFrameIsCopiedWhole) {
    // Pixel format 2 takes the planar bytes made by PackPlanar.
    Video_Engine engine(1, 2);
    ASSERT_NE(engine.handle, nullptr);
    std::vector<int> reportedOn;
    for (int i = 0; i < 8; ++i) {
        const std::vector<uint8_t> frame = PackPlanar(DrawFrame(260 - 16 * i));
        // One byte more than the frame: a copy of 3 x width x height bytes would overrun
        // the caller's frame, which the sanitizers see; the guard byte must stay.
        std::vector<uint8_t> reported(frame.size() + 1, 0x5A);
        LPR_Result results[4] = {};
        results[0].frameBuffer = reported.data();
        const int32_t n =
            LPR_RecognizeImage(frame.data(), kWidth, kHeight, results, nullptr, engine.handle);
        ASSERT_GE(n, 0);
        if (n == 0)
            continue;
        reportedOn.push_back(i + 1);
        EXPECT_EQ(Text(results[0]), kPlateText);
        EXPECT_EQ(results[0].direction, 1);
        EXPECT_EQ(reported.back(), 0x5A);
        // The first byte changed, so the frame was copied.
        EXPECT_NE(reported.front(), 0x5A);
    }
    EXPECT_EQ(reportedOn, std::vector<int>{6});
}

TEST(TrackingMode, APlateThatLeftIsReportedOnTheTenthFrameWithoutIt) {
    Video_Engine engine(1);
    ASSERT_NE(engine.handle, nullptr);
    LPR_Result results[4];
    // In run mode 1 the tenth empty frame reports the plate.
    ASSERT_EQ(EmptyFramesUntilReport(engine, results), 10);
    EXPECT_EQ(Text(results[0]), kPlateText);
    EXPECT_EQ(results[0].direction, 1);
}

TEST(VotingMode, TheReadingsOfAVehicleAreVotedIntoOneResult) {
    Video_Engine engine(2);
    ASSERT_NE(engine.handle, nullptr);
    LPR_Result results[4];
    ASSERT_EQ(EmptyFramesUntilReport(engine, results), 8) << "the slot closes on its 8th miss";
    // The voted text reaches the caller in UTF-8, as in the other modes.
    EXPECT_EQ(QByteArray(results[0].text), QByteArray("京A12345"));
    EXPECT_EQ(results[0].direction, 1);
    EXPECT_EQ(results[0].plateType, 1);
    EXPECT_GT(results[0].confidence, 0.5f);
}

TEST(VideoModes, FramesOfChangingSizeAreReadSafely) {
    for (int32_t runMode : {1, 2}) {
        Video_Engine engine(runMode);
        ASSERT_NE(engine.handle, nullptr);
        LPR_Result results[4];
        std::vector<uint8_t> reported;
        // Smaller sizes and sizes that are not multiples of 8 give 0; only the width 641, above
        // the configured 640, gives -1, and the same engine is reused across every size.
        const int sizes[][2] = {{640, 480}, {320, 240}, {632, 480}, {640, 472}, {641, 480}};
        for (const auto &size : sizes) {
            const QImage frame = DrawFrame(200).scaled(size[0], size[1]);
            const int32_t n = engine.read(frame, results, &reported);
            EXPECT_EQ(n, size[0] > kWidth ? -1 : 0) << runMode << ": " << size[0];
        }
    }
}

TEST(LprReadVideo, ReadsNumberedFramesInTheOrderOfTheirNumbers) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Numbered 1, 3, ..., 15 so that name order (frame11 before frame3) would be wrong.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(DrawFrame(260 - 16 * i)
                        .save(folder.filePath(QStringLiteral("frame%1.png").arg(2 * i + 1))));
    }
    // Sorted by the number in each name, so files[1] is frame3.png and files[7] is frame15.png.
    const QStringList files = read::NumberedFrameFiles(folder.path());
    ASSERT_EQ(files.size(), 8);
    EXPECT_TRUE(files[1].endsWith(QStringLiteral("frame3.png")));
    EXPECT_TRUE(files[7].endsWith(QStringLiteral("frame15.png")));

    std::vector<read::Video_Report> reports;
    // Run mode 1; each report is collected through the callback.
    const QString error =
        read::ReadVideoFrames(files, 1, [&](const read::Video_Report &r) { reports.push_back(r); });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(reports.size(), 1u);
    // Frames count positions in the list from 1, so 6 is frame11.png rather than a file number.
    EXPECT_EQ(reports[0].frame, 6);
    EXPECT_GE(reports[0].readingFrame, 1);
    EXPECT_LE(reports[0].readingFrame, 6);
    EXPECT_EQ(reports[0].text, kPlateText);
    EXPECT_EQ(reports[0].direction, 1);
    const QString line = read::VideoReportText(reports[0]);
    EXPECT_TRUE(line.startsWith(QStringLiteral("frame 6 (reading of frame ")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" up  京A12345"))) << line.toStdString();
}

TEST(LprReadVideo, ReadsTheFramesOfAVideoFileInOrder) {
    // The media back end that needs no system plug-ins; chosen before the first player.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<QImage> frames;
    for (int i = 0; i < 8; ++i)
        frames << DrawFrame(260 - 16 * i);
    const QString video = folder.filePath(QStringLiteral("street.avi"));
    // Eight frames at 25 frames a second, 40 ms apart.
    ASSERT_TRUE(WriteMjpegAvi(video, frames, 25));

    std::vector<read::Video_Report> reports;
    const QString error =
        read::ReadVideoFile(video, 1, [&](const read::Video_Report &r) { reports.push_back(r); });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].frame, 6);
    EXPECT_EQ(reports[0].text, kPlateText);
    EXPECT_EQ(reports[0].direction, 1);
    ASSERT_GE(reports[0].readingFrame, 1);
    EXPECT_EQ(reports[0].videoMs, (reports[0].readingFrame - 1) * 40) << "25 frames a second";

    // A missing file gives a non-empty error instead of reports.
    EXPECT_FALSE(read::ReadVideoFile(folder.filePath(QStringLiteral("missing.avi")), 1,
                                     [](const read::Video_Report &) {})
                     .isEmpty());
}

} // namespace
} // namespace kestrune::test
