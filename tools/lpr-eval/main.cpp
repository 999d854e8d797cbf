// lpr-eval DIR: the engine's figures on a folder of photos labelled in DIR/labels.tsv.
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <cstdio>

#include "tools/lpr-eval/eval_figures.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: lpr-eval DIR (a folder with labels.tsv)\n");
        return 2;
    }
    const QDir folder(args.front());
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
