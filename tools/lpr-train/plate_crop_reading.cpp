/*
 * Reads a whole image as one plate candidate through the engine's character stage, once per
 * binarisation attempt. readPlateCrop halves wide images, builds a grey image from red and green,
 * and picks a colour class with cropColourClass. It then attaches its own scratch buffers to the
 * pipeline of a CropReadingEngine. Each attempt starts again from the same grey crop, binarises
 * and reads it, and copies out the text, layout and scores, plus, when asked, each box's features
 * with the box scaled back to the input's pixels. The engine owns the context the pipeline lives
 * in and is released with it.
 */
#include "tools/lpr-train/plate_crop_reading.h"

#include "engine/binarize.h"
#include "engine/char_classes.h"
#include "engine/char_region.h"
#include "engine/char_segmentation.h"
#include "engine/plate_colour.h"

#include <cstring>

namespace kestrune::train {

namespace {

// Maps each of the first count codes to its class name, with "?" for a code that has no class, so
// a reading the rules refused still has text.
QString textOf(const lpr::Plate_Detail &detail, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        const int32_t c = lpr::CharClassOfCode(detail.codes[i].code);
        text += c >= 0 ? QString::fromUtf8(lpr::kCharClassNames[c]) : QStringLiteral("?");
    }
    return text;
}

// Blue and yellow plates told apart by chroma before the engine's prototypes judge: the
// washed-out crops of some sets sit nearer the white prototype, and a white class would
// invert their crops.
constexpr int kChromaMargin = 20;
// Widest plate the full-size search looks for.
constexpr int kFullSizeMaxPlateWidth = 200;

// Plate colour class from the mean colours of the darker and the brighter pixels.
int32_t cropColourClass(const QImage &rgb, const std::vector<uint8_t> &grey) {
    const int w = rgb.width();
    const int h = rgb.height();
    int32_t threshold = 0, low = 0, high = 0;
    // A zero low or high level leaves the colour undetermined before any mean is taken.
    lpr::IsodataThreshold(grey.data(), w, {0, 0, w, h}, &threshold, &low, &high);
    if (low == 0 || high == 0)
        return lpr::kPlateColourUndetermined;
    long sum[2][3] = {};
    long count[2] = {};
    for (int y = 0; y < h; ++y) {
        const uchar *line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Side 1 holds pixels above the threshold and side 0 the rest; the sums are per R, G,
            // B channel of the RGB888 line.
            const int side = grey[size_t(y) * w + x] > threshold ? 1 : 0;
            for (int k = 0; k < 3; ++k)
                sum[side][k] += line[3 * x + k];
            ++count[side];
        }
    }
    auto mean = [&](int side, int k) { return int32_t(sum[side][k] / count[side]); };
    // Blue when the darker side's blue beats its red by more than 20 and beats its green: darker
    // means (40, 60, 90) give 90 > 60 and 90 > 60.
    if (mean(0, 2) > mean(0, 0) + kChromaMargin && mean(0, 2) > mean(0, 1))
        return lpr::kPlateColourBlue; // white characters on a blue plate
    // Yellow when the brighter side's red and green each beat its blue by more than 20, as with
    // (200, 190, 120).
    if (mean(1, 0) > mean(1, 2) + kChromaMargin && mean(1, 1) > mean(1, 2) + kChromaMargin)
        return lpr::kPlateColourYellow; // dark characters on a yellow plate
    return lpr::ClassifyPlateColour(mean(0, 0), mean(0, 1), mean(0, 2), mean(1, 0), mean(1, 1),
                                    mean(1, 2));
}

} // namespace

CropReadingEngine::CropReadingEngine() {
    // Room for the largest crop the character stage reads, its buffers and the reader's.
    constexpr int32_t kArenaB = 16 * 1024 * 1024;
    // m_ok is true only when both the settings and the context succeed; the destructor releases
    // the context only then but frees the arenas either way.
    m_ok = lpr::SetUpEngineSettings(&m_settings, 70, 400, lpr::kPixelLayoutRGB, kArenaB) &&
           lpr::InitEngineContext(&m_settings) == 0;
}

CropReadingEngine::~CropReadingEngine() {
    if (m_ok)
        lpr::ReleaseEngineContext(&m_settings);
    lpr::FreeEngineArenas(&m_settings);
}

