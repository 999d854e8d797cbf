/*
 * Tests OpenCart, the bridge between Qt images and the plate engine's create, recognise and free
 * calls. Most tests swap those three calls for fakes with setEngineCallsForTesting, to see the
 * configuration, packed pixels and handle the bridge passes and the order of completion and free.
 * The fixture clears the fakes after each test. Other tests check packRgbRows, the strict UTF-8
 * reading of a result's text, the engine's own result assembly behind a fake recognition, and the
 * real engine on oversized and real photos.
 */
#include "collection/open_cart.h"

#include <cstring>

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include "engine/result_assembly.h"
#include "platform/packed_rgb_image.h"
#include "tests/support/plate_text_table.h"
#include "tests/support/test_environment.h"

namespace kestrune::test {
namespace {

class OpenCartTest : public ::testing::Test {
protected:
    // An empty set of calls is installed after every test, so no fake reaches a later test that
    // expects the real engine.
    void TearDown() override { OpenCart::setEngineCallsForTesting({}); }
};

LPR_Result resultWithText(const QByteArray &bytes) {
    LPR_Result result;
    // Zeroing first means any text shorter than 20 bytes ends in NUL. At most 20 bytes are copied,
    // so a 20-byte input fills the copied range with no NUL of its own.
    std::memset(&result, 0, sizeof result);
    std::memcpy(result.text, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), 20)));
    return result;
}

