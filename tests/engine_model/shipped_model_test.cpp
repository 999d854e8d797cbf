// The model compiled into the engine must read the held-out characters (real crops and
// plates never used in training, and renderings of the classes with no real data) at
// least as well as it did when it was exported, with every distance above 0.
#include "tests/support/test_environment.h"
#include "tools/lpr-train/evaluation.h"
#include "tools/lpr-train/training_set.h"

#include "engine/char_model.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iostream>

using namespace kestrune::train;

namespace {

AccuracyFigures exportFigures() {
    QFile file(QStringLiteral(KESTRUNE_MODEL_EXPECTATIONS));
    AccuracyFigures figures;
    if (!file.open(QIODevice::ReadOnly) ||
        !figuresFromText(QString::fromUtf8(file.readAll()), figures))
        ADD_FAILURE() << "cannot read " << KESTRUNE_MODEL_EXPECTATIONS;
    return figures;
}

} // namespace

TEST(ShippedModel, IsAValidModelFile) {
    EXPECT_TRUE(lpr::EmbeddedCharModelValid());
    EXPECT_EQ(lpr::EmbeddedCharModel().divisor, 177);
}

TEST(ShippedModel, HeldOutCharactersReadAtLeastAsWellAsAtExport) {
    const QString data = kestrune::test::sharedDataPath();
    if (!QFileInfo::exists(data + QStringLiteral("/chars")))
        GTEST_SKIP() << "no shared data at " << data.toStdString();
    const AccuracyFigures expected = exportFigures();

    TrainingSetOptions options; // the trainer's defaults: the same seed, the same held-out set
    options.dataDir = data;
    options.threads = 4;
    options.excludedPlates = readExcludedPlates(QStringLiteral(KESTRUNE_EXCLUDED_PLATES));
    const TrainingSet set = buildHeldOutSet(options);
    ASSERT_GT(set.items.size(), 5000u);

    const Evaluation result = evaluateModel(lpr::EmbeddedCharModel(), set, options.threads);
    const AccuracyFigures &got = result.figures;
    RecordProperty("report", result.report.toStdString());
    std::cout << figuresToText(got).toStdString();
    EXPECT_GE(got.realLettersDigits, expected.realLettersDigits - 1e-6)
        << result.report.toStdString();
    EXPECT_GE(got.realProvinces, expected.realProvinces - 1e-6);
    EXPECT_GE(got.renderedMarks, expected.renderedMarks - 1e-6);
    EXPECT_GE(got.renderedMilitary, expected.renderedMilitary - 1e-6);
    // Among all classes the military characters are never read first (see the trainer's
    // report), so that figure is 0; read among themselves they must be, or the check is empty.
    EXPECT_GT(expected.renderedMilitaryAmongThemselves, 0.5);
    EXPECT_GE(got.renderedMilitaryAmongThemselves, expected.renderedMilitaryAmongThemselves - 1e-6);
    EXPECT_GE(got.rightAboveThreshold, expected.rightAboveThreshold - 1e-6);
    EXPECT_GT(got.minDistance, 0);
}
