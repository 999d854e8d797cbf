// lpr-train: trains the character classifier tables from the shared data and open fonts,
// checks their fixed-point margins and writes the model file the engine embeds.
//   lpr-train                  train, evaluate, write engine/model/char_model.bin
//   lpr-train --eval FILE      evaluate a model file on the held-out characters
//   lpr-train --font-plate-samples DIR   write plate-font plates as the trainer cuts them
#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/evaluation.h"
#include "tools/lpr-train/font_plate_samples.h"
#include "tools/lpr-train/mqdf_trainer.h"
#include "tools/lpr-train/training_set.h"

#include "engine/char_model.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace kestrune::train;

namespace {

// Writes to stderr, so stdout carries only the report and figure text that --eval and training
// print.
void say(const QString &text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Passed to findMislabelledPlates; the first-pass log calls it the number of places, or more, in
// which a plate's geometric cut must disagree with its label for the plate to count as wrong.
constexpr int kMislabelledPositions = 4;
// Passed to both findPlatesReadByEngineCut and findMiscutReadings; the log calls it the number of
// places, or more, that marks an engine reading of a plate picture as miscut.
constexpr int kMiscutPositions = 3;

// The list of left-out plates sits beside the expectations, for the regression test.
QString excludedListPath(const QString &expectations) {
    // For the default expectations path this yields the absolute folder of tests/engine_model plus
    // "/excluded_plates.txt". Training writes this list and --eval reads it, so both modes leave
    // out the same plates.
    return QFileInfo(expectations).absolutePath() + QStringLiteral("/excluded_plates.txt");
}

// Creates the parent folders first. QSaveFile replaces the target only on commit, so a failed or
// short write leaves any earlier file at the path as it was.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        say(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

} // namespace

// Exit codes: 0 on success, 2 for missing or unreadable input, 1 when training is refused or a
// file cannot be written.
int main(int argc, char **argv) {
    // The offscreen platform lets QGuiApplication start without a display; a platform the caller
    // sets is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Trains the engine's character classifier tables."));
    parser.addHelpOption();
    // With no --data and no KESTRUNE_SHARED_DATA, the path is relative to the working directory.
    const QString defaultData =
        qEnvironmentVariable("KESTRUNE_SHARED_DATA", QStringLiteral("../shared/data"));
    QCommandLineOption data({QStringLiteral("data")}, QStringLiteral("Shared data folder."),
                            QStringLiteral("dir"), defaultData);
    QCommandLineOption out({QStringLiteral("out")}, QStringLiteral("Model file to write."),
                           QStringLiteral("file"), QStringLiteral("engine/model/char_model.bin"));
    QCommandLineOption expect(
        {QStringLiteral("expect")}, QStringLiteral("Accuracy figures for the regression test."),
        QStringLiteral("file"), QStringLiteral("tests/engine_model/model_expectations.txt"));
    QCommandLineOption report({QStringLiteral("report")},
                              QStringLiteral("Markdown report to write."), QStringLiteral("file"));
    QCommandLineOption seed({QStringLiteral("seed")}, QStringLiteral("Random seed."),
                            QStringLiteral("n"), QStringLiteral("20261214"));
    QCommandLineOption threads({QStringLiteral("threads")}, QStringLiteral("Worker threads."),
                               QStringLiteral("n"), QStringLiteral("8"));
    QCommandLineOption eval({QStringLiteral("eval")},
                            QStringLiteral("Only evaluate this model file on the held-out set."),
                            QStringLiteral("file"));
    QCommandLineOption samples(
        {QStringLiteral("font-plate-samples")},
        QStringLiteral("Only write 40 plate-font plates, drawn and cut, into this folder."),
        QStringLiteral("dir"));
    // Experiment settings (defaults as shipped).
    const TrainingSetOptions setDefaults;
    const TrainerOptions trainerDefaults;
    QCommandLineOption fontPlates({QStringLiteral("font-plates")},
                                  QStringLiteral("Training plates drawn from the plate font."),
                                  QStringLiteral("n"), QString::number(setDefaults.fontPlates));
    QCommandLineOption fontLatin(
        {QStringLiteral("font-latin-share")},
        QStringLiteral("Share of drawn plates' letters and digits that are taught."),
        QStringLiteral("f"), QString::number(double(setDefaults.fontLatinShare)));
    QCommandLineOption pictureVariants(
        {QStringLiteral("picture-variants")},
        QStringLiteral("Varied copies of each training plate picture."), QStringLiteral("n"),
        QString::number(setDefaults.pictureVariants));
    QCommandLineOption calibrationTarget(
        {QStringLiteral("calibration-target")},
        QStringLiteral("Share of right tuning reads kept at or above confidence 56 (0: the "
                       "shift that best separates right and wrong reads)."),
        QStringLiteral("f"), QString::number(trainerDefaults.calibrationTarget));
    QCommandLineOption chineseOffset(
        {QStringLiteral("chinese-offset")},
        QStringLiteral("Distance taken off every Chinese class after calibration."),
        QStringLiteral("n"), QString::number(trainerDefaults.chineseDistanceOffset));
    QCommandLineOption meanRounds(
        {QStringLiteral("mean-rounds")},
        QStringLiteral("Rounds of discriminative refinement of the class means (0: off)."),
        QStringLiteral("n"), QString::number(trainerDefaults.meanRefinement.rounds));
    QCommandLineOption meanRate({QStringLiteral("mean-rate")},
                                QStringLiteral("Step of the mean refinement."), QStringLiteral("f"),
                                QString::number(trainerDefaults.meanRefinement.rate));
    QCommandLineOption meanSteepness(
        {QStringLiteral("mean-steepness")},
        QStringLiteral("Sigmoid steepness of the mean refinement, per distance unit."),
        QStringLiteral("f"), QString::number(trainerDefaults.meanRefinement.steepness));
    // A flag without a value; it changes both passes of training further down.
    QCommandLineOption lettersOnly(
        {QStringLiteral("mean-letters-only")},
        QStringLiteral("Refine only the letters' and digits' means, in the final pass, with "
                       "the scale and calibration the unrefined means are given."));
    parser.addOptions({data, out, expect, report, seed, threads, eval, samples, fontPlates,
                       fontLatin, pictureVariants, calibrationTarget, chineseOffset, meanRounds,
                       meanRate, meanSteepness, lettersOnly});
    // QCommandLineParser::process prints help or an error and exits the program on --help or an
    // unknown option.
    parser.process(app);

    TrainingSetOptions setOptions;
    setOptions.dataDir = parser.value(data);
    // Qt's toUInt, toInt and toFloat return 0 for text that is not a number, so a mistyped value
    // becomes 0 rather than an error.
    setOptions.seed = parser.value(seed).toUInt();
    setOptions.threads = parser.value(threads).toInt();
    setOptions.fontPlates = parser.value(fontPlates).toInt();
    setOptions.fontLatinShare = parser.value(fontLatin).toFloat();
    setOptions.pictureVariants = parser.value(pictureVariants).toInt();
    // The chars folder stands as the sign that the data folder is usable; every mode needs it,
    // including --font-plate-samples.
    if (!QFileInfo::exists(setOptions.dataDir + QStringLiteral("/chars"))) {
        say(QStringLiteral("no shared data at %1 (use --data)").arg(setOptions.dataDir));
        return 2;
    }
    QElapsedTimer clock;
    clock.start();

    // Sample mode runs instead of training: it writes 40 plates drawn with the given seed and
    // returns. An empty problem string means success.
    if (parser.isSet(samples)) {
        const QString problem =
            writeFontPlateSamples(setOptions.dataDir, parser.value(samples), 40, setOptions.seed);
        if (!problem.isEmpty())
            say(problem);
        return problem.isEmpty() ? 0 : 1;
    }

    // Evaluation only: the model file goes through the engine's own loader, so any file the engine
    // would reject fails here with the loader's return code.
    if (parser.isSet(eval)) {
        QFile file(parser.value(eval));
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("cannot read %1").arg(file.fileName()));
            return 2;
        }
        const QByteArray bytes = file.readAll();
        auto model = std::make_unique<lpr::Char_Model>();
        const int32_t rc = lpr::LoadCharModel(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                              size_t(bytes.size()), model.get());
        if (rc != lpr::kCharModelOk) {
            say(QStringLiteral("%1 is no valid model file (%2)").arg(file.fileName()).arg(rc));
            return 2;
        }
        // The excluded list sits beside --expect, as written by the last training run, and is
        // handed to the held-out set so it leaves out the same plates.
        setOptions.excludedPlates = readExcludedPlates(excludedListPath(parser.value(expect)));
        const TrainingSet set = buildHeldOutSet(setOptions);
        const Evaluation result = evaluateModel(*model, set, setOptions.threads);
        // The report goes first, then the figures in the text form the expectations file uses.
        std::printf("%s\n%s", qPrintable(result.report), qPrintable(figuresToText(result.figures)));
        return 0;
    }

    // A problem with the plate font is only a warning: training goes on with the characters that
    // could be built.
    TrainingSet set = buildTrainingSet(setOptions);
    if (!set.fontProblem.isEmpty())
        say(QStringLiteral("no plates drawn from the plate font: %1").arg(set.fontProblem));
    // Counts only Train-split characters by origin; the boolean results add as 0 or 1.
    int realTraining = 0, fontTraining = 0;
    for (const CharItem &item : set.items) {
        if (item.split != Split::Train)
            continue;
        realTraining += isRealOrigin(item.origin);
        fontTraining += item.origin == Origin::PlateFontCut;
    }
    say(QStringLiteral("%1 characters in %2 s; plates fitted %3, refused %4; plate pictures: "
                       "%5 readings of the labelled count from %6 candidates; fonts: %7; %8; "
                       "training characters: %9 real, %10 cut from plate-font plates")
            .arg(set.items.size())
            .arg(clock.elapsed() / 1000.0, 0, 'f', 1)
            .arg(set.platesFitted)
            .arg(set.platesRefused)
            .arg(set.pictureReadings)
            .arg(set.pictureCandidates)
            .arg(set.chineseFaces.join(QStringLiteral(", ")))
            .arg(set.latinFaces.join(QStringLiteral(", ")))
            .arg(realTraining)
            .arg(fontTraining));
    TrainerOptions trainerOptions;
    trainerOptions.seed = setOptions.seed;
    trainerOptions.threads = setOptions.threads;
    trainerOptions.chineseDistanceOffset = parser.value(chineseOffset).toInt();
    trainerOptions.calibrationTarget = parser.value(calibrationTarget).toDouble();
    trainerOptions.meanRefinement.rounds = parser.value(meanRounds).toInt();
    trainerOptions.meanRefinement.rate = parser.value(meanRate).toDouble();
    trainerOptions.meanRefinement.steepness = parser.value(meanSteepness).toDouble();
    // First pass on every plate, to find the plates whose labels do not belong to them.
    const int meanRoundsAsked = trainerOptions.meanRefinement.rounds;
    if (parser.isSet(lettersOnly))
        trainerOptions.meanRefinement.rounds = 0;
    TrainedModel trained = trainModel(set, trainerOptions);
    trainerOptions.meanRefinement.rounds = meanRoundsAsked;
    // The first pass already has to meet the margins; otherwise its log is shown and nothing is
    // written.
    if (!trained.model) {
        for (const QString &line : trained.log)
            say(line);
        say(QStringLiteral("model refused: the fixed-point margins are not met; nothing written"));
        return 1;
    }
    // A plate whose geometric cut disagrees with its label is left out entirely unless an
    // engine cut of its picture reads the label: then the label is right, and only the
    // geometric cut, which missed the characters, is left out.
    const std::vector<int> geometricWrong =
        findMislabelledPlates(*trained.model, set, kMislabelledPositions, setOptions.threads);
    const std::vector<int> readByEngine =
        findPlatesReadByEngineCut(*trained.model, set, kMiscutPositions, setOptions.threads);
    // Example: geometricWrong {3, 7, 9} and readByEngine {7, 12} give mislabelled {3, 9}. Plates 3
    // and 9 are left out whole; plate 7 loses only its geometric cut.
    std::vector<int> mislabelled;
    std::set_difference(geometricWrong.begin(), geometricWrong.end(), readByEngine.begin(),
                        readByEngine.end(), std::back_inserter(mislabelled));
    // Wholly mislabelled plates are listed by key, the others through geometricCutOnlyEntry, one
    // entry per plate in geometricWrong.
    QStringList excluded;
    for (int plate : geometricWrong)
        excluded << (std::binary_search(mislabelled.begin(), mislabelled.end(), plate)
                         ? set.plateKeys[size_t(plate)]
                         : geometricCutOnlyEntry(set.plateKeys[size_t(plate)]));
    // A character of a plate in geometricWrong is excluded when it is not an engine reading
    // (reading < 0, the geometric cut) or when the whole plate is mislabelled. This loop does not
    // spare held-out characters.
    for (CharItem &item : set.items)
        if (item.plate >= 0 &&
            std::binary_search(geometricWrong.begin(), geometricWrong.end(), item.plate) &&
            (item.reading < 0 ||
             std::binary_search(mislabelled.begin(), mislabelled.end(), item.plate)))
            item.split = Split::Excluded;
    // Miscut engine readings are excluded too, but held-out characters keep their split, so the
    // held-out set changes only through the plate rule above.
    const std::vector<int> miscut =
        findMiscutReadings(*trained.model, set, kMiscutPositions, setOptions.threads);
    for (CharItem &item : set.items)
        if (item.reading >= 0 && item.split != Split::HeldOut &&
            std::binary_search(miscut.begin(), miscut.end(), item.reading))
            item.split = Split::Excluded;
    // QString::arg fills the lowest-numbered placeholder first, so the six calls fill %1 to %6 in
    // call order. The last call, the count that loses only its geometric cut, therefore lands in
    // %6 even though %6 sits in the middle of the text.
    say(QStringLiteral("first pass: %1 plates disagree with their labels in %2 or more places and "
                       "are left out (%6 more whose engine cut reads the label lose only their "
                       "geometric cut), and %3 of %4 engine readings of plate pictures in %5 or "
                       "more places (not held out)")
            .arg(mislabelled.size())
            .arg(kMislabelledPositions)
            .arg(miscut.size())
            .arg(set.pictureReadings)
            .arg(kMiscutPositions)
            .arg(geometricWrong.size() - mislabelled.size()));
    // In letters-only mode the second pass refines only classes from kFirstLetterClass on and
    // keeps the calibration computed from the unrefined means.
    if (parser.isSet(lettersOnly)) {
        // The first pass only finds the plates to leave out: it keeps the class averages.
        trainerOptions.meanRefinement.firstClass = kFirstLetterClass;
        trainerOptions.holdCalibration = true;
    }
    // The second pass trains on the pruned set. Its log is printed whether or not it succeeds.
    trained = trainModel(set, trainerOptions);
    for (const QString &line : trained.log)
        say(line);
    if (!trained.model) {
        say(QStringLiteral("model refused: the fixed-point margins are not met; nothing written"));
        return 1;
    }
    // The margins passed on the validation and held-out characters, but evaluation's own minimum
    // distance must also be positive before anything is exported.
    const Evaluation result = evaluateModel(*trained.model, set, setOptions.threads);
    if (result.figures.minDistance <= 0) {
        say(QStringLiteral("model refused: a held-out distance is not positive; nothing written"));
        return 1;
    }
    // The report header shows scale, chosen delta with its factor, common constant offset and the
    // validation accuracy from the delta search.
    QString text;
    text +=
        QStringLiteral(
            "Model revision %1: scale %2, delta %3 (x %4), offset %5, validation top-1 %6 %\n\n")
            .arg(trained.model->revision)
            .arg(trained.scale, 0, 'f', 1)
            .arg(trained.delta, 0, 'f', 0)
            .arg(trained.deltaFactor)
            .arg(trained.offset)
            .arg(100 * trained.validationAccuracy, 0, 'f', 3);
    text += QStringLiteral("Margins over every character: %1\n\n").arg(trained.margins.describe());
    text += result.report;
    std::printf("%s\n%s", qPrintable(text), qPrintable(figuresToText(result.figures)));

    // The model is written first, then the expectations, then the excluded list. A failure returns
    // 1 but leaves the files already written. The excluded list always ends with a newline.
    const std::vector<uint8_t> bytes = lpr::SaveCharModel(*trained.model);
    if (!writeFile(parser.value(out), QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                                 qsizetype(bytes.size()))) ||
        !writeFile(parser.value(expect), figuresToText(result.figures).toUtf8()) ||
        !writeFile(excludedListPath(parser.value(expect)),
                   (excluded.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        return 1;
    // The Markdown report is written only when asked for. It holds the same text printed to
    // stdout, without the figures.
    if (parser.isSet(report) && !writeFile(parser.value(report), text.toUtf8()))
        return 1;
    say(QStringLiteral("wrote %1 and %2 in %3 s")
            .arg(parser.value(out), parser.value(expect))
            .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}
