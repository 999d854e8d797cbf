/*
 * Exercises ArchiveLock, which guards an archive through a sibling file with a .lock suffix. The
 * lock file is expected to exist while a holder lives and to be removed when the holder is
 * destroyed. A second attempt with 0 as the timeout argument is expected to fail with error text.
 * A lock left by a process that exited without releasing it is expected to be taken over within a
 * timeout. A lock in a folder that does not exist is expected to fail with error text.
 */
#include "platform/archive_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST(ArchiveLock, OneHolderAtATime) {
    QTemporaryDir folder;
    const QString archive = QDir(folder.path()).filePath(QStringLiteral("PushInfo.plist"));
    {
        ArchiveLock first(archive);
        ASSERT_TRUE(first.isLocked()) << first.errorText().toStdString();
        EXPECT_TRUE(QFileInfo::exists(archive + QStringLiteral(".lock")));
        // With 0 as the second argument, this attempt is expected to give up at once while the
        // first holder lives.
        ArchiveLock second(archive, 0);
        EXPECT_FALSE(second);
        EXPECT_FALSE(second.errorText().isEmpty());
    }
    // Leaving the block destroyed the first holder, so the lock file must already be gone.
    EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral(".lock")));
    ArchiveLock again(archive, 0);
    EXPECT_TRUE(again);
}

// A copy that crashed while holding the lock does not block the archive for ever.
TEST(ArchiveLock, ALockLeftByADeadCopyIsTakenOver) {
    QTemporaryDir folder;
    const QString archive = QDir(folder.path()).filePath(QStringLiteral("PushInfo.plist"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The lock is allocated and never deleted, and _exit skips destructors, so the lock file
        // is left behind as it would be after a crash.
        auto *held = new ArchiveLock(archive);
        ::_exit(held->isLocked() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(archive + QStringLiteral(".lock")));
    // The child has exited, so its leftover lock is expected to be taken over within the 2000
    // given.
    ArchiveLock taken(archive, 2000);
    EXPECT_TRUE(taken.isLocked()) << taken.errorText().toStdString();
}

TEST(ArchiveLock, AFolderThatCannotHoldALockIsReported) {
    ArchiveLock lock(QStringLiteral("/nonexistent-kestrune/archive"), 0);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_FALSE(lock.errorText().isEmpty());
}

} // namespace
} // namespace kestrune::test
