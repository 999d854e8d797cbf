/*
 * Measures the locator's recall against labelled boxes. Labels from the folder's labels.tsv are
 * grouped by file, and each photo runs through the front-end capture once. MatchPlate checks each
 * label against every candidate of every size and pass. PrintRecallTable prints a fixed-width row
 * per label and a summary, and can also save candidate pictures with the labelled boxes drawn in
 * DrawCandidates' default extra colour.
 */
#include "tools/lpr-see/recall_table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <cmath>

#include "platform/packed_rgb_image.h"
#include "tools/lpr-see/front_end_pictures.h"

namespace kestrune::see {

// Any hit beats every miss. Among hits the lower rank wins, compared across passes and sizes, and
// on equal ranks the higher IoU wins. Example: rank 1 at IoU 0.55 beats rank 2 at 0.9.
Plate_Match MatchPlate(const QRect &box, const std::vector<lpr::probe::Size_Capture> &capture) {
    Plate_Match best;
    for (const lpr::probe::Size_Capture &size : capture) {
        for (const lpr::probe::Pass_Capture &pass : size.passes) {
            for (size_t k = 0; k < pass.candidates.size(); ++k) {
                const lpr::Plate_Area &c = pass.candidates[k];
                const double iou = IntersectionOverUnion(box, CandidateRect(c, size.scale));
                const int rank = static_cast<int>(k) + 1;
                const bool hit = iou >= 0.5;
                const bool better =
                    hit ? (!best.found || rank < best.rank || (rank == best.rank && iou > best.iou))
                        : (!best.found && iou > best.iou);
                if (!better)
                    continue;
                best.found = hit;
                best.iou = iou;
                best.scale = size.scale;
                best.pass = pass.pass;
                best.rank = rank;
                best.colourClass = c.colourClass;
            }
        }
    }
    return best;
}

int PrintRecallTable(const QString &folder, QTextStream &out, const QString &pictureFolder) {
    const std::vector<Labelled_Plate> labels =
        ReadLabels(QDir(folder).filePath(QStringLiteral("labels.tsv")));
    // QMap visits files in sorted order. The stored pointers point into labels, which outlives the
    // map.
    QMap<QString, std::vector<const Labelled_Plate *>> byFile;
    for (const Labelled_Plate &label : labels)
        byFile[label.file].push_back(&label);

    // Negative field widths pad to the right, which left-justifies each column.
    out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8\n")
               .arg(QStringLiteral("file"), -8)
               .arg(QStringLiteral("plate"), -9)
               .arg(QStringLiteral("colour"), -6)
               .arg(QStringLiteral("box (x,y,w,h)"), -20)
               .arg(QStringLiteral("found"), -5)
               .arg(QStringLiteral("IoU"), -5)
               .arg(QStringLiteral("where"), -6)
               .arg(QStringLiteral("rank  class"));
    int found = 0;
    int firstRank = 0;
    int topThree = 0;
    int photos = 0;
    qint64 totalMs = 0;
    for (auto it = byFile.constBegin(); it != byFile.constEnd(); ++it) {
        const QImage photo(QDir(folder).filePath(it.key()));
        const PackedRgbImage packed = packRgbImage(photo);
        // An unreadable photo is not counted in photos, but its labels stay in the total as not
        // found.
        if (packed.isNull()) {
            out << it.key() << "  cannot be read\n";
            continue;
        }
        ++photos;
        // Times only the front-end capture, not decoding or matching.
        QElapsedTimer timer;
        timer.start();
        const auto capture =
            lpr::probe::CaptureFrontEnd(packed.pixels(), packed.width, packed.height);
        totalMs += timer.elapsed();
        std::vector<QRect> boxes;
        for (const Labelled_Plate *label : it.value()) {
            boxes.push_back(label->box);
            const Plate_Match m = MatchPlate(label->box, capture);
            found += m.found ? 1 : 0;
            // Rank 1 within its own pass, not over all candidates.
            firstRank += m.found && m.rank == 1 ? 1 : 0;
            topThree += m.found && m.rank <= 3 ? 1 : 0;
            const QRect &b = label->box;
            out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8\n")
                       .arg(label->file, -8)
                       .arg(label->plate, -9)
                       .arg(label->colour, -6)
                       .arg(QStringLiteral("%1,%2,%3,%4")
                                .arg(b.x())
                                .arg(b.y())
                                .arg(b.width())
                                .arg(b.height()),
                            -20)
                       .arg(m.found ? QStringLiteral("yes") : QStringLiteral("no"), -5)
                       .arg(m.iou, -5, 'f', 2)
                       .arg(m.found ? QStringLiteral("%1%2")
                                          .arg(m.scale == 1 ? QStringLiteral("full")
                                                            : QStringLiteral("half"))
                                          .arg(m.pass == 0 ? QStringLiteral("/b")
                                                           : QStringLiteral("/d"))
                                    : QStringLiteral("-"),
                            -6)
                       .arg(m.found ? QStringLiteral("%1  %2")
                                          .arg(m.rank, -4)
                                          .arg(ColourClassName(m.colourClass))
                                    : QStringLiteral("-"));
        }
        // Labelled boxes drawn with each photo's candidates.
        if (!pictureFolder.isEmpty()) {
            QDir().mkpath(pictureFolder);
            DrawCandidates(photo, capture, boxes)
                .save(QDir(pictureFolder)
                          .filePath(QFileInfo(it.key()).completeBaseName() +
                                    QStringLiteral("_candidates.png")));
        }
    }
    const int total = static_cast<int>(labels.size());
    // Example: 45 of 60 plates prints 75.0 %. The per-photo time uses integer division, so 1000 ms
    // over 3 photos prints 333.
    out << QStringLiteral("\nplates %1 in %2 photos: found %3 (%4 %), at rank 1 of its pass %5, "
                          "within rank 3 %6; front end %7 ms per photo\n")
               .arg(total)
               .arg(photos)
               .arg(found)
               .arg(total == 0 ? 0.0 : 100.0 * found / total, 0, 'f', 1)
               .arg(firstRank)
               .arg(topThree)
               .arg(photos == 0 ? 0 : totalMs / photos);
    return found;
}

} // namespace kestrune::see
