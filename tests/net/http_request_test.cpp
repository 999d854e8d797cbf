/*
 * Tests the fixed requests of HTTPRequest's shared catalogue against the development server: which
 * form fields reach the server, how replies and refusals reach the completion, which tips are
 * shown, and the banner sequence of the vehicle upload. The server records what it receives, and
 * lastReceived and receivedCount read that record. An Outcome collects a completion's reply or
 * error, and wait returns once the completion has run. setSwitch changes how the server answers a
 * path.
 */
#include "net/http_request.h"

#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

#include "net/user_feedback.h"
#include "platform/app_window.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {
namespace {

using test::Outcome;

// A solid 320 × 240 photo, enough for an upload with a body.
QImage samplePhoto() {
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(200, 80, 40));
    return photo;
}

// A shown key window for HUD tips and banners, clean feedback state and no stored push
// binding for each case.
class CatalogueTest : public test::DevServerTest {
protected:
    void SetUp() override {
        test::DevServerTest::SetUp();
        m_window = std::make_unique<AppWindow>(DeviceProfile::defaultProfile());
        m_window->makeKeyAndVisible();
        resetUserFeedback();
        // Removing the stored push binding makes the binding test start with none.
        QSettings().remove(QString::fromLatin1(kPushBindingKey));
    }
    void TearDown() override {
        resetUserFeedback();
        // Deferred deletions run before the window goes, so objects scheduled for deletion are
        // destroyed while it still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_window.reset();
    }
    HTTPRequest *catalogue() { return HTTPRequest::sheadRequest(); }
    bool waitForTip(const QString &text) {
        return QTest::qWaitFor([&text] { return visibleHudTips().contains(text); }, 10000);
    }

    std::unique_ptr<AppWindow> m_window;
};

TEST_F(CatalogueTest, FormFieldsOfTheFixedRequests) {
    Outcome changePwd;
    // The null old password arrives with size 0, and "newpass1" arrives with size 8.
    catalogue()->request_ModifyPwd_WithUserId(17, QVariant(), QStringLiteral("newpass1"),
                                              changePwd.recorder());
    Outcome forget;
    catalogue()->request_Forget_WithUserName(QVariant(), QVariant(), QStringLiteral("13800138000"),
                                             forget.recorder());
    Outcome member;
    catalogue()->request_GetMemberInfo_WithUserID(17.0, member.recorder());
    ASSERT_TRUE(changePwd.wait());
    ASSERT_TRUE(forget.wait());
    ASSERT_TRUE(member.wait());

    const QJsonObject pwd = server().lastReceived(QStringLiteral("UserDo/changePwd.do"));
    EXPECT_EQ(pwd.value("fields").toObject(), QJsonObject({{"user_id", "17"}}));
    // Password fields reach the server's log by size only.
    EXPECT_EQ(pwd.value("secretSizes").toObject(), QJsonObject({{"oldPwd", 0}, {"newPwd", 8}}));
    const QJsonObject reset =
        server().lastReceived(QStringLiteral("UserDo/resetPwd.do")).value("fields").toObject();
    // Null QVariant arguments arrive as empty strings.
    EXPECT_EQ(reset,
              QJsonObject({{"username", ""}, {"showname", ""}, {"telNumber", "13800138000"}}));
    // The user id given as 17.0 is sent as "17".
    EXPECT_EQ(server()
                  .lastReceived(QStringLiteral("User/useDetailsApp.do"))
                  .value("fields")
                  .toObject()
                  .value("user_id")
                  .toString(),
              QStringLiteral("17"));
    ASSERT_TRUE(member.reply);
    EXPECT_EQ(member.reply->toObject().value("data").toObject().value("SHOWNAME").toString(),
              QStringLiteral("王警官"));
    // The refused change (wrong old password) was shown as a tip before the completion ran.
    EXPECT_TRUE(changePwd.error);
    EXPECT_FALSE(changePwd.reply);
    EXPECT_TRUE(waitForTip(QStringLiteral("旧密码错误")));
}

