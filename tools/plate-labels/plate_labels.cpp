/*
 * Reads the tab-separated plate label file into Labelled_Plate records, scores how much two
 * axis-aligned plate boxes overlap, and maps a data-relative picture path to a fixed bucket from 0
 * to 99.
 */
#include "tools/plate-labels/plate_labels.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cmath>

namespace kestrune::labels {

// Reads line by line; an unreadable or missing file gives an empty list rather than an error.
std::vector<Labelled_Plate> ReadLabels(const QString &tsvPath) {
    std::vector<Labelled_Plate> labels;
    QFile file(tsvPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return labels;
    QTextStream in(&file);
    bool header = true;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'));
        // The first line is always taken as the header, whatever its fields; after it, any line
        // with fewer than two tab-separated fields is dropped.
        if (header || f.size() < 2) {
            header = false;
            continue;
        }
        Labelled_Plate label;
        label.file = f[0];
        label.plate = f[1].trimmed();
        if (f.size() >= 3)
            label.colour = f[2];
        // The box is built only when all five geometry fields are present; with fewer, box stays a
        // null QRect and rotation stays 0.
        if (f.size() >= 8) {
            const double cx = f[3].toDouble();
            const double cy = f[4].toDouble();
            double w = f[5].toDouble();
            double h = f[6].toDouble();
            label.rotation = f[7].toInt();
            if (std::abs(label.rotation) > 45)
                std::swap(w, h);
            // The centre is turned into a top-left corner by rounding, while width and height are
            // truncated; for example cx 100.4, cy 50, w 40.7, h 20 gives QRect(80, 40, 40, 20).
            label.box = QRect(static_cast<int>(std::lround(cx - w / 2)),
                              static_cast<int>(std::lround(cy - h / 2)), static_cast<int>(w),
                              static_cast<int>(h));
        }
        labels.push_back(label);
    }
    return labels;
}

double IntersectionOverUnion(const QRect &a, const QRect &b) {
    const QRect overlap = a.intersected(b);
    // An empty overlap also covers an empty box on either side, so the division below only runs
    // with a positive intersection and a union at least that large.
    if (overlap.isEmpty())
        return 0.0;
    const double inter = static_cast<double>(overlap.width()) * overlap.height();
    // For example 10x10 boxes at x 0 and x 5 overlap in 5x10 = 50, union 100 + 100 - 50 = 150,
    // giving 1/3.
    const double uni = static_cast<double>(a.width()) * a.height() +
                       static_cast<double>(b.width()) * b.height() - inter;
    return inter / uni;
}

int HoldOutBucket(const QString &dataRelativePath) {
    // FNV-1a over the UTF-8 path.
    uint32_t h = 2166136261u;
    for (char c : dataRelativePath.toUtf8()) {
        // Each byte goes through uint8_t so bytes at or above 0x80 hash the same whether char is
        // signed or not.
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return int(h % 100);
}

} // namespace kestrune::labels
