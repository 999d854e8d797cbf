/*
 * Reads photo files with the engine through its public interface and formats the results.
 * Plate_Reader creates one engine from PhoneConfig. readFile decodes a photo with ReadPhoto,
 * shrinking large ones, then calls readImage and scales the rectangles back to the photo's own
 * pixels. readImage times LPR_RecognizeImage and turns each result into a Read_Plate. ReadingJson,
 * ReadingText and ShrinkNote format the resulting Photo_Reading.
 */
#include "tools/lpr-read/plate_reading.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QTextStream>
#include <algorithm>
#include <sys/resource.h>

#include "engine/gbk_table.h"
#include "platform/packed_rgb_image.h"
#include "platform/plate_result_text.h"

namespace kestrune::read {

namespace {

// The results array in readImage holds this many entries, matching the plate count in PhoneConfig.
constexpr int32_t kPhoneMaxPlates = 4;
constexpr int32_t kMaxTextBytes = sizeof(LPR_Result::text);
// The engine refuses images this wide or tall; the tools shrink them below it.
constexpr int32_t kEngineMaxSide = 3000;

} // namespace

LPR_Config PhoneConfig() {
    LPR_Config config{0, 0, 1, kPhoneMaxPlates, 70, 400, 2000, 2000, {0, 0, 0, 0}};
    // The two GBK bytes of the first Chinese class become the default province.
    const lpr::Gbk_Char &beijing = lpr::kChineseClasses[0];
    config.defaultProvince[0] = static_cast<char>(beijing.gbk[0]);
    config.defaultProvince[1] = static_cast<char>(beijing.gbk[1]);
    return config;
}

QString DecodeResultText(const char *text, int32_t size) {
    return plateResultText(text, size);
}

QString PlateColourName(int32_t plateType) {
    switch (plateType) {
    case 1:
        return QStringLiteral("blue");
    case 2:
        return QStringLiteral("black");
    case 3:
    // Types 3 and 4 share yellow, and 5 and 6 share white; 7 and unlisted types are unknown.
    case 4:
        return QStringLiteral("yellow");
    case 5:
    case 6:
        return QStringLiteral("white");
    case 8:
        return QStringLiteral("green");
    default:
        return QStringLiteral("unknown");
    }
}

Plate_Reader::Plate_Reader() {
    const LPR_Config config = PhoneConfig();
    // LPR_CreateEngine may return null; isValid reports that, and readImage refuses to run without
    // an engine.
    m_engine = LPR_CreateEngine(&config);
}

Plate_Reader::~Plate_Reader() {
    LPR_FreeEngine(m_engine);
}

int ShrinkFactor(const QSize &size) {
    const int side = std::max(size.width(), size.height());
    // Below 3000 nothing shrinks. Otherwise the factor is side / 3000 + 1: 4000 gives 2 (2000),
    // 6000 gives 3 (2000) and exactly 3000 gives 2 (1500).
    return side < kEngineMaxSide ? 1 : side / kEngineMaxSide + 1;
}

QImage ReadPhoto(const QString &path, int *shrink, QString *error) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Without a shrink pointer, or when the size cannot be read beforehand, the photo is decoded
    // whole.
    const int factor = shrink != nullptr && size.isValid() ? ShrinkFactor(size) : 1;
    if (factor > 1) {
        // Decoded straight at the smaller size: a 12-megapixel photo never lies in memory
        // whole. The factor is the same along both sides, whatever the orientation.
        reader.setScaledSize(QSize(size.width() / factor, size.height() / factor));
    }
    // The factor is stored before decoding, so the caller has it even when the read fails.
    if (shrink != nullptr)
        *shrink = factor;
    QImage image = reader.read();
    // The error is set only for a null image; the caller tests the error, not the image.
    if (image.isNull())
        *error = QStringLiteral("cannot decode the image: %1").arg(reader.errorString());
    return image;
}

