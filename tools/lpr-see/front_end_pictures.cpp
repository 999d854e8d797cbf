/*
 * Renders a front-end capture as pictures. For each searched size the capture holds a grey image
 * and two packed bit planes, and each pass holds its edge components and ranked candidates.
 * Candidate coordinates are in the scaled image; CandidateRect multiplies them by the size's scale
 * to get photo pixels. WriteFrontEndPictures creates the folder, saves four pictures per size and
 * one candidates picture, and returns only the paths that saved.
 */
#include "tools/lpr-see/front_end_pictures.h"

#include <QDir>
#include <QPainter>

namespace kestrune::see {
namespace {

// Bright pass in warm colours, dark pass in cold ones; set-bit components strong, clear
// ones pale.
QColor PassColour(uint8_t pass, bool setBits) {
    // Pass 0 is the bright pass; every other pass value is drawn as dark.
    if (pass == 0)
        return setBits ? QColor(255, 90, 0) : QColor(255, 200, 120);
    return setBits ? QColor(0, 200, 255) : QColor(150, 120, 255);
}

QImage GreyPicture(const lpr::probe::Size_Capture &size) {
    QImage image(size.width, size.height, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height; ++y)
        std::copy_n(&size.grey[static_cast<size_t>(y) * size.width], size.width, image.scanLine(y));
    return image;
}

QImage BitPicture(const std::vector<uint8_t> &bits, int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    // Rows take whole bytes. Example: width 10 uses 2 bytes per row.
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        uchar *out = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t byte = bits[static_cast<size_t>(y) * rowBytes + x / 8];
            // The most significant bit is the leftmost pixel. Example: x 9 shifts byte 1 left by 1
            // and tests 0x80. A set bit is drawn white.
            out[x] = (byte << (x % 8)) & 0x80 ? 255 : 0;
        }
    }
    return image;
}

QImage ComponentsPicture(const lpr::probe::Size_Capture &size) {
    QImage image = GreyPicture(size).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    // Darkens the grey with translucent black so the coloured outlines stand out.
    painter.fillRect(image.rect(), QColor(0, 0, 0, 150));
    for (const lpr::probe::Pass_Capture &pass : size.passes) {
        for (const lpr::Edge_Component &c : pass.components) {
            painter.setPen(PassColour(pass.pass, c.polarity != 0));
            // Right and bottom are treated as exclusive: left 10, right 20 gives a width of 9, so
            // a cosmetic pen draws x 10 to 19.
            painter.drawRect(c.left, c.top, c.right - c.left - 1, c.bottom - c.top - 1);
        }
    }
    painter.setPen(Qt::white);
    painter.drawText(6, 16,
                     QStringLiteral("orange: bright edges, cyan: dark edges (pale: clear runs)"));
    return image;
}

} // namespace

QString ColourClassName(int colourClass) {
    static const char *const names[] = {"undetermined", "blue",  "yellow",
                                        "white",        "black", "green"};
    // Classes 0 to 5 have names; any other is printed as its number, e.g. "7".
    return colourClass >= 0 && colourClass <= 5 ? QString::fromLatin1(names[colourClass])
                                                : QString::number(colourClass);
}

QRect CandidateRect(const lpr::Plate_Area &candidate, int scale) {
    // Corner points are inclusive. Example: left 10, right 60 at scale 2 gives x 20 to 119, width
    // 100.
    return QRect(QPoint(candidate.left * scale, candidate.top * scale),
                 QPoint(candidate.right * scale - 1, candidate.bottom * scale - 1));
}

QImage DrawCandidates(const QImage &photo, const std::vector<lpr::probe::Size_Capture> &capture,
                      const std::vector<QRect> &extraBoxes, const QColor &extraColour) {
    QImage image = photo.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    QFont font = painter.font();
    // At least 11 px. Example: a 1400-pixel-high photo gets 20 px.
    font.setPixelSize(std::max(11, image.height() / 70));
    painter.setFont(font);
    // Extra boxes are drawn first, so candidates sit on top of them.
    for (const QRect &box : extraBoxes) {
        painter.setPen(QPen(extraColour, 3));
        painter.drawRect(box);
    }
    for (const lpr::probe::Size_Capture &size : capture) {
        for (const lpr::probe::Pass_Capture &pass : size.passes) {
            for (size_t rank = 0; rank < pass.candidates.size(); ++rank) {
                const lpr::Plate_Area &c = pass.candidates[rank];
                const QRect rect = CandidateRect(c, size.scale);
                // The top candidate of each pass gets a 3-pixel pen.
                painter.setPen(QPen(PassColour(pass.pass, true), rank == 0 ? 3 : 1));
                painter.drawRect(rect);
                // Example: a half-size, dark-pass, first-ranked blue candidate of score 812 reads
                // "Hd#1 s812 blue".
                const QString label =
                    QStringLiteral("%1%2#%3 s%4 %5%6")
                        .arg(size.scale == 1 ? QStringLiteral("F") : QStringLiteral("H"))
                        .arg(pass.pass == 0 ? QStringLiteral("b") : QStringLiteral("d"))
                        .arg(rank + 1)
                        .arg(c.score)
                        .arg(ColourClassName(c.colourClass))
                        .arg(c.twoRow != 0 ? QStringLiteral(" 2row") : QString());
                // Bright-pass labels above the rectangle, dark-pass ones below it.
                const int baseline = pass.pass == 0
                                         ? rect.top() - 3
                                         : rect.bottom() + painter.fontMetrics().ascent() + 2;
                painter.drawText(rect.left(), baseline, label);
            }
        }
    }
    painter.setPen(Qt::white);
    painter.drawText(6, font.pixelSize() + 4,
                     QStringLiteral("F/H full/half size, b/d bright/dark pass, #rank, s score"));
    return image;
}

QStringList WriteFrontEndPictures(const QImage &photo,
                                  const std::vector<lpr::probe::Size_Capture> &capture,
                                  const QString &folder, const QString &stem) {
    QStringList written;
    // A failed mkpath is not reported; the saves below then fail and their paths are left out.
    QDir().mkpath(folder);
    const auto save = [&](const QImage &image, const QString &name) {
        const QString path = QDir(folder).filePath(stem + name);
        if (image.save(path))
            written << path;
    };
    for (const lpr::probe::Size_Capture &size : capture) {
        // n is the scale: 1 for full size, 2 for half size.
        const QString n = QString::number(size.scale);
        save(GreyPicture(size), QStringLiteral("_grey_%1.png").arg(n));
        save(BitPicture(size.bitsA, size.width, size.height),
             QStringLiteral("_bright_%1.png").arg(n));
        save(BitPicture(size.bitsB, size.width, size.height),
             QStringLiteral("_dark_%1.png").arg(n));
        save(ComponentsPicture(size), QStringLiteral("_components_%1.png").arg(n));
    }
    // No extra boxes here.
    save(DrawCandidates(photo, capture), QStringLiteral("_candidates.png"));
    return written;
}

} // namespace kestrune::see
