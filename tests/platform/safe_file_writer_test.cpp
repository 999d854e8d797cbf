#include "platform/safe_file_writer.h"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/small_file_system.h"

namespace kestrune::test {
namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 31);
    return bytes;
}

// Names in the folder other than the kept file: temporary files must never stay behind.
QStringList leftovers(const QString &folder, const QString &kept) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(kept);
    return names;
}

class SafeFileWriter : public ::testing::Test {
protected:
    void TearDown() override { setSafeFileWriteCallForTesting({}); }
    QString path() const { return m_folder.filePath(QStringLiteral("archive.bin")); }
    QTemporaryDir m_folder;
};

TEST_F(SafeFileWriter, ReplacesTheFileWholeAndLeavesNothingElse) {
    ASSERT_TRUE(writeFileSafely(path(), pattern(5000, 'a')));
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(writeFileSafely(path(), "short", &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(readAll(path()), QByteArray("short"));
    ASSERT_TRUE(writeFileSafely(path(), QByteArray()));
    EXPECT_EQ(QFileInfo(path()).size(), 0);
    EXPECT_TRUE(leftovers(m_folder.path(), QStringLiteral("archive.bin")).isEmpty());
}

TEST_F(SafeFileWriter, RefusesAMissingFolderOrName) {
    QString error;
    EXPECT_FALSE(
        writeFileSafely(m_folder.filePath(QStringLiteral("none/archive.bin")), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
    EXPECT_FALSE(writeFileSafely(QString(), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Short counts are not errors by themselves: the rest is written by the next call.
TEST_F(SafeFileWriter, ShortWritesAndInterruptionsAreCompleted) {
    int calls = 0;
    setSafeFileWriteCallForTesting([&](int fd, const void *data, size_t size) -> ssize_t {
        if (++calls % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, size < 7 ? size : 7);
    });
    const QByteArray bytes = pattern(1000, 'k');
    ASSERT_TRUE(writeFileSafely(path(), bytes));
    EXPECT_EQ(readAll(path()), bytes);
    EXPECT_GT(calls, 140);
}

// What a full file system does: a write that stops making progress, or one that fails with
// "no space". Either way the old file stays as it was and the caller hears of it.
TEST_F(SafeFileWriter, AFullFileSystemLeavesTheOldFileUntouched) {
    const QByteArray old = pattern(3000, 'a');
    struct Case {
        const char *name;
        ssize_t answer;
        int error;
    };
    for (const Case &c : {Case{"zero count", 0, 0}, Case{"ENOSPC", -1, ENOSPC}}) {
        SCOPED_TRACE(c.name);
        setSafeFileWriteCallForTesting({});
        ASSERT_TRUE(writeFileSafely(path(), old));
        qint64 written = 0;
        setSafeFileWriteCallForTesting([&](int fd, const void *data, size_t size) -> ssize_t {
            if (written >= 2048) {
                errno = c.error;
                return c.answer;
            }
            const ssize_t n = ::write(fd, data, size < 1024 ? size : 1024);
            written += n;
            return n;
        });
        QString error;
        EXPECT_FALSE(writeFileSafely(path(), pattern(8000, 'z'), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path()), old);
        EXPECT_TRUE(leftovers(m_folder.path(), QStringLiteral("archive.bin")).isEmpty());
    }
}

// The process dies half-way through a write (power loss, a kill): the old file is whole,
// and the next write goes through.
TEST_F(SafeFileWriter, AWriteInterruptedByTheProcessDyingLeavesTheOldFile) {
    const QByteArray old = pattern(4000, 'a');
    ASSERT_TRUE(writeFileSafely(path(), old));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qint64 written = 0;
        setSafeFileWriteCallForTesting([&](int fd, const void *data, size_t size) -> ssize_t {
            if (written >= 1000)
                ::_exit(7);
            const ssize_t n = ::write(fd, data, size < 500 ? size : 500);
            written += n;
            return n;
        });
        writeFileSafely(path(), pattern(9000, 'q'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7) << "the child should have died mid-write";
    EXPECT_EQ(readAll(path()), old);
    EXPECT_EQ(leftovers(m_folder.path(), QStringLiteral("archive.bin")).size(), 1);
    // A temporary file of a writer that is still alive (this process) is left alone.
    const QString alive =
        m_folder.filePath(QStringLiteral(".archive.bin.%1-0123456789ab.tmp").arg(::getpid()));
    ASSERT_TRUE(writeFileSafely(alive, "in progress"));
    const QByteArray next = pattern(6000, 'n');
    ASSERT_TRUE(writeFileSafely(path(), next));
    EXPECT_EQ(readAll(path()), next);
    // The dead writer's temporary file went with the next write.
    EXPECT_EQ(leftovers(m_folder.path(), QStringLiteral("archive.bin")),
              QStringList{QFileInfo(alive).fileName()});
}

// A real file system that fills up mid-write (a 64 KiB tmpfs; needs root, as in CI).
TEST(SafeFileWriterOnAFullDisk, FillingTheFileSystemKeepsTheOldFile) {
    SmallFileSystem disk(64 * 1024);
    if (!canMountFileSystems())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.isMounted()) << disk.reason().toStdString();
    const QString path = QDir(disk.path()).filePath(QStringLiteral("archive.bin"));
    const QByteArray old = pattern(24 * 1024, 'a');
    ASSERT_TRUE(writeFileSafely(path, old));

    QString error;
    EXPECT_FALSE(writeFileSafely(path, pattern(48 * 1024, 'b'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(leftovers(disk.path(), QStringLiteral("archive.bin")).isEmpty());

    // With the temporary file gone, a change that fits is written.
    const QByteArray fits = pattern(30 * 1024, 'c');
    EXPECT_TRUE(writeFileSafely(path, fits));
    EXPECT_EQ(readAll(path), fits);
}

// An append that cannot be written whole leaves the file as it was: no half record.
TEST_F(SafeFileWriter, AFailedAppendCutsTheFileBackToItsOldLength) {
    ASSERT_TRUE(appendFileSafely(path(), "first line\n"));
    ASSERT_TRUE(appendFileSafely(path(), "second line\n"));
    EXPECT_EQ(readAll(path()), QByteArray("first line\nsecond line\n"));
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    int calls = 0;
    setSafeFileWriteCallForTesting([&](int fd, const void *data, size_t size) -> ssize_t {
        if (++calls > 1) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size < 4 ? size : 4);
    });
    QString error;
    EXPECT_FALSE(appendFileSafely(path(), "third line\n", &error));
    EXPECT_TRUE(error.startsWith(path())) << error.toStdString();
    EXPECT_EQ(readAll(path()), QByteArray("first line\nsecond line\n"));
}

} // namespace
} // namespace kestrune::test