std::vector<AttemptReading> readPlateCrop(const QImage &image, CropReadingEngine &engine,
                                          bool withFeatures, bool twoRow) {
    if (!engine.ok() || image.isNull())
        return {};
    // Plates wider than the full-size search allows are found in the half-size image.
    const int scale = image.width() > kFullSizeMaxPlateWidth ? 2 : 1;
    const QImage source = image.convertToFormat(QImage::Format_RGB888);
    QImage rgb(source.width() / scale, source.height() / scale, QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            std::memcpy(rgb.scanLine(y) + 3 * x, source.constScanLine(scale * y) + 3 * scale * x,
                        3);
    const int w = rgb.width();
    const int h = rgb.height();
    std::vector<uint8_t> grey(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar *line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x)
            grey[size_t(y) * w + x] = uint8_t((line[3 * x] + line[3 * x + 1]) / 2);
    }
    lpr::Engine_Settings *settings = engine.settings();
    lpr::Pipeline_State &pipeline = *settings->pipeline;
    lpr::Plate_Area candidate{};
    candidate.right = w;
    candidate.bottom = h;
    candidate.colourClass = cropColourClass(rgb, grey);
    candidate.twoRow = twoRow ? 1 : 0;

    // These buffers are owned here and attached to the pipeline, so they must outlive the detach
    // at the end.
    std::vector<uint8_t> cropGrey(grey.size()), twoLevel(grey.size()), cleaned(grey.size()),
        work(grey.size());
    lpr::AttachCandidateCrop(&pipeline, &candidate,
                             {cropGrey.data(), twoLevel.data(), cleaned.data(), work.data()}, w, h);

    const int attempts = lpr::BinarizeAttempts(candidate.colourClass);
    std::vector<AttemptReading> out;
    for (int a = 0; a < attempts; ++a) {
        // Restoring the grey before each attempt makes every attempt start from the same crop.
        std::memcpy(cropGrey.data(), grey.data(), grey.size());
        lpr::BinarizePlate(a, settings);
        lpr::PlateRECT boxes[lpr::kMaxCharBoxes];
        // count goes in as the box capacity and comes back as the number of boxes found.
        int32_t count = lpr::kMaxCharBoxes;
        lpr::ExtractPlateChars(boxes, &count, 0, settings, candidate.twoRow, nullptr, 0);
        const lpr::Plate_Detail &detail = pipeline.attemptDetail;
        AttemptReading reading;
        reading.boxes = count;
        reading.accepted = pipeline.textAccepted && !pipeline.tooNarrow;
        reading.text = textOf(detail, count);
        // With no boxes the layout is -1, whatever the detail holds.
        reading.layout = count > 0 ? detail.layout : -1;
        reading.fitScore = detail.fitScore;
        reading.meanConfidence = detail.meanConfidence;
        if (withFeatures && count > 0) {
            int16_t cut[lpr::kMaxCharBoxes][4];
            for (int k = 0; k < count; ++k) {
                cut[k][0] = boxes[k].left;
                cut[k][1] = boxes[k].top;
                cut[k][2] = boxes[k].right;
                cut[k][3] = boxes[k].bottom;
            }
            std::vector<uint8_t> bytes(size_t(count) * lpr::kCharFeatureSize);
            if (lpr::PlateCharFeatures(cropGrey.data(), w, h, cut, count, bytes.data(),
                                       &settings->arena) == 0) {
                reading.features.resize(size_t(count));
                for (int k = 0; k < count; ++k) {
                    std::copy_n(bytes.begin() + ptrdiff_t(k) * lpr::kCharFeatureSize,
                                lpr::kCharFeatureSize, reading.features[size_t(k)].begin());
                    // Features come from the reduced crop, but the cuts are multiplied by scale to
                    // match the given image.
                    reading.cuts.push_back(QRect(QPoint(boxes[k].left, boxes[k].top) * scale,
                                                 QPoint(boxes[k].right, boxes[k].bottom) * scale));
                }
            }
            // The arena's exhausted flag is cleared after feature extraction, whether it succeeded
            // or not.
            settings->arena.exhausted = 0;
        }
        out.push_back(reading);
    }
    lpr::DetachCandidateCrop(&pipeline);
    return out;
}

} // namespace kestrune::train
