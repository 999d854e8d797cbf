// The whole recognise call on the labelled street photos, as the engine bridge makes it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstring>
#include <vector>

#include "engine/engine_handle.h"
#include "engine/lpr.h"
#include "platform/packed_rgb_image.h"
#include "tests/support/test_environment.h"

namespace lpr {
namespace {

// Unpadded rows of R,G,B bytes, or B,G,R when swapped.
std::vector<uint8_t> PackedPixels(const QImage &image, bool bgr) {
    // The bytes are copied into a vector so the BGR variant can swap the first and third byte of
    // each 3-byte pixel in place; the i + 2 bound skips any trailing partial pixel.
    const QByteArray rows = kestrune::packRgbRows(image);
    std::vector<uint8_t> pixels(rows.begin(), rows.end());
    if (bgr) {
        for (size_t i = 0; i + 2 < pixels.size(); i += 3)
            std::swap(pixels[i], pixels[i + 2]);
    }
    return pixels;
}

TEST(PhotoRecognition, EveryPhotoRunsCleanlyInBothByteOrders) {
    const QDir folder(kestrune::test::sharedDataPath("scenes/general"));
    const QStringList files = folder.entryList({"*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << folder.path().toStdString();

    // The two engines get the same settings except pixelFormat. Each photo goes to one engine in
    // RGB order and to the other in BGR order, so the two outputs must match byte for byte.
    LPR_Config rgbConfig{0, 0, 1, 4, 70, 400, 2000, 2000, {'\xBE', '\xA9', 0, 0}};
    LPR_Config bgrConfig = rgbConfig;
    bgrConfig.pixelFormat = 0;
    LPR_Handle *rgbEngine = LPR_CreateEngine(&rgbConfig);
    LPR_Handle *bgrEngine = LPR_CreateEngine(&bgrConfig);
    ASSERT_NE(rgbEngine, nullptr);
    ASSERT_NE(bgrEngine, nullptr);
    // This is the second arena's free space before any call, the baseline every photo's call must
    // return to.
    const int32_t freeB = ArenaFreeB(&rgbEngine->settings->arena);

    for (const QString &file : files) {
        const QImage image(folder.filePath(file));
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        const int32_t width = image.width();
        const int32_t height = image.height();
        const std::vector<uint8_t> rgb = PackedPixels(image, false);
        const std::vector<uint8_t> bgr = PackedPixels(image, true);

        // Both arrays are zeroed, so the memcmp below also compares the slots a call leaves
        // unwritten.
        LPR_Result fromRgb[4]{};
        LPR_Result fromBgr[4]{};
        const int32_t n =
            LPR_RecognizeImage(rgb.data(), width, height, fromRgb, nullptr, rgbEngine);
        const int32_t m =
            LPR_RecognizeImage(bgr.data(), width, height, fromBgr, nullptr, bgrEngine);
        // A side of 3000 pixels or more must be refused with -1; a smaller photo yields 0 to 4
        // plates, four being the slots given.
        if (width >= 3000 || height >= 3000) {
            EXPECT_EQ(n, -1) << file.toStdString();
        } else {
            EXPECT_GE(n, 0) << file.toStdString();
            EXPECT_LE(n, 4) << file.toStdString();
        }
        EXPECT_EQ(n, m) << file.toStdString();
        EXPECT_EQ(std::memcmp(fromRgb, fromBgr, sizeof(fromRgb)), 0) << file.toStdString();
        // When n is -1 the loop does not run, so refused photos have no rectangles to check.
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_GE(fromRgb[i].left, 0);
            EXPECT_GE(fromRgb[i].top, 0);
            EXPECT_LT(fromRgb[i].right, width);
            EXPECT_LT(fromRgb[i].bottom, height);
        }
        // Every block a call takes is given back.
        EXPECT_EQ(ArenaFreeA(&rgbEngine->settings->arena), kArenaASize);
        // The arenas are checked after each photo, not only at the end, so a block left taken
        // shows up against the file that took it.
        EXPECT_EQ(ArenaFreeB(&rgbEngine->settings->arena), freeB);
        EXPECT_EQ(rgbEngine->settings->arena.exhausted, 0);
    }
    LPR_FreeEngine(rgbEngine);
    LPR_FreeEngine(bgrEngine);
}

} // namespace
} // namespace lpr
