/*
 * Starts the shared dev server early through both a global gtest environment and SetUpTestSuite.
 * Before each test it checks the server runs and resets it. The wait helpers pump the Qt event
 * loop with QTest::qWaitFor until a callback has fired or a label text shows.
 */
#include "tests/net/net_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace kestrune::test {

namespace {

// Starts the shared devserver before any test reads the application settings.
class DevServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { DevServer::shared(); }
};

// Registered during static initialisation, so the environment is set up before any test runs.
[[maybe_unused]] ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DevServerEnvironment);

} // namespace

void DevServerTest::SetUpTestSuite() {
    DevServer::shared();
}

void DevServerTest::SetUp() {
    ASSERT_TRUE(DevServer::shared().isRunning()) << qPrintable(DevServer::shared().errorText());
    ASSERT_TRUE(DevServer::shared().reset());
}

bool Outcome::wait(int timeoutMs) const {
    return QTest::qWaitFor([this] { return called; }, timeoutMs);
}

// Collects only visible QLabel texts that are not empty, across every widget of the application.
QStringList visibleTexts() {
    QStringList texts;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        if (label && label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

bool waitForText(const QString &text, int timeoutMs) {
    return QTest::qWaitFor([&text] { return visibleTexts().contains(text); }, timeoutMs);
}

} // namespace kestrune::test