TEST(PackedRgbImage, ThreeByTwoPacksToEighteenBytesInRowOrder) {
    QImage image(3, 2, QImage::Format_RGB32); // rows padded to 4-byte pixels in memory
    // The colours are chosen so packed byte i holds i + 1: red, green and blue for each pixel,
    // with rows back to back and no padding.
    const QRgb colours[2][3] = {{qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)},
                                {qRgb(10, 11, 12), qRgb(13, 14, 15), qRgb(16, 17, 18)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, colours[y][x]);
    const QByteArray packed = packRgbRows(image);
    ASSERT_EQ(packed.size(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(uchar(packed[i]), i + 1) << "byte " << i;

    // Other storage formats and a transparent pixel (premultiplied: black).
    QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
    // A fully transparent pixel must pack to three zero bytes, while the other five pixels match
    // the RGB32 packing.
    withAlpha.setPixel(2, 1, qRgba(200, 100, 50, 0));
    const QByteArray fromAlpha = packRgbRows(withAlpha);
    ASSERT_EQ(fromAlpha.size(), 18);
    EXPECT_EQ(fromAlpha.left(15), packed.left(15));
    EXPECT_EQ(fromAlpha.mid(15), QByteArray(3, '\0'));
    EXPECT_EQ(packRgbRows(image.convertToFormat(QImage::Format_Indexed8)), packed);
    EXPECT_TRUE(packRgbRows(QImage()).isEmpty());
}

TEST_F(OpenCartTest, EngineGetsThePhoneConfigurationAndThePixelSize) {
    LPR_Config seen{};
    int seenWidth = 0;
    int seenHeight = 0;
    QByteArray seenPixels;
    int frees = 0;
    // A made-up non-null handle; the fake recognise and free calls check that the bridge hands
    // back this same pointer.
    static LPR_Handle *const kHandle = reinterpret_cast<LPR_Handle *>(0x1234);
    OpenCart::setEngineCallsForTesting(
        {[&](const LPR_Config *config) {
             seen = *config;
             return kHandle;
         },
         [&](const unsigned char *pixels, int32_t w, int32_t h, LPR_Result *results,
             const int32_t *region, LPR_Handle *handle) -> int32_t {
             EXPECT_EQ(handle, kHandle);
             EXPECT_EQ(region, nullptr);
             seenWidth = w;
             seenHeight = h;
             seenPixels = QByteArray(reinterpret_cast<const char *>(pixels), w * h * 3);
             // Writes one result and reports a count of one, which the bridge turns into its
             // answer.
             std::memcpy(results[0].text, "粤B12345", sizeof("粤B12345"));
             return 1;
         },
         [&](LPR_Handle *handle) {
             EXPECT_EQ(handle, kHandle);
             ++frees;
         }});
    QImage photo(1000, 750, QImage::Format_RGB32);
    photo.fill(qRgb(10, 20, 30));
    // In points this image is about 333 × 250, yet the engine must still receive 1000 × 750.
    photo.setDevicePixelRatio(3); // the pixel size counts, not the size in points
    int calls = 0;
    QString answer;
    OpenCart::cartIndentifierImage(photo, [&](const QString &text) {
        ++calls;
        answer = text;
        EXPECT_EQ(frees, 0); // answered before the engine goes away
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, QStringLiteral("粤B12345"));
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(seenWidth, 1000);
    EXPECT_EQ(seenHeight, 750);
    // 1000 × 750 pixels at 3 bytes each gives 2,250,000 bytes. The first three bytes are the fill
    // colour's red, green and blue: 10, 20, 30.
    EXPECT_EQ(seenPixels.size(), 2250000);
    EXPECT_EQ(seenPixels.left(3), QByteArray("\x0a\x14\x1e"));
    EXPECT_EQ(seen.fieldMode, 0);
    EXPECT_EQ(seen.runMode, 0);
    EXPECT_EQ(seen.pixelFormat, 1);
    EXPECT_EQ(seen.maxPlates, 4);
    EXPECT_EQ(seen.minPlateWidth, 70);
    EXPECT_EQ(seen.maxPlateWidth, 400);
    EXPECT_EQ(seen.frameWidth, 2000);
    EXPECT_EQ(seen.frameHeight, 2000);
    EXPECT_EQ(QByteArray(seen.defaultProvince), QByteArray("\xbe\xa9"));
}

TEST_F(OpenCartTest, NoEngineGivesAnEmptyAnswerOnceAndFreesNothing) {
    int frees = 0;
    int recognitions = 0;
    OpenCart::setEngineCallsForTesting(
        {[](const LPR_Config *) -> LPR_Handle * { return nullptr; },
         [&](const unsigned char *, int32_t, int32_t, LPR_Result *, const int32_t *,
             LPR_Handle *) -> int32_t { return ++recognitions; },
         [&](LPR_Handle *) { ++frees; }});
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::white);
    int calls = 0;
    OpenCart::cartIndentifierImage(photo, [&](const QString &text) {
        ++calls;
        EXPECT_EQ(text, QStringLiteral(""));
        EXPECT_FALSE(text.isNull());
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(recognitions, 0);
    EXPECT_EQ(frees, 0);
    OpenCart::cartIndentifierImage(photo, nullptr); // no completion is fine
}

TEST_F(OpenCartTest, ResultTextsAreStrictUtf8WithinTheirTwentyBytes) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Bytes that are not complete, well-formed UTF-8 give empty text rather than a partial
    // reading. This covers an overlong NUL and a multi-byte character cut at the 20-byte limit.
    // Twenty plain bytes with no NUL are read in full, which shows the reading is bounded by those
    // 20 bytes.
    const QList<Case> cases = {
        {QByteArray("京A88731"), QStringLiteral("京A88731")},
        {QByteArray(), QStringLiteral("")},
        {QByteArray("\xbe\xa9\x41\x38\x38\x37\x33\x31"), QStringLiteral("")}, // GBK 京A88731
        {QByteArray("A\xc0\x80"), QStringLiteral("")},                        // overlong NUL
        {QByteArray("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")}, // no NUL
        {QByteArray("ABCDEFGHIJKLMNOPQR\xe4\xba"), QStringLiteral("")}, // cut character
    };
    for (const Case &c : cases) {
        const LPR_Result result = resultWithText(c.bytes);
        EXPECT_EQ(OpenCart::textOfResult(result), c.text) << c.bytes.toHex().toStdString();
    }
}

TEST_F(OpenCartTest, GbkFromTheEngineReachesTheCallerAsEmpty) {
    OpenCart::setEngineCallsForTesting(
        {[](const LPR_Config *) { return reinterpret_cast<LPR_Handle *>(0x1); },
         [](const unsigned char *, int32_t, int32_t, LPR_Result *results, const int32_t *,
            LPR_Handle *) -> int32_t {
             std::memcpy(results[0].text, "\xb8\xdb\x41\x31\x32\x33\x34\x35", 8); // GBK 港A12345
             return 1;
         },
         [](LPR_Handle *) {}});
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::white);
    // recognise returns the answer directly. The fake engine's non-UTF-8 bytes must reach it as
    // empty text, not as wrongly decoded characters.
    EXPECT_EQ(OpenCart::recognise(photo), QStringLiteral(""));
}

// The engine's result assembly behind the bridge, fed one reading: every Chinese class of
// the engine in every position a layout gives it reaches the capture screen as itself.
TEST_F(OpenCartTest, EveryChineseClassReachesTheCallerAsItself) {
    // Static, so the captureless recognition lambda can read the case currently being run.
    static const Plate_Text_Case *current = nullptr;
    OpenCart::setEngineCallsForTesting(
        {[](const LPR_Config *) { return reinterpret_cast<LPR_Handle *>(0x1); },
         [](const unsigned char *, int32_t width, int32_t height, LPR_Result *results,
            const int32_t *, LPR_Handle *) -> int32_t {
             // Builds one engine-side record from the case's text bytes and plate type, with a
             // fixed score and box. The engine's own assembly then writes the results and returns
             // their count, so the bridge receives assembled output rather than hand-written text.
             lpr::Plate_Record record{};
             std::memcpy(record.text, current->gbk.data(), current->gbk.size());
             record.plateType = current->plateType;
             record.score = 70;
             record.right = 30;
             record.bottom = 10;
             return lpr::AssembleResults(&record, 1, 4, 0, width, height, lpr::kPixelLayoutRGB,
                                         results);
         },
         [](LPR_Handle *) {}});
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::white);
    for (const Plate_Text_Case &c : EveryChineseClassInEveryPosition()) {
        current = &c;
        // The bridge's answer must equal the case's UTF-8 text, and c.name labels any failing
        // case.
        EXPECT_EQ(OpenCart::recognise(photo), QString::fromStdString(c.utf8)) << c.name;
    }
}

TEST_F(OpenCartTest, TheRealEngineRefusesPhotosOfThreeThousandPixels) {
    // No fake is installed, so these calls reach the real engine. A 3000-pixel side in either
    // orientation must give exactly one empty answer.
    for (const QSize size : {QSize(3000, 200), QSize(200, 3000)}) {
        QImage photo(size, QImage::Format_RGB32);
        photo.fill(Qt::gray);
        int calls = 0;
        OpenCart::cartIndentifierImage(photo, [&](const QString &text) {
            ++calls;
            EXPECT_EQ(text, QStringLiteral(""));
        });
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(OpenCartTest, AStreetPhotoGivesWhatTheEngineReads) {
    const QString file = sharedDataPath(QStringLiteral("scenes/general/000.jpg"));
    QImageReader reader(file);
    const QImage photo = reader.read();
    ASSERT_FALSE(photo.isNull()) << file.toStdString();
    // The engine's own reading of the same pixels.
    const LPR_Config config = OpenCart::engineConfig();
    LPR_Handle *engine = LPR_CreateEngine(&config);
    ASSERT_NE(engine, nullptr);
    const QByteArray packed = packRgbRows(photo);
    LPR_Result results[5];
    std::memset(results, 0, sizeof results);
    LPR_RecognizeImage(reinterpret_cast<const unsigned char *>(packed.constData()), photo.width(),
                       photo.height(), results, nullptr, engine);
    LPR_FreeEngine(engine);
    const QString direct = OpenCart::textOfResult(results[0]);

    const QString read = OpenCart::recognise(photo);
    EXPECT_EQ(read, direct);
    // The labelled plate, once the engine reads plates.
    if (!read.isEmpty()) {
        EXPECT_EQ(read, QStringLiteral("京A88731"));
    }
}

} // namespace
} // namespace kestrune::test
