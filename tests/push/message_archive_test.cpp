/*
 * Tests the push message archive that MessageModel keeps on disk through static functions.
 * fromPayload turns a push payload into a model with a title, an alert, a receive time to the
 * minute and a non-empty messageId. savePushInfo appends a payload, and deletePushInfo removes a
 * message by id. readAllPushInfo returns an optional list: no value when the file is missing,
 * unreadable or cut short, and an empty list only when the archive exists but holds nothing. Each
 * test starts from a cleared directory, because the fixture deletes the archive and every file
 * beside it that starts with its name.
 */
#include "account/message_model.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

namespace kestrune::test {

namespace {

class MessageArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // Also removes files set aside by an earlier test, so the count of PushInfo.plist*.bad
        // files in the unreadable-archive test starts from zero.
        QFile::remove(MessageModel::archivePath());
        const QDir dir = QFileInfo(MessageModel::archivePath()).dir();
        for (const QString &name : dir.entryList({QStringLiteral("PushInfo.plist*")}))
            QFile::remove(dir.filePath(name));
    }
};

// Builds the shape of a push payload, with title at the top and alert under aps. Both are QVariant
// so cases can pass numbers or a nested map instead of text.
QVariantMap payload(const QVariant &title, const QVariant &alert) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), alert}}}};
}

// Uses the same minute-precision format that createTime is checked against. A test reads it just
// before and just after the call, so the check still passes when a minute boundary falls between
// the two reads.
QString nowToMinute() {
    return QLocale(QStringLiteral("zh_CN"))
        .toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// A missing file gives no value rather than an empty list; compare
// DeletingTheOnlyMessageLeavesAnEmptyList.
TEST_F(MessageArchive, MissingArchiveReadsAsNoList) {
    EXPECT_FALSE(MessageModel::readAllPushInfo().has_value());
}

TEST_F(MessageArchive, PayloadFieldsBecomeTextsStampedWithTheReceiveTime) {
    struct Case {
        QVariantMap payload;
        QString title;
        QString alert;
    };
    // Cases: plain text; an alert given as a map, where body becomes the alert and the nested
    // title "x" does not replace the top-level "t"; numbers 17 and 30.5 turned into the texts "17"
    // and "30.5"; a payload with no title or aps, which gives empty strings and whose own
    // createTime is replaced by the receive time.
    const QList<Case> cases = {
        {payload(QStringLiteral("通知"), QStringLiteral("车辆已入库")), QStringLiteral("通知"),
         QStringLiteral("车辆已入库")},
        {payload(QStringLiteral("t"), QVariantMap{{QStringLiteral("body"), QStringLiteral("b")},
                                                  {QStringLiteral("title"), QStringLiteral("x")}}),
         QStringLiteral("t"), QStringLiteral("b")},
        {payload(17, 30.5), QStringLiteral("17"), QStringLiteral("30.5")},
        {QVariantMap{{QStringLiteral("createTime"), QStringLiteral("1999-01-01 00:00")}}, QString(),
         QString()},
    };
    for (const Case &c : cases) {
        const QString before = nowToMinute();
        const MessageModel m = MessageModel::fromPayload(c.payload);
        const QString after = nowToMinute();
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.alert, c.alert);
        // The stored time must be now, so the 1999 value in the last case must not survive.
        EXPECT_TRUE(m.createTime == before || m.createTime == after) << m.createTime.toStdString();
        EXPECT_FALSE(m.messageId.isEmpty());
    }
}

// Three saves read back as t0, t1, t2: the first stored is first in the list.
TEST_F(MessageArchive, AppendsOldestFirstAndSurvivesRereading) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(MessageModel::savePushInfo(payload(QStringLiteral("t%1").arg(i), "a")));
    const auto list = MessageModel::readAllPushInfo();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->at(i).title, QStringLiteral("t%1").arg(i));
}

// Both lists hold [first, second] before third is saved. A deletes first, B deletes second, then B
// deletes first again. Only third remains, so deletes must act on the current file by id rather
// than write back a stale snapshot, which would lose third or bring first back.
TEST_F(MessageArchive, DeletingKeepsMessagesStoredMeanwhileAndRevivesNothing) {
    MessageModel::savePushInfo(payload("first", "a"));
    MessageModel::savePushInfo(payload("second", "b"));
    // Two open lists read the archive, then a new message arrives.
    const QList<MessageModel> listA = *MessageModel::readAllPushInfo();
    const QList<MessageModel> listB = *MessageModel::readAllPushInfo();
    MessageModel::savePushInfo(payload("third", "c"));

    ASSERT_TRUE(MessageModel::deletePushInfo(listA.at(0).messageId));
    ASSERT_TRUE(MessageModel::deletePushInfo(listB.at(1).messageId));
    // Deleting what the other list already removed changes nothing.
    ASSERT_TRUE(MessageModel::deletePushInfo(listB.at(0).messageId));

    const auto left = *MessageModel::readAllPushInfo();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).title, QStringLiteral("third"));
}

// Unlike a missing file, an archive emptied by deletion reads as a present, empty list.
TEST_F(MessageArchive, DeletingTheOnlyMessageLeavesAnEmptyList) {
    MessageModel::savePushInfo(payload("only", "a"));
    ASSERT_TRUE(MessageModel::deletePushInfo(MessageModel::readAllPushInfo()->at(0).messageId));
    const auto left = MessageModel::readAllPushInfo();
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(left->isEmpty());
}

// Each round overwrites the archive with bytes that are not an archive. A failed read, then a save
// that starts a fresh one-message list, must move the broken file aside. The second round needs a
// name that differs from the first one's, which the check for two .bad files proves.
TEST_F(MessageArchive, UnreadableArchiveIsKeptAsideBeforeANewListStarts) {
    const QByteArray garbage("not an archive at all");
    for (int round = 0; round < 2; ++round) {
        QFile file(MessageModel::archivePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
        file.close();
        // Garbage reads as no list, not as an empty one.
        EXPECT_FALSE(MessageModel::readAllPushInfo().has_value());
        // The save still succeeds, and the list that follows holds only the new message, so
        // nothing from the broken file is mixed in.
        ASSERT_TRUE(MessageModel::savePushInfo(payload("new", "a")));
        const auto list = MessageModel::readAllPushInfo();
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->size(), 1);
    }
    // Both broken files are kept, none overwritten.
    const QDir dir = QFileInfo(MessageModel::archivePath()).dir();
    const QStringList aside = dir.entryList({QStringLiteral("PushInfo.plist*.bad")});
    ASSERT_EQ(aside.size(), 2);
    for (const QString &name : aside) {
        QFile kept(dir.filePath(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), garbage);
    }
}

// Cutting five bytes off a two-message archive must fail the read instead of returning just the
// first message.
TEST_F(MessageArchive, TruncatedArchiveIsNotReadAsAShorterList) {
    MessageModel::savePushInfo(payload("a", "a"));
    MessageModel::savePushInfo(payload("b", "b"));
    QFile file(MessageModel::archivePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() - 5);
    file.close();
    EXPECT_FALSE(MessageModel::readAllPushInfo().has_value());
    // Deleting fails while the archive can't be read, even for an id that was never stored.
    EXPECT_FALSE(MessageModel::deletePushInfo(QStringLiteral("x")));
}

} // namespace kestrune::test
