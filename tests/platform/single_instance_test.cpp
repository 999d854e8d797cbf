#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/small_file_system.h"

namespace kestrune::test {
namespace {

TEST(SingleInstance, ALaterCopyFindsTheFirstAndBringsItForward) {
    QTemporaryDir home;
    SingleInstance first(home.path());
    ASSERT_TRUE(first.isPrimary());
    QSignalSpy forward(&first, &SingleInstance::anotherCopyStarted);
    {
        SingleInstance second(home.path());
        EXPECT_FALSE(second.isPrimary());
        // The first copy answers from its event loop, so the ask runs beside it.
        bool heard = false;
        QMetaObject::invokeMethod(
            &first, [&] { heard = second.askPrimaryToComeForward(); }, Qt::QueuedConnection);
        EXPECT_TRUE(forward.wait(5000));
        EXPECT_TRUE(heard);
    }
    // Another home folder runs a copy of its own.
    QTemporaryDir otherHome;
    SingleInstance other(otherHome.path());
    EXPECT_TRUE(other.isPrimary());
}

TEST(SingleInstance, TheNextStartRunsOnceTheFirstCopyHasEnded) {
    QTemporaryDir home;
    {
        SingleInstance first(home.path());
        ASSERT_TRUE(first.isPrimary());
    }
    SingleInstance next(home.path());
    EXPECT_TRUE(next.isPrimary());
    EXPECT_FALSE(SingleInstance(home.path()).isPrimary());
}

// A pid that ran on this machine and has ended.
qint64 endedPid() {
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// A full disk where the lock file cannot be written is no sign of another copy: the
// application starts, also over the lock of a copy that crashed (killed before the disk
// filled). A lock a running copy holds still counts.
TEST(SingleInstance, AFullDiskIsNotAnotherCopy) {
    SmallFileSystem disk(64 * 1024);
    if (!canMountFileSystems())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.isMounted()) << disk.reason().toStdString();
    const QString emptyHome = QDir(disk.path()).filePath(QStringLiteral("empty"));
    const QString runningHome = QDir(disk.path()).filePath(QStringLiteral("running"));
    const QString crashedHome = QDir(disk.path()).filePath(QStringLiteral("crashed"));
    ASSERT_TRUE(QDir().mkpath(emptyHome));
    SingleInstance running(runningHome);
    ASSERT_TRUE(running.isPrimary());
    {
        // The crashed copy's lock: what a lock holds, with the pid of a process that ended.
        SingleInstance crashed(crashedHome);
        ASSERT_TRUE(crashed.isPrimary());
    }
    QFile lockFile(QDir(crashedHome).filePath(QStringLiteral("running.lock")));
    QLockFile model(QDir(disk.path()).filePath(QStringLiteral("model.lock")));
    ASSERT_TRUE(model.tryLock(0));
    QFile modelFile(QDir(disk.path()).filePath(QStringLiteral("model.lock")));
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = modelFile.readAll().split('\n');
    lines[0] = QByteArray::number(endedPid());
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(lines.join('\n'));
    lockFile.close();
    model.unlock();
    ASSERT_TRUE(fillUp(disk.path()));

    SingleInstance afterCrash(crashedHome);
    EXPECT_TRUE(afterCrash.isPrimary());

    SingleInstance first(emptyHome);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(first.isLockless());
    SingleInstance second(runningHome);
    EXPECT_FALSE(second.isPrimary());
}

} // namespace
} // namespace kestrune::test
