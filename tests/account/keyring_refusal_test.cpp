// A desktop keyring that is locked or not yet made: the store asks it one thing at a
// time, at most once after a refusal, and the user hears once that the password is not
// remembered.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "account/keyring_notice.h"
#include "account/secure_store.h"
#include "platform/alert_view.h"
#include "platform/app_window.h"

namespace kestrune::test {
namespace {

// A keyring that answers later, as a prompt would, refusing reads or writes on demand.
class PromptingKeyring : public SecretBackend {
public:
    bool refuseReads = false;
    bool refuseWrites = false;
    int reads = 0;
    QStringList written; // keys, in the order asked
    int outstanding = 0;
    int mostOutstanding = 0;

    void read(const QString &, Reply reply) override {
        ++reads;
        answerLater(std::move(reply), refuseReads ? Answer::Refused : Answer::NotFound);
    }
    void write(const QString &key, const std::optional<QString> &, Reply reply) override {
        written << key;
        answerLater(std::move(reply), refuseWrites ? Answer::Refused : Answer::Done);
    }

private:
    void answerLater(Reply reply, Answer answer) {
        mostOutstanding = std::max(mostOutstanding, ++outstanding);
        QTimer::singleShot(0, [this, reply = std::move(reply), answer] {
            --outstanding;
            reply(answer,
                  answer == Answer::Refused ? QStringLiteral("the user cancelled") : QString());
        });
    }
};

const QStringList kEntries{QString::fromLatin1(kUserDictDataKey),
                           QString::fromLatin1(kLoginPasswordKey)};

TEST(KeyringRefusal, WritesGoOneAtATime) {
    auto backend = std::make_unique<PromptingKeyring>();
    PromptingKeyring *keyring = backend.get();
    SecureStore store(kEntries, std::move(backend));
    EXPECT_EQ(keyring->reads, 2);
    store.setValue(kEntries[0], QStringLiteral("reply"));
    store.setValue(kEntries[1], QStringLiteral("pw"));
    store.waitForPendingWrites();
    EXPECT_EQ(keyring->written, kEntries);
    EXPECT_EQ(keyring->mostOutstanding, 1) << "a second prompt while the first is open";
}

TEST(KeyringRefusal, AfterARefusedWriteNothingMoreIsAskedAndTheUserIsToldOnce) {
    auto backend = std::make_unique<PromptingKeyring>();
    PromptingKeyring *keyring = backend.get();
    keyring->refuseWrites = true;
    SecureStore store(kEntries, std::move(backend));
    QSignalSpy told(&store, &SecureStore::cannotRemember);
    store.setValue(kEntries[0], QStringLiteral("reply"));
    store.setValue(kEntries[1], QStringLiteral("pw"));
    store.waitForPendingWrites();
    EXPECT_EQ(keyring->written.size(), 1) << "asked again after the user's Cancel";
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(store.isRefusedForThisRun());
    // This run goes on from memory, and asks nothing more.
    store.setValue(kEntries[1], QStringLiteral("pw2"));
    store.remove(kEntries[0]);
    EXPECT_EQ(store.value(kEntries[1]), QStringLiteral("pw2"));
    EXPECT_EQ(keyring->written.size(), 1);
    EXPECT_EQ(told.count(), 1);
}

TEST(KeyringRefusal, ARefusedReadStopsReadingAndTellsAtTheFirstValueToKeep) {
    auto backend = std::make_unique<PromptingKeyring>();
    PromptingKeyring *keyring = backend.get();
    keyring->refuseReads = true;
    SecureStore store(kEntries, std::move(backend));
    EXPECT_EQ(keyring->reads, 1);
    QSignalSpy told(&store, &SecureStore::cannotRemember);
    EXPECT_EQ(told.count(), 0) << "nothing to keep yet";
    store.setValue(kEntries[1], QStringLiteral("pw"));
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(keyring->written.isEmpty());
}

// The push device token is no value of the user's: its refusal tells nobody, the user
// hears of it when a value of theirs cannot be kept.
TEST(KeyringRefusal, AQuietValueRefusedTellsNobodyUntilTheUserHasSomethingToKeep) {
    auto backend = std::make_unique<PromptingKeyring>();
    PromptingKeyring *keyring = backend.get();
    keyring->refuseWrites = true;
    SecureStore store(kEntries, std::move(backend));
    QSignalSpy told(&store, &SecureStore::cannotRemember);
    const QString token = QString::fromLatin1(kPushDeviceTokenKey);
    store.setValue(token, QStringLiteral("abcd"), SecureStore::IfRefused::KeepQuiet);
    store.waitForPendingWrites();
    EXPECT_TRUE(store.isRefusedForThisRun());
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(store.value(token), QStringLiteral("abcd"));
    store.setValue(token, QStringLiteral("ef01"), SecureStore::IfRefused::KeepQuiet);
    EXPECT_EQ(told.count(), 0);
    store.setValue(kEntries[1], QStringLiteral("pw"));
    EXPECT_EQ(told.count(), 1);

    // A value of the user's waiting behind a refused quiet one is lost too: that is told.
    auto second = std::make_unique<PromptingKeyring>();
    second->refuseWrites = true;
    SecureStore queued(kEntries, std::move(second));
    QSignalSpy queuedTold(&queued, &SecureStore::cannotRemember);
    queued.setValue(token, QStringLiteral("abcd"), SecureStore::IfRefused::KeepQuiet);
    queued.setValue(kEntries[1], QStringLiteral("pw"));
    queued.waitForPendingWrites();
    EXPECT_EQ(queuedTold.count(), 1);
}

TEST(KeyringRefusal, TheNoticeIsAnAlertShownOnce) {
    AppWindow window;
    window.makeKeyAndVisible();
    auto backend = std::make_unique<PromptingKeyring>();
    backend->refuseWrites = true;
    SecureStore store(kEntries, std::move(backend));
    QObject context;
    tellWhenPasswordsCannotBeRemembered(store, &context);
    store.setValue(kEntries[0], QStringLiteral("reply"));
    store.setValue(kEntries[1], QStringLiteral("pw"));
    store.waitForPendingWrites();
    store.setValue(kEntries[1], QStringLiteral("pw2"));
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView *alert = AlertView::visibleAlerts().at(0);
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QString::fromUtf8(kCannotRememberMessage));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("知道了"));
    alert->clickButtonAtIndex(0);
}

} // namespace
} // namespace kestrune::test
