// lpr-eval [--held-out] DIR: the engine's figures on a folder of photos labelled in
// DIR/labels.tsv; --held-out reads only the photos the classifier's trainer holds out
// (DIR being a folder of the shared data, such as ../shared/data/scenes/ccpd).
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <cstdio>

#include "tools/lpr-eval/eval_figures.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool heldOutOnly = args.removeAll(QStringLiteral("--held-out")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: lpr-eval [--held-out] DIR (a folder with labels.tsv)\n");
        return 2;
    }
    const QDir folder(args.front());
    // The trainer's name of a photo: the folder's parent and name, then the file.
    const QString dataPrefix =
        QDir::cleanPath(folder.absolutePath()).section(QLatin1Char('/'), -2) + QLatin1Char('/');
    const std::vector<kestrune::labels::Labelled_Plate> labels =
        kestrune::labels::ReadLabels(folder.filePath(QStringLiteral("labels.tsv")));
    if (labels.empty()) {
        std::fprintf(stderr, "lpr-eval: no labels in %s\n",
                     qPrintable(folder.filePath(QStringLiteral("labels.tsv"))));
        return 1;
    }
    // Photos in file order, each with its labels.
    QMap<QString, std::vector<const kestrune::labels::Labelled_Plate *>> byFile;
    for (const kestrune::labels::Labelled_Plate &label : labels)
        if (!heldOutOnly || kestrune::labels::HoldOutBucket(dataPrefix + label.file) <
                                kestrune::labels::kHeldOutBuckets)
            byFile[label.file].push_back(&label);

    kestrune::read::Plate_Reader reader;
    if (!reader.isValid()) {
        std::fprintf(stderr, "lpr-eval: the engine could not be created\n");
        return 1;
    }
    kestrune::eval::Eval_Figures figures;
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        const kestrune::read::Photo_Reading reading = reader.readFile(folder.filePath(it.key()));
        if (!reading.error.isEmpty())
            std::fprintf(stderr, "lpr-eval: %s: %s\n", qPrintable(it.key()),
                         qPrintable(reading.error));
        kestrune::eval::AddReading(reading, it.value(), &figures);
    }
    const QByteArray out =
        kestrune::eval::FiguresText(figures, kestrune::read::PeakResidentKilobytes()).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}
