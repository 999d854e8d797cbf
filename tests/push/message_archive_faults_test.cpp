// The message archive under faults: a full disk, a corrupt count, two running copies.
#include "account/message_model.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/small_file_system.h"

namespace kestrune::test {
namespace {

QVariantMap payload(const QString &title) {
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), QStringLiteral("内容")}}}};
}

// Points the caches folder somewhere else for one test.
class CacheFolder {
public:
    explicit CacheFolder(const QString &path, bool startEmpty = true)
        : m_old(qgetenv("XDG_CACHE_HOME")) {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path));
        if (startEmpty)
            QFile::remove(MessageModel::archivePath());
    }
    ~CacheFolder() { qputenv("XDG_CACHE_HOME", m_old); }

private:
    QByteArray m_old;
};

TEST(MessageArchiveFaults, AFullDiskKeepsTheStoredMessagesAndReportsTheFailure) {
    SmallFileSystem disk(128 * 1024);
    if (!canMountFileSystems())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.isMounted()) << disk.reason().toStdString();
    const CacheFolder cache(disk.path());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(MessageModel::savePushInfo(payload(QStringLiteral("m%1").arg(i))));

    // All but one page, which the archive's lock file takes: the archive's own write is the
    // one that finds no room.
    ASSERT_TRUE(fillUp(disk.path(), 4096));
    EXPECT_FALSE(MessageModel::savePushInfo(payload(QStringLiteral("m3"))));
    auto kept = MessageModel::readAllPushInfo();
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 3);
    EXPECT_EQ(kept->at(2).title, QStringLiteral("m2"));
    EXPECT_FALSE(MessageModel::deletePushInfo(kept->at(0).messageId));
    EXPECT_EQ(MessageModel::readAllPushInfo()->size(), 3);

    QFile::remove(QDir(disk.path()).filePath(QStringLiteral("filler")));
    EXPECT_TRUE(MessageModel::savePushInfo(payload(QStringLiteral("m3"))));
    EXPECT_EQ(MessageModel::readAllPushInfo()->size(), 4);
}

// A count field claiming billions of messages is refused by the file's size before any
// list is allocated for it.
TEST(MessageArchiveFaults, AHugeCountIsRefusedBeforeAllocating) {
    QTemporaryDir folder;
    const CacheFolder cache(folder.path());
    ASSERT_TRUE(MessageModel::savePushInfo(payload(QStringLiteral("only"))));
    for (const quint32 count : {0x7fffffffu, 0xfffffffdu, 2u}) {
        QFile file(MessageModel::archivePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QDataStream out(&file);
        file.seek(8); // after the magic and the format version
        out << count;
        file.close();
        EXPECT_FALSE(MessageModel::readAllPushInfo().has_value()) << count;
    }
}

// One writer process of the test below: stores its share of messages in the archive of
// the folder it is given.
TEST(MessageArchiveWriter, StoresItsShare) {
    const QByteArray folder = qgetenv("KESTRUNE_ARCHIVE_WRITER_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as a writer of TwoRunningCopiesLoseNoMessage";
    const CacheFolder cache(QString::fromLocal8Bit(folder), false);
    const QString name = qEnvironmentVariable("KESTRUNE_ARCHIVE_WRITER_NAME");
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(MessageModel::savePushInfo(payload(QStringLiteral("%1-%2").arg(name).arg(i))));
}

TEST(MessageArchiveFaults, TwoRunningCopiesLoseNoMessage) {
    QTemporaryDir folder;
    QList<QProcess *> writers;
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        auto *writer = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTRUNE_ARCHIVE_WRITER_FOLDER"), folder.path());
        env.insert(QStringLiteral("KESTRUNE_ARCHIVE_WRITER_NAME"), name);
        writer->setProcessEnvironment(env);
        writer->setProcessChannelMode(QProcess::ForwardedChannels);
        writer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=MessageArchiveWriter.StoresItsShare")});
        writers << writer;
    }
    for (QProcess *writer : writers) {
        EXPECT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->exitCode(), 0);
        delete writer;
    }
    const CacheFolder cache(folder.path(), false);
    const auto stored = MessageModel::readAllPushInfo();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 120);
}

} // namespace
} // namespace kestrune::test
