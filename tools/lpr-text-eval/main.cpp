// lpr-text-eval: reads the held-out labelled plate crops of the shared data (the trainer's
// hold-out split, less the plates it found mislabelled; labels as each folder's corrections
// give them) through the engine's character stage and prints how often the layout fit
// finds the labelled number of characters, how often the text read equals the label, and
// the accuracy per character position.
//   lpr-text-eval [--data DIR] [--all]
#include "tools/lpr-text-eval/text_figures.h"
#include "tools/lpr-train/plate_crop_reading.h"
#include "tools/lpr-train/real_data.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTextStream>

#include <cstdio>

using namespace kestrune::texteval;

namespace {

// Plates whose label belongs to another picture, as the trainer listed them.
QSet<QString> excludedPlates() {
    QSet<QString> out;
    QFile file(QStringLiteral(KESTRUNE_EXCLUDED_PLATES));
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty())
                out.insert(line);
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads the held-out labelled plate crops with the character stage."));
    parser.addHelpOption();
    QCommandLineOption data(
        {QStringLiteral("data")}, QStringLiteral("Shared data folder."), QStringLiteral("dir"),
        qEnvironmentVariable("KESTRUNE_SHARED_DATA", QStringLiteral("../shared/data")));
    QCommandLineOption all({QStringLiteral("all")},
                           QStringLiteral("Read every crop, not only the held-out ones."));
    parser.addOption(data);
    parser.addOption(all);
    parser.process(app);

    // The application engine bridge's plate widths, without its province.
    kestrune::train::CropReadingEngine engine;
    if (!engine.ok()) {
        std::fprintf(stderr, "the engine refused its configuration\n");
        return 1;
    }
    const QSet<QString> excluded = excludedPlates();
    std::map<QString, TextFigures> sets;
    for (const QString &set : {QStringLiteral("ccpd-crops"), QStringLiteral("easypr-crops"),
                               QStringLiteral("lprnet-crops")}) {
        const QString dir = parser.value(data) + QStringLiteral("/plates/") + set;
        const std::vector<kestrune::train::CropLabel> labels = kestrune::train::readCropLabels(dir);
        if (labels.empty()) {
            std::fprintf(stderr, "no labels in %s\n", qPrintable(dir));
            continue;
        }
        for (const kestrune::train::CropLabel &label : labels) {
            const QString key = QStringLiteral("plates/%1/%2").arg(set, label.file);
            if (excluded.contains(key))
                continue;
            if (!parser.isSet(all) &&
                kestrune::train::splitOf(key) != kestrune::train::Split::HeldOut)
                continue;
            const QImage image(dir + QLatin1Char('/') + label.file);
            if (image.isNull())
                continue;
            sets[set].add(label.plate, kestrune::train::readPlateCrop(image, engine));
        }
    }
    std::printf("%s", qPrintable(figuresTable(sets)));
    return 0;
}