TEST_F(CatalogueTest, AdvertsGiveTheirDataOrNothing) {
    Outcome adverts;
    catalogue()->request_Advertising_WithParams({{QStringLiteral("user_id"), QString()}},
                                                adverts.recorder());
    ASSERT_TRUE(adverts.wait());
    ASSERT_TRUE(adverts.reply);
    EXPECT_FALSE(adverts.error);
    const QJsonArray list = adverts.reply->toArray();
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list.at(0).toObject().contains("SMALLIMGURL"));
    EXPECT_TRUE(list.at(0).toObject().contains("URL"));

    // In "bare" mode the completion gets neither a reply nor an error.
    ASSERT_TRUE(server().setSwitch(QStringLiteral("Advertising/getAdvertisingApp.do"),
                                   {QStringLiteral("bare"), {}, {}, 0}));
    Outcome bare;
    catalogue()->request_Advertising_WithParams({}, bare.recorder());
    ASSERT_TRUE(bare.wait());
    EXPECT_FALSE(bare.reply);
    EXPECT_FALSE(bare.error);
}

// The vehicle upload's banner: the persistent query banner, its progress, then the outcome
// replacing it half a second later.
struct BannerCase {
    const char *name;
    test::DevServer::Switch serverSwitch;
    bool replyExpected;
    bool errorExpected;
    QString finalText;
    BannerStyle finalStyle;
};

TEST_F(CatalogueTest, VehicleUploadBannerSequence) {
    const BannerCase cases[] = {
        {"accepted", {}, true, false, QStringLiteral("上传成功"), BannerStyle::Success},
        {"refused",
         {QStringLiteral("refuse"), QStringLiteral("车牌号码有误"), {}, 0},
         true,
         true,
         QStringLiteral("车牌号码有误"),
         BannerStyle::Error},
        {"transport failure",
         {QStringLiteral("http500"), {}, {}, 0},
         false,
         true,
         QStringLiteral("请求失败：服务器返回状态 500"),
         BannerStyle::Error},
    };
    for (const BannerCase &c : cases) {
        SCOPED_TRACE(c.name);
        resetUserFeedback();
        ASSERT_TRUE(server().setSwitch(QStringLiteral("CarStatic/createApp.do"), c.serverSwitch));

        QList<BannerState> seen;
        // Every banner change is recorded so progress on the query banner can be checked
        // afterwards. The connection is removed at the end of each case because seen belongs to
        // that case alone.
        QObject::connect(&StatusBanner::instance(), &StatusBanner::changed, m_window.get(),
                         [&seen] { seen << currentStatusBar(); });
        Outcome outcome;
        BannerState atCompletion;
        catalogue()->request_CartStatic_WithParams(
            {{QStringLiteral("carCode"), QStringLiteral("沪A12345")}}, samplePhoto(),
            [&](const JsonReply &reply, const std::optional<NetError> &error) {
                // The banner is read before the outcome is recorded, so the check sees the state
                // at the moment of completion.
                atCompletion = currentStatusBar();
                outcome.recorder()(reply, error);
            });
        // The query banner is already showing when the call returns.
        const BannerState query = currentStatusBar();
        EXPECT_TRUE(query.showing);
        EXPECT_EQ(query.text, QStringLiteral("正在上传采集资料"));
        EXPECT_TRUE(query.activityIndicator);

        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(outcome.reply.has_value(), c.replyExpected);
        EXPECT_EQ(outcome.error.has_value(), c.errorExpected);
        // The outcome waits half a second: at completion the query banner still shows.
        EXPECT_EQ(atCompletion.text, QStringLiteral("正在上传采集资料"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return currentStatusBar().text == c.finalText; }, 5000));
        EXPECT_EQ(currentStatusBar().style, c.finalStyle);
        EXPECT_FALSE(currentStatusBar().activityIndicator);
        // Failures during the banner are only logged, never shown as a HUD tip.
        EXPECT_TRUE(visibleHudTips().isEmpty());

        bool progressed = false;
        for (const BannerState &state : seen)
            progressed = progressed || (state.text == query.text && state.progress > 0);
        EXPECT_TRUE(progressed);
        QObject::disconnect(&StatusBanner::instance(), &StatusBanner::changed, m_window.get(),
                            nullptr);
    }
}

