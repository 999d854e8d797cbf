/*
 * Runs the plate engine once per photo. The anonymous wrappers send each engine call either to the
 * test seam or to the LPR library. cartIndentifierImage creates an engine, packs the image, reads
 * the text of the first result, logs it and calls the completion, and only then frees the engine.
 * recognise is the same call that returns the text instead of taking a callback.
 */
#include "collection/open_cart.h"

#include <cstring>

#include <QDebug>

#include "platform/packed_rgb_image.h"
#include "platform/plate_result_text.h"

namespace kestrune {

namespace {

// Room for five result records, one more than the configuration's maxPlates of 4.
constexpr int kResultRecords = 5;

OpenCart::EngineCalls &engineCalls() {
    // A single set shared by every call in the process. Each empty member falls back to the
    // library function on its own.
    static OpenCart::EngineCalls calls;
    return calls;
}

LPR_Handle *createEngine(const LPR_Config *config) {
    const auto &calls = engineCalls();
    return calls.create ? calls.create(config) : LPR_CreateEngine(config);
}

int32_t recognizeImage(const unsigned char *pixels, int32_t width, int32_t height,
                       LPR_Result *results, LPR_Handle *handle) {
    const auto &calls = engineCalls();
    return calls.recognize ? calls.recognize(pixels, width, height, results, nullptr, handle)
                           : LPR_RecognizeImage(pixels, width, height, results, nullptr, handle);
}

void freeEngine(LPR_Handle *handle) {
    const auto &calls = engineCalls();
    if (calls.free)
        calls.free(handle);
    else
        LPR_FreeEngine(handle);
}

} // namespace

LPR_Config OpenCart::engineConfig() {
    LPR_Config config{};
    config.fieldMode = 0;
    config.runMode = 0;
    config.pixelFormat = 1;
    config.maxPlates = 4;
    config.minPlateWidth = 70;
    config.maxPlateWidth = 400;
    config.frameWidth = 2000;
    config.frameHeight = 2000;
    // 京 in GBK, then NUL: the text rules favour it for a doubtful first character.
    config.defaultProvince[0] = char(0xBE);
    config.defaultProvince[1] = char(0xA9);
    config.defaultProvince[2] = 0;
    return config;
}

QString OpenCart::textOfResult(const LPR_Result &result) {
    return plateResultText(result.text, sizeof result.text);
}

QString OpenCart::recognise(const QImage &image) {
    QString text;
    cartIndentifierImage(image, [&text](const QString &answer) { text = answer; });
    return text;
}

void OpenCart::cartIndentifierImage(const QImage &image,
                                    const std::function<void(const QString &)> &completed) {
    QString text;
    const LPR_Config config = engineConfig();
    LPR_Handle *engine = createEngine(&config);
    // When the engine cannot be created or the image is null, no recognition happens and text
    // stays null.
    if (engine && !image.isNull()) {
        const QByteArray packed = packRgbRows(image);
        LPR_Result results[kResultRecords];
        // Zeroed so that a record the engine leaves unwritten decodes to empty text.
        std::memset(results, 0, sizeof results);
        // The engine's return value is not checked; the answer comes only from results[0].
        recognizeImage(reinterpret_cast<const unsigned char *>(packed.constData()), image.width(),
                       image.height(), results, engine);
        text = textOfResult(results[0]);
    }
    qInfo().noquote() << QStringLiteral("--nsMessage------>") + text;
    if (completed)
        completed(text.isNull() ? QStringLiteral("") : text);
    // Freed after the completion has returned, and only when creation succeeded.
    if (engine)
        freeEngine(engine);
}

void OpenCart::setEngineCallsForTesting(EngineCalls calls) {
    // The whole set is replaced, so members not given here go back to the library.
    engineCalls() = std::move(calls);
}

} // namespace kestrune
