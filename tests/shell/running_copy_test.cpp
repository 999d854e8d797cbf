// Two starts of the application with one home folder: the second hands over to the first,
// which keeps running, and ends at once.
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/single_instance.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {
namespace {

QProcessEnvironment applicationEnvironment(const QString &home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Nothing answers there: the copies must not reach any real server.
    environment.insert(QStringLiteral("KESTRUNE_SERVER"), QStringLiteral("127.0.0.1:9"));
    environment.insert(QStringLiteral("KESTRUNE_PUSH_GATEWAY"),
                       QStringLiteral("ws://127.0.0.1:9/push/ws"));
    return environment;
}

bool listening(const QString &socketName) {
    QLocalSocket probe;
    probe.connectToServer(socketName);
    return probe.waitForConnected(200);
}

TEST(RunningCopy, ASecondStartHandsOverToTheFirstAndEnds) {
    const QString application = qEnvironmentVariable("KESTRUNE_APP");
    if (application.isEmpty())
        GTEST_SKIP() << "KESTRUNE_APP is not set";
    QTemporaryDir home;
    const QProcessEnvironment environment = applicationEnvironment(home.path());

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedChannels); // its log joins the test's
    first.start(application, {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socketName =
        SingleInstance::socketName(home.path() + QStringLiteral("/config/Kestrune"));
    ASSERT_TRUE(waitUntil([&] { return listening(socketName); }, 60000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(application, {});
    // Had the first copy not answered, the second would wait on a message box.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("already running"));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
}

} // namespace
} // namespace kestrune::test
