/*
 * Reads the labelled data folders. Character crops become padded float glyphs, plate crops become
 * bright-character grey images with a template fit, and labels come from labels.tsv with per-file
 * corrections. Every sample's split comes from splitOf on its data-relative key. originName names
 * the origins, and isRealOrigin separates real pictures from rendered and drawn ones.
 */
#include "tools/lpr-train/real_data.h"

#include "platform/packed_rgb_image.h"
#include "tools/lpr-train/char_classes.h"
#include "tools/plate-labels/plate_labels.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTextStream>

#include <algorithm>

namespace kestrune::train {

namespace {

constexpr int kPad = 6;

// Pads by pad pixels on each side, so a 20 by 40 crop becomes 32 by 52 with pad 6. The border is
// zero or, with replicate, the nearest edge pixel.
FloatImage greyFloat(const QImage &image, int pad, bool replicate) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    FloatImage out(grey.width() + 2 * pad, grey.height() + 2 * pad, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x - pad, sy = y - pad;
            const bool inside = sx >= 0 && sy >= 0 && sx < grey.width() && sy < grey.height();
            if (!inside && !replicate)
                continue;
            sx = std::clamp(sx, 0, grey.width() - 1);
            sy = std::clamp(sy, 0, grey.height() - 1);
            out.at(x, y) = grey.constScanLine(sy)[sx];
        }
    return out;
}

// Rows of a tab-separated file after its header, split into fields.
std::vector<QStringList> tsvRows(const QString &path) {
    std::vector<QStringList> rows;
    QFile file(path);
    // A missing file gives no rows.
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    in.readLine(); // header
    while (!in.atEnd())
        rows.push_back(in.readLine().split(QLatin1Char('\t')));
    return rows;
}

} // namespace

std::vector<CropLabel> readCropLabels(const QString &setDir) {
    // file, label in labels.tsv, true plate, colour
    QHash<QString, QString> corrected;
    // Only corrections with a non-empty third field count, and a file named twice keeps the later
    // entry. Rows of labels.tsv need at least two fields, and file names are trimmed in both files
    // so that they match.
    for (const QStringList &fields : tsvRows(setDir + QStringLiteral("/label-corrections.tsv")))
        if (fields.size() >= 3 && !fields[2].trimmed().isEmpty())
            corrected.insert(fields[0].trimmed(), fields[2].trimmed());
    std::vector<CropLabel> out;
    for (const QStringList &fields : tsvRows(setDir + QStringLiteral("/labels.tsv"))) {
        if (fields.size() < 2)
            continue;
        const QString file = fields[0].trimmed();
        out.push_back({file, corrected.value(file, fields[1].trimmed())});
    }
    return out;
}

const char *originName(Origin origin) {
    switch (origin) {
    case Origin::BinaryCrop:
        return "binary crops";
    case Origin::GreyCrop:
        return "grey crops";
    case Origin::CcpdPlate:
        return "ccpd plates";
    case Origin::EasyprPlate:
        return "easypr plates";
    case Origin::LprnetPlate:
        return "lprnet plates";
    case Origin::Rendered:
        return "rendered";
    case Origin::CcpdCropCut:
        return "ccpd crops, engine cuts";
    case Origin::EasyprCropCut:
        return "easypr crops, engine cuts";
    case Origin::LprnetCropCut:
        return "lprnet crops, engine cuts";
    case Origin::CcpdSceneCut:
        return "ccpd photos, engine cuts";
    case Origin::PlateFontCut:
        return "plate-font plates, engine cuts";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

bool isRealOrigin(Origin origin) {
    // Only rendered glyphs and drawn plate-font plates count as not real.
    return origin != Origin::Rendered && origin != Origin::PlateFontCut;
}

Split splitOf(const QString &groupKey) {
    // Buckets below kHeldOutBuckets are held out, those below 28 go to validation, and the rest go
    // to training.
    const int bucket = labels::HoldOutBucket(groupKey);
    if (bucket < labels::kHeldOutBuckets)
        return Split::HeldOut;
    if (bucket < 28)
        return Split::Validation;
    return Split::Train;
}

std::vector<RealChar> loadCharCrops(const QString &dataDir) {
    std::vector<RealChar> out;
    QDir root(dataDir + QStringLiteral("/chars"));
    // Each folder name is one character. Folders whose name has no class are skipped, as are
    // images under 4 pixels on a side.
    QStringList classes = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : classes) {
        const int classIndex = classOfText(name);
        if (classIndex < 0)
            continue;
        QDir dir(root.filePath(name));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &file : files) {
            QImage image(dir.filePath(file));
            if (image.isNull() || image.width() < 4 || image.height() < 4)
                continue;
            RealChar sample;
            sample.classIndex = classIndex;
            sample.key = QStringLiteral("chars/%1/%2").arg(name, file);
            sample.split = splitOf(sample.key);
            // Crops named grey* keep their whole image as the cell, placed at the padding offset,
            // with edge-replicated padding. Other crops get zero padding and a cell found from
            // their ink.
            if (file.startsWith(QLatin1String("grey"))) {
                sample.origin = Origin::GreyCrop;
                sample.glyph.image = greyFloat(image, kPad, true);
                sample.glyph.cell = {kPad, kPad, image.width(), image.height()};
            } else {
                sample.origin = Origin::BinaryCrop;
                sample.glyph.image = greyFloat(image, kPad, false);
                sample.glyph.cell = slotCellFromInk(sample.glyph.image);
            }
            out.push_back(std::move(sample));
        }
    }
    return out;
}

std::vector<RealPlate> loadPlates(const QString &dataDir) {
    std::vector<RealPlate> out;
    const std::pair<QString, Origin> sets[] = {
        {QStringLiteral("ccpd-crops"), Origin::CcpdPlate},
        {QStringLiteral("easypr-crops"), Origin::EasyprPlate},
        {QStringLiteral("lprnet-crops"), Origin::LprnetPlate}};
    for (const auto &[set, origin] : sets) {
        const QString dir = dataDir + QStringLiteral("/plates/") + set;
        for (const CropLabel &label : readCropLabels(dir)) {
            RealPlate plate;
            plate.origin = origin;
            plate.key = QStringLiteral("plates/%1/%2").arg(set, label.file);
            plate.split = splitOf(plate.key);
            const QString &text = label.plate;
            if (text.size() != 7)
                continue;
            for (const QChar c : text)
                plate.classes.push_back(classOfText(QString(c)));
            // classOfText gives -1 for an unknown character, and such plates are dropped.
            if (std::count(plate.classes.begin(), plate.classes.end(), -1) > 0)
                continue;
            QImage image(dir + QLatin1Char('/') + label.file);
            if (image.isNull())
                continue;
            const QByteArray rows = packRgbRows(image);
            const std::vector<uint8_t> rgb(rows.begin(), rows.end());
            plate.grey = plateGreyFromRgb(rgb, image.width(), image.height());
            // Plates are returned even when the fit is not ok; the training set counts those as
            // refused.
            plate.fit = fitOneRowPlate(plate.grey);
            out.push_back(std::move(plate));
        }
    }
    return out;
}

CharRegion cleanRegion(const RealChar &sample) {
    // A fixed seed and the crop's own cell height make the region the same on every call. It is
    // drawn bright on dark, like plate polarity.
    std::mt19937 rng(0);
    Variation clean;
    clean.height = float(sample.glyph.cell.h);
    clean.background = 0;
    clean.foreground = 255;
    return synthesizeChar(sample.glyph, clean, rng);
}

} // namespace kestrune::train
