#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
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

// A full disk where the lock file cannot be written is no sign of another copy: the
// application starts. A lock another copy made before the disk filled still counts.
TEST(SingleInstance, AFullDiskIsNotAnotherCopy) {
    SmallFileSystem disk(64 * 1024);
    if (!canMountFileSystems())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.isMounted()) << disk.reason().toStdString();
    const QString emptyHome = QDir(disk.path()).filePath(QStringLiteral("empty"));
    const QString runningHome = QDir(disk.path()).filePath(QStringLiteral("running"));
    ASSERT_TRUE(QDir().mkpath(emptyHome));
    SingleInstance running(runningHome);
    ASSERT_TRUE(running.isPrimary());
    ASSERT_TRUE(fillUp(disk.path()));

    SingleInstance first(emptyHome);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(first.isLockless());
    SingleInstance second(runningHome);
    EXPECT_FALSE(second.isPrimary());
}

} // namespace
} // namespace kestrune::test
