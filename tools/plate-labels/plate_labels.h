// Labels of a folder of plate photos (labels.tsv) and the overlap of plate boxes.
#pragma once

#include <QRect>
#include <QString>
#include <vector>

namespace kestrune::labels {

struct Labelled_Plate {
    QString file;
    QString plate;
    QString colour;   // empty when the folder gives none
    QRect box;        // axis-aligned, photo pixels; null when the folder gives no box
    int rotation = 0; // degrees
};

// Rows of labels.tsv after its header: file and plate, then optionally colour, and x, y,
// width, height, rotation of the box. (x, y) is the box centre; a box turned by more than
// 45 degrees has its width and height exchanged. Rows with fewer than two fields are left
// out.
std::vector<Labelled_Plate> ReadLabels(const QString &tsvPath);

double IntersectionOverUnion(const QRect &a, const QRect &b);

// The hold-out bucket (0..99) of a labelled picture, from its path relative to the shared
// data folder ("scenes/ccpd/0000.jpg"): the classifier's trainer holds buckets below
// kHeldOutBuckets out of training and tuning, so the tools can score on those alone.
int HoldOutBucket(const QString &dataRelativePath);
constexpr int kHeldOutBuckets = 20;

} // namespace kestrune::labels