Photo_Reading Plate_Reader::readFile(const QString &path) {
    Photo_Reading reading;
    reading.file = path;
    int shrink = 1;
    const QImage image = ReadPhoto(path, &shrink, &reading.error);
    if (!reading.error.isEmpty())
        return reading;
    reading.shrink = shrink;
    readImage(image, &reading);
    // With shrink 2, a left edge of 10 and a right edge of 20 become 20 and 41.
    for (Read_Plate &plate : reading.plates) {
        // Inclusive edges: pixel x of the shrunk photo covers x·f .. x·f + f - 1.
        plate.rect = QRect(QPoint(plate.rect.left() * shrink, plate.rect.top() * shrink),
                           QPoint(plate.rect.right() * shrink + shrink - 1,
                                  plate.rect.bottom() * shrink + shrink - 1));
    }
    return reading;
}

void Plate_Reader::readImage(const QImage &image, Photo_Reading *reading) {
    if (m_engine == nullptr) {
        reading->error = QStringLiteral("the engine could not be created");
        return;
    }
    // The image is repacked into the engine's pixel layout, and pixels points into packed, which
    // stays alive for the call.
    const PackedRgbImage packed = packRgbImage(image);
    const uint8_t *pixels = packed.pixels();
    const int32_t width = packed.width;
    const int32_t height = packed.height;
    LPR_Result results[kPhoneMaxPlates] = {};
    QElapsedTimer timer;
    // Only the recognise call is timed, not decoding or packing.
    timer.start();
    const int32_t n = LPR_RecognizeImage(pixels, width, height, results, nullptr, m_engine);
    reading->ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (n < 0) {
        reading->error =
            QStringLiteral("the engine refused the image (%1 x %2)").arg(width).arg(height);
        return;
    }
    // The count is capped at the array size even if the engine reports more.
    for (int32_t i = 0; i < n && i < kPhoneMaxPlates; ++i) {
        const LPR_Result &r = results[i];
        Read_Plate plate;
        plate.text = DecodeResultText(r.text, kMaxTextBytes);
        plate.plateType = r.plateType;
        plate.confidence = r.confidence;
        plate.rect = QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
        plate.vehicleColour1 = r.vehicleColour1;
        plate.vehicleColour2 = r.vehicleColour2;
        reading->plates.push_back(plate);
    }
}

QString ShrinkNote(const Photo_Reading &reading) {
    // A photo read at its own size gets no note.
    if (reading.shrink <= 1)
        return QString();
    return QStringLiteral("%1: %2 pixels or more, read shrunk by %3 (rectangles are given in the "
                          "photo's own pixels)")
        .arg(reading.file)
        .arg(kEngineMaxSide)
        .arg(reading.shrink);
}

QJsonObject ReadingJson(const Photo_Reading &reading) {
    QJsonArray plates;
    for (const Read_Plate &p : reading.plates) {
        plates.append(QJsonObject{
            {QStringLiteral("text"), p.text},
            {QStringLiteral("type"), p.plateType},
            {QStringLiteral("confidence"), static_cast<double>(p.confidence)},
            {QStringLiteral("rect"),
             QJsonArray{p.rect.left(), p.rect.top(), p.rect.right(), p.rect.bottom()}},
        });
    }
    QJsonObject object{{QStringLiteral("file"), reading.file},
                       {QStringLiteral("plates"), plates},
                       {QStringLiteral("ms"), reading.ms}};
    // The "error" key appears only when reading failed.
    if (!reading.error.isEmpty())
        object.insert(QStringLiteral("error"), reading.error);
    return object;
}

QString ReadingText(const Photo_Reading &reading) {
    QString out;
    QTextStream s(&out);
    s << reading.file << ": " << reading.plates.size()
      << (reading.plates.size() == 1 ? " plate" : " plates") << ", "
      << QString::number(reading.ms, 'f', 1) << " ms\n";
    for (const Read_Plate &p : reading.plates) {
        s << "  " << p.text << "  type " << p.plateType << "  colour "
          << PlateColourName(p.plateType) << "  confidence "
          << QString::number(static_cast<double>(p.confidence), 'f', 2) << "  rect "
          << p.rect.left() << ',' << p.rect.top() << ',' << p.rect.right() << ',' << p.rect.bottom()
          << '\n';
    }
    return out;
}

int64_t PeakResidentKilobytes() {
    struct rusage usage {};
    // 0 when getrusage fails; otherwise ru_maxrss as the system reports it.
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return usage.ru_maxrss;
}

} // namespace kestrune::read