TEST_F(CatalogueTest, VehicleUploadWithoutPhotoSendsNothingAndShowsNoBanner) {
    Outcome outcome;
    // An empty QImage is passed as the photo.
    catalogue()->request_CartStatic_WithParams({}, QImage(), outcome.recorder());
    // No request would ever end a query banner shown now, so none is shown.
    EXPECT_FALSE(currentStatusBar().showing);
    // This request serves as a marker: once it has completed, the test judges that no completion
    // came for the photo-less call and that nothing reached the upload path.
    Outcome later;
    catalogue()->request_Advertising_WithParams({}, later.recorder());
    ASSERT_TRUE(later.wait());
    EXPECT_FALSE(outcome.called);
    EXPECT_EQ(server().receivedCount(QStringLiteral("CarStatic/createApp.do")), 0);
}

TEST_F(CatalogueTest, PushBindingNeedsAStoredBinding) {
    // Three stored values that give no binding: nothing, a value that is not a map, and a map
    // without a channel_id. Each one shows a tip and never calls the completion.
    const QVariant unusable[] = {
        QVariant(),
        QVariant(QStringLiteral("not a map")),
        QVariant(QVariantMap{{QStringLiteral("user_id"), QStringLiteral("u")}}),
    };
    for (const QVariant &stored : unusable) {
        SCOPED_TRACE(qPrintable(stored.toString()));
        resetUserFeedback();
        if (stored.isValid())
            QSettings().setValue(QString::fromLatin1(kPushBindingKey), stored);
        Outcome outcome;
        catalogue()->request_banneldBaiduPush_WithUserID(17, outcome.recorder());
        EXPECT_TRUE(waitForTip(QStringLiteral("绑定channel失败")));
        EXPECT_FALSE(outcome.called);
    }
    EXPECT_EQ(server().receivedCount(QStringLiteral("User/updateMsgPushInfo.do")), 0);

    QSettings settings;
    settings.setValue(QString::fromLatin1(kPushBindingKey),
                      QVariantMap{{QStringLiteral("user_id"), QStringLiteral("push-user-1")},
                                  {QStringLiteral("channel_id"), QStringLiteral("4455")}});
    // Synced so the stored binding is in place before the request reads it.
    settings.sync();
    Outcome bound;
    catalogue()->request_banneldBaiduPush_WithUserID(17, bound.recorder());
    ASSERT_TRUE(bound.wait());
    EXPECT_TRUE(bound.reply);
    // user_id comes from the argument and the two push ids come from the stored map.
    EXPECT_EQ(
        server()
            .lastReceived(QStringLiteral("User/updateMsgPushInfo.do"))
            .value("fields")
            .toObject(),
        QJsonObject(
            {{"user_id", "17"}, {"baidu_userid", "push-user-1"}, {"baidu_channelid", "4455"}}));
}

