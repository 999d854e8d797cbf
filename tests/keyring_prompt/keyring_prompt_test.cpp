// A locked keyring asks for its password at start. The window shows at once, with the
// login screen, while the prompt is open; the last user and the remembered password fill
// in when the keyring answers.
#include <QTest>

#include <gtest/gtest.h>

#include "account/login_view_controller.h"
#include "account/secure_store.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/navigation_controller.h"
#include "platform/text_field.h"
#include "shell/app_delegate.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {
namespace {

// A keyring whose reads wait for the user's answer to its prompt (answerAll).
class LockedKeyring : public SecretBackend {
public:
    void read(const QString &key, Reply reply) override { m_waiting << qMakePair(key, reply); }
    void write(const QString &, const std::optional<QString> &, Reply reply) override {
        reply(Answer::Done, QString());
    }
    // The user typed the keyring's password: every read is answered, now and later.
    void answerAll() {
        m_unlocked = true;
        while (!m_waiting.isEmpty()) {
            const auto [key, reply] = m_waiting.takeFirst();
            answer(key, reply);
        }
    }
    bool isPrompting() const { return !m_unlocked && !m_waiting.isEmpty(); }

private:
    void answer(const QString &key, const Reply &reply) {
        if (key == QString::fromLatin1(kLoginPasswordKey))
            reply(Answer::Done, QStringLiteral("kestrune"));
        else if (key == QString::fromLatin1(kUserDictDataKey))
            reply(Answer::Done, QStringLiteral(R"({"code":1,"success":true,"userid":17,)"
                                               R"("username":"13800138000"})"));
        else
            reply(Answer::NotFound, QString());
    }
    QList<QPair<QString, Reply>> m_waiting;
    bool m_unlocked = false;
};

TEST(KeyringPrompt, TheWindowShowsBeforeTheKeyringAnswers) {
    auto backend = std::make_unique<LockedKeyring>();
    LockedKeyring *keyring = backend.get();
    SecureStore::setSharedBackendForTesting(std::move(backend));

    AppWindow window;
    AppDelegate delegate(&window);
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions({}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(keyring->isPrompting());
    auto *navigation = qobject_cast<NavigationController *>(window.rootViewController());
    ASSERT_NE(navigation, nullptr);
    auto *login = qobject_cast<LoginViewController *>(navigation->topViewController());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(waitUntil([&] { return login->view()->isVisible(); }));
    EXPECT_TRUE(login->textField(0)->text().isEmpty());
    EXPECT_FALSE(login->loginButton()->isEnabled());

    keyring->answerAll();
    ASSERT_TRUE(waitUntil([] { return SecureStore::shared().isLoaded(); }));
    EXPECT_EQ(login->textField(0)->text(), QStringLiteral("13800138000"));
    EXPECT_EQ(login->textField(1)->text(), QStringLiteral("kestrune"));
    EXPECT_TRUE(login->rememberButton()->isSelected());
    EXPECT_TRUE(login->loginButton()->isEnabled());
}

} // namespace
} // namespace kestrune::test
