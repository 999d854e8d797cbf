// lpr-eval [--held-out] [--as-phone] DIR: the engine's figures on a folder of photos
// labelled in DIR/labels.tsv; --held-out reads only the photos the classifier's trainer
// holds out (DIR being a folder of the shared data, such as ../shared/data/scenes/ccpd);
// --as-phone reads each photo as the application's picker hands it over: a square around
// its first plate, scaled down to 750 pixels.
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <algorithm>
#include <cstdio>

#include "tools/lpr-eval/eval_figures.h"

namespace {

using kestrune::labels::Labelled_Plate;
using kestrune::read::Photo_Reading;
using kestrune::read::Plate_Reader;

// The photo cropped and scaled as the picker would hand it over, its labels' boxes moved
// with it; labels of plates outside the square are left out.
Photo_Reading ReadAsPhone(Plate_Reader &reader, const QString &path,
                          std::vector<Labelled_Plate> *photoLabels) {
    Photo_Reading reading;
    reading.file = path;
    const QImage photo = kestrune::read::ReadPhoto(path, nullptr, &reading.error);
    if (!reading.error.isEmpty())
        return reading;
    const QRect square = kestrune::eval::PhoneCropSquare(photo.size(), photoLabels->front().box);
    const int side = kestrune::eval::PhonePictureSide(square.width());
    QImage picture = photo.copy(square);
    if (side != square.width())
        picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Plates outside the square are not in the picture the user hands over.
    const auto outside = [&square](const Labelled_Plate &label) {
        return !label.box.isNull() && !square.contains(label.box.center());
    };
    photoLabels->erase(std::remove_if(photoLabels->begin() + 1, photoLabels->end(), outside),
                       photoLabels->end());
    for (Labelled_Plate &label : *photoLabels)
        label.box = kestrune::eval::BoxInPhonePicture(label.box, square, side);
    reader.readImage(picture, &reading);
    return reading;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool heldOutOnly = args.removeAll(QStringLiteral("--held-out")) > 0;
    const bool asPhone = args.removeAll(QStringLiteral("--as-phone")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr,
                     "usage: lpr-eval [--held-out] [--as-phone] DIR (a folder with labels.tsv)\n");
        return 2;
    }
    const QDir folder(args.front());
    // The trainer's name of a photo: the folder's parent and name, then the file.
    const QString dataPrefix =
        QDir::cleanPath(folder.absolutePath()).section(QLatin1Char('/'), -2) + QLatin1Char('/');
    const std::vector<Labelled_Plate> labels =
        kestrune::labels::ReadLabels(folder.filePath(QStringLiteral("labels.tsv")));
    if (labels.empty()) {
        std::fprintf(stderr, "lpr-eval: no labels in %s\n",
                     qPrintable(folder.filePath(QStringLiteral("labels.tsv"))));
        return 1;
    }
    // Photos in file order, each with its labels.
    QMap<QString, std::vector<Labelled_Plate>> byFile;
    for (const Labelled_Plate &label : labels)
        if (!heldOutOnly || kestrune::labels::HoldOutBucket(dataPrefix + label.file) <
                                kestrune::labels::kHeldOutBuckets)
            byFile[label.file].push_back(label);

    Plate_Reader reader;
    if (!reader.isValid()) {
        std::fprintf(stderr, "lpr-eval: the engine could not be created\n");
        return 1;
    }
    kestrune::eval::Eval_Figures figures;
    for (auto it = byFile.begin(); it != byFile.end(); ++it) {
        const QString path = folder.filePath(it.key());
        const Photo_Reading reading =
            asPhone ? ReadAsPhone(reader, path, &it.value()) : reader.readFile(path);
        const QString note = kestrune::read::ShrinkNote(reading);
        if (!note.isEmpty())
            std::fprintf(stderr, "lpr-eval: %s\n", qPrintable(note));
        if (!reading.error.isEmpty())
            std::fprintf(stderr, "lpr-eval: %s: %s\n", qPrintable(it.key()),
                         qPrintable(reading.error));
        std::vector<const Labelled_Plate *> photoLabels;
        for (const Labelled_Plate &label : it.value())
            photoLabels.push_back(&label);
        kestrune::eval::AddReading(reading, photoLabels, &figures);
    }
    const QByteArray out =
        kestrune::eval::FiguresText(figures, kestrune::read::PeakResidentKilobytes()).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}
