/*
 * Scores plate readings against labels and prints the totals. AddReading folds one photo's reading
 * into Eval_Figures, matching results to labels by exact text and by box overlap, and uses
 * EditDistance for character accuracy. PhoneCropSquare, PhonePictureSide and BoxInPhonePicture map
 * a photo and its label boxes into the square picture a phone would pass on. FiguresText turns the
 * totals into lines, using Percentile for the timing figures.
 */
#include "tools/lpr-eval/eval_figures.h"

#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace kestrune::eval {

namespace {

// A result counts as locating a labelled box only at or above this intersection over union.
constexpr double kLocatedOverlap = 0.5;

QString Share(int part, int whole) {
    // An empty total prints "-" rather than dividing by zero; Share(3, 8) gives "37.5 % (3 of 8)".
    if (whole == 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 % (%2 of %3)")
        .arg(QString::number(100.0 * part / whole, 'f', 1))
        .arg(part)
        .arg(whole);
}

} // namespace

int EditDistance(const QString &a, const QString &b) {
    // Compared as UCS-4 code points, so each Chinese character counts as one edit.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    std::vector<int> row(static_cast<size_t>(y.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        // One row is kept; diagonal holds the previous row's value at j - 1 before it is
        // overwritten. "A12" against "A13" gives 1.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int above = row[static_cast<size_t>(j)];
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            row[static_cast<size_t>(j)] =
                std::min({above + 1, row[static_cast<size_t>(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

void AddReading(const read::Photo_Reading &reading,
                const std::vector<const labels::Labelled_Plate *> &photoLabels,
                Eval_Figures *figures) {
    figures->photos += 1;
    figures->labelledPlates += static_cast<int>(photoLabels.size());
    // An unread photo still adds its labelled and boxed plates to the totals, so they count as
    // missed rather than vanishing, but adds no time.
    if (!reading.error.isEmpty()) {
        figures->unreadPhotos += 1;
        for (const labels::Labelled_Plate *label : photoLabels)
            figures->platesWithBox += label->box.isNull() ? 0 : 1;
        return;
    }
    figures->ms.push_back(reading.ms);

    const std::vector<read::Read_Plate> &plates = reading.plates;
    std::vector<bool> resultMatched(plates.size(), false);
    // Counted once per photo, when the first result's text equals any of its labels.
    if (!plates.empty()) {
        for (const labels::Labelled_Plate *label : photoLabels) {
            if (plates.front().text == label->plate) {
                figures->firstPlateRight += 1;
                break;
            }
        }
    }
    for (const labels::Labelled_Plate *label : photoLabels) {
        bool exact = false;
        int bestResult = -1;
        double bestOverlap = 0.0;
        for (size_t i = 0; i < plates.size(); ++i) {
            // Every result with the label's text is marked matched, not just the first.
            if (plates[i].text == label->plate) {
                exact = true;
                resultMatched[i] = true;
            }
            if (label->box.isNull())
                continue;
            const double overlap = labels::IntersectionOverUnion(plates[i].rect, label->box);
            // Strictly greater keeps the earlier result on a tie.
            if (overlap >= kLocatedOverlap && overlap > bestOverlap) {
                bestOverlap = overlap;
                bestResult = static_cast<int>(i);
            }
        }
        figures->platesReadExactly += exact ? 1 : 0;
        if (label->box.isNull())
            continue;
        figures->platesWithBox += 1;
        if (bestResult < 0)
            continue;
        resultMatched[static_cast<size_t>(bestResult)] = true;
        figures->platesLocated += 1;
        const int length = static_cast<int>(label->plate.toUcs4().size());
        const int distance =
            EditDistance(plates[static_cast<size_t>(bestResult)].text, label->plate);
        figures->locatedChars += length;
        // Characters right are the label's length minus the edit distance, floored at 0: "京A12345"
        // read as "京A12346" scores 6 of 7.
        figures->locatedCharsRight += std::max(0, length - distance);
    }
    // A false plate is a result that matched no label by text and was no label's best box.
    figures->falsePlates +=
        static_cast<int>(std::count(resultMatched.begin(), resultMatched.end(), false));
}

QRect PhoneCropSquare(const QSize &photo, const QRect &plateBox) {
    const int side = std::min(photo.width(), photo.height());
    const QRect around = plateBox.isNull() ? QRect(QPoint(0, 0), photo) : plateBox;
    const QPoint centre(around.x() + around.width() / 2, around.y() + around.height() / 2);
    // Side is the shorter photo side, so the clamp range is never empty: a 4000 x 3000 photo with
    // a box centred at x 3800 gives left = clamp(2300, 0, 1000) = 1000.
    const int left = std::clamp(centre.x() - side / 2, 0, photo.width() - side);
    const int top = std::clamp(centre.y() - side / 2, 0, photo.height() - side);
    return QRect(left, top, side, side);
}

int PhonePictureSide(int squareSide) {
    return std::min(squareSide, kPhonePictureSide);
}

QRect BoxInPhonePicture(const QRect &box, const QRect &square, int pictureSide) {
    // A label without a box stays without one.
    if (box.isNull())
        return box;
    // A 3000 square at (1000, 0) shown at 750 scales by 0.25: a box at (3000, 100) of 400 x 120
    // becomes (500, 25) of 100 x 30.
    const double scale = static_cast<double>(pictureSide) / square.width();
    const QRectF moved = QRectF(box).translated(-square.topLeft());
    return QRectF(moved.topLeft() * scale, moved.size() * scale).toRect();
}

double Percentile(std::vector<double> values, double q) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank: rank = ceil(q·n), taken 1-based. With 10 values, q 0.9 picks the 9th smallest,
    // q 0.5 the 5th and q 1.0 the largest; q 0 gives the smallest.
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

QString FiguresText(const Eval_Figures &f, int64_t peakResidentKilobytes) {
    QString out;
    QTextStream s(&out);
    s << "photos: " << f.photos << '\n';
    // This line appears only when some photo failed.
    if (f.unreadPhotos > 0)
        s << "photos not read: " << f.unreadPhotos << '\n';
    s << "labelled plates: " << f.labelledPlates << '\n';
    s << "first plate exactly right: " << Share(f.firstPlateRight, f.photos) << '\n';
    s << "plates read exactly: " << Share(f.platesReadExactly, f.labelledPlates) << '\n';
    s << "plates located (IoU >= 0.5): " << Share(f.platesLocated, f.platesWithBox) << '\n';
    s << "character accuracy of located plates: "
      << (f.locatedChars == 0 ? QStringLiteral("-")
                              : QString::number(100.0 * static_cast<double>(f.locatedCharsRight) /
                                                    static_cast<double>(f.locatedChars),
                                                'f', 1) +
                                    QStringLiteral(" %"))
      << '\n';
    s << "false plates per photo: "
      << QString::number(f.photos == 0 ? 0.0 : static_cast<double>(f.falsePlates) / f.photos, 'f',
                         2)
      << '\n';
    s << "recognise time: median " << QString::number(Percentile(f.ms, 0.5), 'f', 1) << " ms, p90 "
      << QString::number(Percentile(f.ms, 0.9), 'f', 1) << " ms, max "
      << QString::number(Percentile(f.ms, 1.0), 'f', 1) << " ms\n";
    // The kilobytes passed in are divided by 1024 to print megabytes.
    s << "peak resident memory: " << QString::number(peakResidentKilobytes / 1024.0, 'f', 1)
      << " MB\n";
    return out;
}

} // namespace kestrune::eval
