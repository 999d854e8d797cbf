/*
 * Tests CartCacheArchive, the list of CartStatic records kept in one file, using a fresh temporary
 * directory for each case. Each case drives append, list, read, update and remove on an archive at
 * path(). It then checks the returned Outcome or Listing values and, where it matters, the raw
 * bytes on disk. Fixture helpers plant raw bytes where the archive should be, read files back, and
 * find the ".unreadable-*" files that unreadable archives are moved to. TearDown clears the write
 * hook, so a failing write installed by one case cannot reach the next.
 */
#include "collection/cart_cache_archive.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/safe_file_writer.h"
#include "tests/collection/cart_records.h"

namespace kestrune::test {
namespace {

class CartCacheArchiveTest : public ::testing::Test {
protected:
    void TearDown() override { setSafeFileWriteCallForTesting(nullptr); }

    // The archive lives inside m_dir, which is new for every case, so each case starts with no
    // archive file.
    QString path() const { return m_dir.filePath(QStringLiteral("cartCollectionCache")); }
    // Only files moved aside match this pattern, so the count is the number of unreadable archives
    // kept next to the live one.
    QStringList asideFiles() const {
        return QDir(m_dir.path())
            .entryList({QStringLiteral("cartCollectionCache.unreadable-*")}, QDir::Files);
    }
    QByteArray bytesOf(const QString &file) const {
        QFile f(file);
        // A file that cannot be opened yields an empty array, so a missing aside file never equals
        // non-empty expected bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes bytes without going through the archive's encoding, which lets a case plant a corrupt
    // archive. The ASSERT only returns from this helper, not from the test.
    void writeBytes(const QByteArray &bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    CartStatic withUuid(const QString &uuid) const {
        CartStatic r;
        r.uuid = uuid;
        return r;
    }
    // Reads the archive afresh, in stored order; "?" stands in for a record without a uuid so it
    // still appears in the comparison.
    QStringList uuids() const {
        QStringList out;
        for (const CartStatic &r : CartCacheArchive(path()).list().records)
            out << r.uuid.value_or(QStringLiteral("?"));
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_F(CartCacheArchiveTest, LivesInTheCachesFolder) {
    EXPECT_EQ(CartCacheArchive::defaultPath(),
              QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                  QStringLiteral("/cartCollectionCache"));
}

TEST_F(CartCacheArchiveTest, RoundTripKeepsEveryValueAndEveryAbsence) {
    CartStatic sparse;
    sparse.uuid = QStringLiteral("A");
    sparse.carCode = QStringLiteral(""); // present though empty
    sparse.bsss = 0;
    const CartCacheArchive archive(path());
    ASSERT_TRUE(archive.append(filledRecord()).saved);
    ASSERT_TRUE(archive.append(sparse).saved);
    // The two records come back in append order, with no file moved aside.
    const CartCacheArchive::Listing listing = archive.list();
    EXPECT_TRUE(listing.outcome.saved);
    EXPECT_TRUE(listing.outcome.movedAsidePath.isEmpty());
    ASSERT_EQ(listing.records.size(), 2);
    expectSameRecord(listing.records[0], filledRecord());
    expectSameRecord(listing.records[1], sparse);
    // Fields never set stay absent after the round trip, while carCode below keeps its
    // present-but-empty value.
    EXPECT_FALSE(listing.records[1].user_id.has_value());
    EXPECT_FALSE(listing.records[1].lon.has_value());
    EXPECT_FALSE(listing.records[1].time.has_value());
    EXPECT_EQ(listing.records[1].carCode, QStringLiteral(""));
}

TEST_F(CartCacheArchiveTest, MissingIsAnEmptyListAndUnreadableIsNot) {
    const CartCacheArchive archive(path());
    // Missing is kept distinct from Unreadable: an absent file lists as empty and moves nothing
    // aside.
    EXPECT_EQ(archive.read(nullptr), CartCacheArchive::State::Missing);
    const CartCacheArchive::Listing missing = archive.list();
    EXPECT_TRUE(missing.records.isEmpty());
    EXPECT_TRUE(missing.outcome.movedAsidePath.isEmpty());

    const QByteArray good = CartCacheArchive::encode({filledRecord()});
    // Four broken forms: plain text, a valid archive missing its last 5 bytes, a valid archive
    // with one extra byte, and an empty file. Each must read as Unreadable, not as Missing or as a
    // short list.
    const QList<QByteArray> broken = {QByteArray("not an archive"), good.left(good.size() - 5),
                                      good + QByteArray("x"), QByteArray()};
    for (const QByteArray &bytes : broken) {
        writeBytes(bytes);
        EXPECT_EQ(archive.read(nullptr), CartCacheArchive::State::Unreadable);
        // Removing the file lets every iteration start from the same state.
        QFile::remove(path());
    }
}

TEST_F(CartCacheArchiveTest, UnreadableArchiveIsMovedAsideWithItsBytesNeverOverwritten) {
    const QByteArray corrupt("\x01\x02garbage that is not a vehicle list", 36);
    writeBytes(corrupt);
    const CartCacheArchive archive(path());
    // Appending onto an unreadable archive first moves the old file aside untouched, then writes a
    // new archive holding only the appended record.
    const CartCacheArchive::Outcome outcome = archive.append(withUuid(QStringLiteral("NEW")));
    EXPECT_TRUE(outcome.saved);
    ASSERT_FALSE(outcome.movedAsidePath.isEmpty());
    EXPECT_EQ(bytesOf(outcome.movedAsidePath), corrupt);
    EXPECT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(uuids(), QStringList{QStringLiteral("NEW")});
    EXPECT_TRUE(CartCacheArchive::unreadableArchiveTip(outcome.movedAsidePath)
                    .contains(QStringLiteral("cartCollectionCache.unreadable-")));

    // A second unreadable archive in the same second gets a name of its own.
    writeBytes(corrupt + "2");
    // Listing alone also moves an unreadable archive aside; it returns no records and reports the
    // new aside path.
    const CartCacheArchive::Listing listing = archive.list();
    EXPECT_TRUE(listing.records.isEmpty());
    EXPECT_FALSE(listing.outcome.movedAsidePath.isEmpty());
    EXPECT_EQ(asideFiles().size(), 2);
    EXPECT_EQ(bytesOf(listing.outcome.movedAsidePath), corrupt + "2");
}

TEST_F(CartCacheArchiveTest, InterruptedWriteLeavesTheOldArchiveWhole) {
    const CartCacheArchive archive(path());
    ASSERT_TRUE(archive.append(filledRecord()).saved);
    const QByteArray before = bytesOf(path());
    // The disk fills up half way through the write.
    setSafeFileWriteCallForTesting([](int fd, const void *data, size_t size) -> ssize_t {
        return size > 16 ? ::write(fd, data, 16) : -1;
    });
    const CartCacheArchive::Outcome outcome = archive.append(withUuid(QStringLiteral("LOST")));
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.errorText.isEmpty());
    // The hook is cleared before the checks so that reading back goes through normal I/O.
    setSafeFileWriteCallForTesting(nullptr);
    // The old archive must be byte for byte unchanged, and it must still list only the first
    // record.
    EXPECT_EQ(bytesOf(path()), before);
    EXPECT_EQ(uuids(), QStringList{*filledRecord().uuid});
}

// Two archive objects on one path stand for two screens. Each operation works on the file as it is
// on disk, so B's append lands between A's two appends.
TEST_F(CartCacheArchiveTest, ChangesApplyByUuidToTheArchiveAsItIsOnDisk) {
    const CartCacheArchive screenA(path());
    const CartCacheArchive screenB(path());
    ASSERT_TRUE(screenA.append(withUuid(QStringLiteral("1"))).saved);
    ASSERT_TRUE(screenB.append(withUuid(QStringLiteral("2"))).saved);
    ASSERT_TRUE(screenA.append(withUuid(QStringLiteral("3"))).saved);
    EXPECT_EQ(uuids(), (QStringList{"1", "2", "3"}));

    EXPECT_TRUE(screenA.updateAll([](CartStatic &r) { r.isUploading = true; }).saved);
    EXPECT_TRUE(
        screenB.updateByUuid(QStringLiteral("2"), [](CartStatic &r) { r.isUploading = false; })
            .saved);
    QList<bool> flags;
    for (const CartStatic &r : screenA.list().records)
        flags << r.isUploading;
    EXPECT_EQ(flags, (QList<bool>{true, false, true}));

    EXPECT_TRUE(screenB.removeByUuid(QStringLiteral("1")).saved);
    // Removing an unknown uuid is not an error and still reports saved.
    EXPECT_TRUE(screenA.removeByUuid(QStringLiteral("unknown")).saved);
    EXPECT_EQ(uuids(), (QStringList{"2", "3"}));

    EXPECT_TRUE(screenA.removeAll().saved);
    // removeAll deletes the file, and calling it again when no file exists still succeeds.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(screenA.removeAll().saved);
}

} // namespace
} // namespace kestrune::test
