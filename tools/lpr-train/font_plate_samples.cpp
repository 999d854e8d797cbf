/*
 * Draws count random plates from the plate font, varies each as a training candidate and reads it
 * with the crop reader. It then saves two pictures per plate: the clean board, named by its label,
 * and the candidate enlarged four times with the cells in blue and the first attempt's boxes in
 * green, named by what was read. The first folder or write failure ends the run with a message;
 * success returns an empty text.
 */
#include "tools/lpr-train/font_plate_samples.h"

#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/font_plates.h"
#include "tools/lpr-train/plate_crop_reading.h"
#include "tools/lpr-train/plate_pictures.h"

#include <QDir>
#include <QPainter>

namespace kestrune::train {

QString writeFontPlateSamples(const QString &dataDir, const QString &dir, int count,
                              uint32_t seed) {
    const PlateFont font(dataDir);
    if (!font.ok())
        return font.problem();
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot make %1").arg(dir);
    CropReadingEngine reader;
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        const FontPlate drawn = font.draw(rng);
        QString text;
        for (int c : drawn.classes)
            text += classText(c);
        PlatePicture picture;
        picture.image = drawn.image;
        picture.plate = QRectF(drawn.image.rect());
        QTransform placement;
        // placement receives the mapping from board pixels to candidate pixels, so the cells drawn
        // below land on the varied picture.
        const QImage candidate = plateCandidate(picture, &rng, &placement);
        const std::vector<AttemptReading> attempts =
            readPlateCrop(candidate, reader, true, drawn.twoRow);
        // Mapped cells and cut boxes are both in candidate pixels, so their corners and sizes are
        // scaled by the same zoom.
        const int zoom = 4;
        QImage view =
            candidate.scaled(candidate.size() * zoom).convertToFormat(QImage::Format_RGB32);
        QPainter painter(&view);
        painter.setPen(QPen(Qt::blue, 1));
        for (const QRectF &cell : drawn.cells) {
            const QRectF r = placement.mapRect(cell);
            painter.drawRect(QRectF(r.topLeft() * zoom, r.size() * zoom));
        }
        QString read;
        // With no attempt the reading stays empty and the file is named stem-cut-.png.
        if (!attempts.empty()) {
            read = attempts.front().text;
            painter.setPen(QPen(Qt::green, 1));
            for (const QRect &box : attempts.front().cuts)
                painter.drawRect(QRect(box.topLeft() * zoom, box.size() * zoom));
        }
        painter.end();
        // Zero-padded to three digits: i = 7 gives dir/007.
        const QString stem = QStringLiteral("%1/%2").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
        if (!drawn.image.save(stem + QStringLiteral("-drawn-") + text + QStringLiteral(".png")) ||
            !view.save(stem + QStringLiteral("-cut-") + read + QStringLiteral(".png")))
            return QStringLiteral("cannot write into %1").arg(dir);
    }
    return {};
}

} // namespace kestrune::train
