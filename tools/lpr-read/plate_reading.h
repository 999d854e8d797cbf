// Reading the plates of photo files through the engine's public interface, configured as
// the phone configures it, for the command-line tools.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/lpr.h"

namespace kestrune::read {

// The phone's configuration: field mode 0, run mode 0, R,G,B, 4 plates, widths 70..400,
// frame 2000 x 2000, default province 京.
LPR_Config PhoneConfig();

struct Read_Plate {
    QString text; // the engine's UTF-8 text; empty when it is not UTF-8
    int32_t plateType = 0;
    float confidence = 0.0f;
    QRect rect; // inclusive edges as the engine reports them
    int32_t vehicleColour1 = 0;
    int32_t vehicleColour2 = 0;
};

struct Photo_Reading {
    QString file;
    QString error; // empty when the photo was read
    std::vector<Read_Plate> plates;
    double ms = 0.0; // the recognise call alone
    int shrink = 1;  // the photo was read at 1 / shrink of its size
};

// The smallest whole factor that brings both sides of a photo of this size under the
// engine's limit of 3000 pixels (1 when they already are).
int ShrinkFactor(const QSize &size);

// Decodes a photo file upright (its orientation applied); with shrink, shrunk by
// ShrinkFactor of its size, which shrink receives; without, whole. A null image and the
// error when it cannot be decoded.
QImage ReadPhoto(const QString &path, int *shrink, QString *error);

// The line to tell on stderr that a photo was read shrunk; empty when it was not.
QString ShrinkNote(const Photo_Reading &reading);

// The engine's result text (NUL-terminated within size bytes) as Unicode; empty when it is
// not valid UTF-8, so a text is shown right or not at all.
QString DecodeResultText(const char *text, int32_t size);

// Plate colour named by a result plate type.
QString PlateColourName(int32_t plateType);

// One engine, created with the phone's configuration, that reads photo files one by one.
class Plate_Reader {
public:
    Plate_Reader();
    ~Plate_Reader();
    Plate_Reader(const Plate_Reader &) = delete;
    Plate_Reader &operator=(const Plate_Reader &) = delete;

    bool isValid() const { return m_engine != nullptr; }
    // Reads a photo file, shrunk when it is 3000 pixels or more; the rectangles are in the
    // photo's own pixels.
    Photo_Reading readFile(const QString &path);
    // Reads an image as it is; the reading's file is left to the caller.
    void readImage(const QImage &image, Photo_Reading *reading);

private:
    LPR_Handle *m_engine = nullptr;
};

QJsonObject ReadingJson(const Photo_Reading &reading);
// "file: n plates, x ms" and one line per plate.
QString ReadingText(const Photo_Reading &reading);

// Peak resident memory of this process in kilobytes (0 when unknown).
int64_t PeakResidentKilobytes();

} // namespace kestrune::read
