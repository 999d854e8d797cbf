/*
 * Tests Login and UserInfo. It covers what a fresh process has stored, the fields the login form
 * sends, and building UserInfo from a JSON dictionary. It also runs a full login against the
 * fixture's server. That test sends the login, records the reply with Login::doLogin, reads the
 * stored user back, checks that a later request carries the user id as text, and then logs out.
 */
#include "account/login.h"

#include <QJsonObject>
#include <QSettings>

#include "account/secure_store.h"
#include "net/form_data.h"
#include "net/http_request.h"
#include "platform/push_client.h"
#include "tests/support/dev_server_test.h"

namespace kestrune::test {
namespace {

using test::Outcome;

// The fixture supplies server(), which receives the requests and reports what it got.
class LoginState : public test::DevServerTest {};

TEST_F(LoginState, FreshInstallHasNoUser) {
    // Nothing stored under this process's own settings and keychain service yet.
    const UserInfo info = Login::getUserInfo();
    EXPECT_FALSE(info.userId().isValid());
    EXPECT_FALSE(info.userName().isValid());
    EXPECT_FALSE(info.showName().isValid());
    EXPECT_FALSE(info.headImage().isValid());
    EXPECT_FALSE(info.sessionId().isValid());
    EXPECT_FALSE(Login::isLogin());
}

TEST_F(LoginState, FormGivesTheLoginFields) {
    Login form;
    EXPECT_EQ(form.userName(), QString());
    EXPECT_EQ(form.password(), QString());
    EXPECT_FALSE(form.remember_me());
    form.setUserName(QStringLiteral("13800138000"));
    form.setPassword(QStringLiteral("kestrune"));
    // toParams sends the two fields plus fixed version and os entries; remember_me is not sent.
    EXPECT_EQ(form.toParams(), QVariantMap({{"username", "13800138000"},
                                            {"password", "kestrune"},
                                            {"version", "V5.1.3.9"},
                                            {"os", "iOS"}}));
}

TEST_F(LoginState, ModelFromDictionary) {
    // A null member reads as an invalid QVariant, and unknown keys such as extra are ignored.
    // Input that is not an object gives a UserInfo with no user id.
    const UserInfo info = UserInfo::modelObjectWithDictionary(QJsonObject{
        {"userid", 17}, {"username", "u"}, {"showname", QJsonValue::Null}, {"extra", 1}});
    // formValueText gives the text that form data would carry for the numeric id.
    EXPECT_EQ(formValueText(info.userId()), QByteArray("17"));
    EXPECT_EQ(info.userName(), QVariant(QStringLiteral("u")));
    EXPECT_FALSE(info.showName().isValid());
    EXPECT_FALSE(UserInfo::modelObjectWithDictionary(QJsonValue(3)).userId().isValid());
}

// The login road's storage part against the server: the reply recorded, the user read
// back, and the user id sent by a later request as the text 17.
TEST_F(LoginState, LoginReplyIsRecordedAndUsed) {
    Login form;
    form.setUserName(QStringLiteral("13800138000"));
    form.setPassword(QStringLiteral("kestrune"));
    Outcome login;
    // recorder() captures the reply. wait() returns false if no reply arrives, and the assertion
    // then stops the test.
    HTTPRequest::sheadRequest()->request_Login_WithParams(form.toParams(), login.recorder());
    ASSERT_TRUE(login.wait());
    ASSERT_TRUE(login.reply);
    const QJsonObject sent = server().lastReceived(QStringLiteral("User/Login.do"));
    // fields holds the plain entries the server received.
    EXPECT_EQ(sent.value("fields").toObject(),
              QJsonObject({{"username", "13800138000"}, {"version", "V5.1.3.9"}, {"os", "iOS"}}));
    // The server keeps only the password's size.
    EXPECT_EQ(sent.value("secretSizes").toObject(), QJsonObject({{"password", 8}}));

    // doLogin stores the reply, so isLogin and getUserInfo read what was just recorded rather than
    // the form.
    Login::doLogin(login.reply);
    EXPECT_TRUE(Login::isLogin());
    const UserInfo info = Login::getUserInfo();
    EXPECT_EQ(info.userName(), QVariant(QStringLiteral("13800138000")));
    EXPECT_EQ(info.showName(), QVariant(QStringLiteral("王警官")));
    EXPECT_EQ(info.headImage(), QVariant(QStringLiteral("avatar17.png")));
    EXPECT_TRUE(info.sessionId().isValid());

    Outcome member;
    // The stored QVariant id is passed unchanged, and the check below reads how the server
    // received it.
    HTTPRequest::sheadRequest()->request_GetMemberInfo_WithUserID(info.userId(), member.recorder());
    ASSERT_TRUE(member.wait());
    EXPECT_EQ(server()
                  .lastReceived(QStringLiteral("User/useDetailsApp.do"))
                  .value("fields")
                  .toObject()
                  .value("user_id")
                  .toString(),
              QStringLiteral("17"));

    // A login without a reply logs out (clearing the icon badge) but keeps the stored user.
    RemoteNotifications::shared().setApplicationIconBadgeNumber(5);
    Login::doLogin(std::nullopt);
    EXPECT_EQ(RemoteNotifications::shared().applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(Login::isLogin());
    // Logging out this way leaves the stored user name in place.
    EXPECT_EQ(Login::getUserInfo().userName(), QVariant(QStringLiteral("13800138000")));
}

} // namespace
} // namespace kestrune::test