TEST_F(CatalogueTest, DepartmentDocument) {
    Outcome document;
    catalogue()->request_UserDept_Block(document.recorder());
    ASSERT_TRUE(document.wait());
    ASSERT_TRUE(document.reply);
    EXPECT_FALSE(document.error);
    const QJsonObject tree = document.reply->toObject();
    for (const char *level : {"fj", "pcs", "jq", "zrq"})
        EXPECT_TRUE(tree.value(QLatin1String(level)).isObject()) << level;
    EXPECT_FALSE(tree.value("fj").toObject().value("10").toArray().isEmpty());
    // The department document is fetched with GET.
    EXPECT_EQ(server().lastReceived(QStringLiteral("data/dept.json")).value("method").toString(),
              QStringLiteral("GET"));

    // The shared client would take text/plain; the department document's client does not.
    ASSERT_TRUE(
        server().setSwitch(QStringLiteral("data/dept.json"),
                           {QStringLiteral("normal"), {}, QStringLiteral("text/plain"), 0}));
    Outcome plain;
    catalogue()->request_UserDept_Block(plain.recorder());
    ASSERT_TRUE(plain.wait());
    EXPECT_FALSE(plain.reply);
    ASSERT_TRUE(plain.error);
    EXPECT_FALSE(tipFromError(plain.error).value_or(QString()).isEmpty());

    // A charset parameter does not make an accepted type unacceptable.
    ASSERT_TRUE(server().setSwitch(
        QStringLiteral("data/dept.json"),
        {QStringLiteral("normal"), {}, QStringLiteral("text/json; charset=utf-8"), 0}));
    Outcome charset;
    catalogue()->request_UserDept_Block(charset.recorder());
    ASSERT_TRUE(charset.wait());
    EXPECT_TRUE(charset.reply);

    resetUserFeedback();
    ASSERT_TRUE(
        server().setSwitch(QStringLiteral("data/dept.json"), {QStringLiteral("empty"), {}, {}, 0}));
    Outcome empty;
    catalogue()->request_UserDept_Block(empty.recorder());
    EXPECT_TRUE(waitForTip(QStringLiteral("数据获取失败")));
    // Let any stray callback arrive before judging that none came.
    Outcome later;
    catalogue()->request_UserDept_Block(later.recorder());
    // Five receipts of the document mean the later request has also been served. After the posted
    // events are delivered, any stray callback for the empty case would have arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return server().receivedCount(QStringLiteral("data/dept.json")) >= 5; }));
    ASSERT_TRUE(kestrune::test::postedEventsDelivered());
    EXPECT_FALSE(empty.called);
}

TEST_F(CatalogueTest, LoginAndRegisterRoundTrip) {
    Outcome login;
    catalogue()->request_Login_WithParams(
        {{QStringLiteral("username"), QStringLiteral("13800138000")},
         {QStringLiteral("password"), QStringLiteral("kestrune")},
         {QStringLiteral("version"), QStringLiteral("V5.1.3.9")},
         {QStringLiteral("os"), QStringLiteral("iOS")}},
        login.recorder());
    ASSERT_TRUE(login.wait());
    ASSERT_TRUE(login.reply);
    const QJsonObject reply = login.reply->toObject();
    EXPECT_TRUE(reply.value("success").toBool());
    EXPECT_EQ(reply.value("userid").toInt(), 17);
    for (const char *key : {"username", "showname", "headImage", "sessionid"})
        EXPECT_TRUE(reply.contains(QLatin1String(key))) << key;

    Outcome wrong;
    catalogue()->request_Login_WithParams(
        {{QStringLiteral("username"), QStringLiteral("13800138000")},
         {QStringLiteral("password"), QStringLiteral("nope")}},
        wrong.recorder());
    ASSERT_TRUE(wrong.wait());
    ASSERT_TRUE(wrong.error);
    // The wrong password comes back as error code 2 together with its tip.
    EXPECT_EQ(wrong.error->code, 2);
    EXPECT_TRUE(waitForTip(QStringLiteral("用户名或密码错误")));

    Outcome registered;
    catalogue()->request_Register_WithParams(
        {{QStringLiteral("username"), QStringLiteral("13900001111")},
         {QStringLiteral("password"), QStringLiteral("secret_1")},
         {QStringLiteral("telNumber"), QStringLiteral("13900001111")},
         {QStringLiteral("showname"), QStringLiteral("李四")},
         {QStringLiteral("usertype"), QStringLiteral("8")},
         {QStringLiteral("fj"), QStringLiteral("1001")},
         {QStringLiteral("zrq"), QString()}},
        registered.recorder());
    ASSERT_TRUE(registered.wait());
    EXPECT_TRUE(registered.reply);
    Outcome again;
    // Logging in with the newly registered account shows that the server kept it.
    catalogue()->request_Login_WithParams(
        {{QStringLiteral("username"), QStringLiteral("13900001111")},
         {QStringLiteral("password"), QStringLiteral("secret_1")}},
        again.recorder());
    ASSERT_TRUE(again.wait());
    EXPECT_TRUE(again.reply);
}

} // namespace
} // namespace kestrune::test
