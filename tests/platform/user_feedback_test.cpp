#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/hud.h"
#include "tests/platform/feedback_fixture.h"
#include "tests/support/test_environment.h"

namespace kestrune {
namespace {

using FeedbackTest = test::FeedbackTest;

NetError replyError(const QByteArray &json) {
    NetError e;
    e.domain = QStringLiteral("http://127.0.0.1/kvrx/");
    e.details = QJsonDocument::fromJson(json).object().toVariantMap();
    e.hasDetails = true;
    return e;
}

// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { s_lines << msg; });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

TEST(TipFromError, Table) {
    NetError noDetails;
    noDetails.code = 0;
    struct Case {
        const char *name;
        std::optional<NetError> error;
        std::optional<QString> tip;
    };
    const Case cases[] = {
        {"no error", std::nullopt, std::nullopt},
        {"no details", noDetails, std::nullopt},
        {"msg text", replyError(R"({"code":3,"msg":"x"})"), QStringLiteral("x")},
        {"msg before description",
         replyError(R"({"code":2,"msg":"拒绝","NSLocalizedDescription":"d"})"),
         QStringLiteral("拒绝")},
        {"null msg falls to description",
         replyError(R"({"code":2,"msg":null,"NSLocalizedDescription":"d"})"), QStringLiteral("d")},
        {"null msg alone", replyError(R"({"code":2,"msg":null})"), QString()},
        {"number msg by its text", replyError(R"({"code":2,"msg":17})"), QStringLiteral("17")},
        {"bool msg by its text", replyError(R"({"code":2,"msg":true})"), QStringLiteral("true")},
        {"object msg as JSON", replyError(R"({"code":2,"msg":{"a":1}})"),
         QStringLiteral("{\"a\":1}")},
        {"empty msg", replyError(R"({"code":2,"msg":""})"), QString()},
        {"no msg", replyError(R"({"code":0})"), QString()},
        {"transport", NetError::transport("net", 99, "Connection refused"),
         QStringLiteral("Connection refused")},
    };
    for (const auto &c : cases) {
        const auto tip = tipFromError(c.error);
        EXPECT_EQ(tip.has_value(), c.tip.has_value()) << c.name;
        if (tip && c.tip) {
            EXPECT_EQ(*tip, *c.tip) << c.name;
        }
    }
}

TEST_F(FeedbackTest, ShowErrorTipsTheTextOnAClearStatusBar) {
    EXPECT_TRUE(showError(replyError(R"({"code":3,"msg":"x"})")));
    EXPECT_EQ(visibleHudTips(), QStringList{"x"});
    QTest::qWait(1000 + Hud::kFadeMs + 200);
    EXPECT_TRUE(visibleHudTips().isEmpty());

    // Nothing readable: still "shown", but nothing becomes visible.
    EXPECT_TRUE(showError(replyError(R"({"code":0})")));
    EXPECT_TRUE(showError(std::nullopt));
    EXPECT_TRUE(visibleHudTips().isEmpty());
}

TEST_F(FeedbackTest, ShowErrorOnlyLogsWhileABannerShows) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    LogCapture log;
    EXPECT_FALSE(showError(replyError(R"({"code":2,"msg":"失败"})")));
    EXPECT_TRUE(visibleHudTips().isEmpty());
    EXPECT_EQ(log.lines(), QStringList{QString::fromUtf8(kErrorHiddenByBannerLog)});
}

TEST_F(FeedbackTest, QueryBannerWithProgressThenDeferredSuccess) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    BannerState s = currentStatusBar();
    EXPECT_TRUE(s.showing);
    EXPECT_EQ(s.text, QStringLiteral("正在上传采集资料"));
    EXPECT_EQ(s.style, BannerStyle::Success);
    EXPECT_TRUE(s.activityIndicator);
    EXPECT_EQ(s.progress, 0.0f);

    struct Step {
        float given;
        float shown;
    };
    for (const Step step : {Step{0.25f, 0.25f}, Step{1.7f, 1.0f}, Step{-0.5f, 0.0f},
                            Step{std::nanf(""), 0.0f}, Step{0.5f, 0.5f}}) {
        showStatusBarProgress(step.given);
        EXPECT_EQ(currentStatusBar().progress, step.shown) << step.given;
    }

    QTest::qWait(3000); // the query banner has no time limit
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("正在上传采集资料"));

    test::Clock clock;
    showStatusBarSuccessStr(QStringLiteral("上传成功"));
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("正在上传采集资料"));
    clock.waitUntil(250);
    s = currentStatusBar();
    if (clock.before(500)) {
        EXPECT_EQ(s.text, QStringLiteral("正在上传采集资料"));
    }
    clock.waitUntil(750);
    s = currentStatusBar();
    EXPECT_TRUE(s.showing);
    EXPECT_EQ(s.text, QStringLiteral("上传成功"));
    EXPECT_EQ(s.style, BannerStyle::Success);
    EXPECT_FALSE(s.activityIndicator);
    clock.waitUntil(1500); // the replacement stays 1.5 s, not 1.0
    s = currentStatusBar();
    if (clock.before(2000)) {
        EXPECT_TRUE(s.showing);
    }
    clock.waitUntil(2300);
    EXPECT_FALSE(currentStatusBar().showing);
}

TEST_F(FeedbackTest, SuccessOnAClearStatusBarShowsAtOnceForOneSecond) {
    test::Clock clock;
    showStatusBarSuccessStr(QStringLiteral("上传成功"));
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("上传成功"));
    EXPECT_FALSE(currentStatusBar().activityIndicator);
    clock.waitUntil(700);
    const bool showing = currentStatusBar().showing;
    if (clock.before(1000)) {
        EXPECT_TRUE(showing);
    }
    clock.waitUntil(1300);
    EXPECT_FALSE(currentStatusBar().showing);
}

TEST_F(FeedbackTest, ErrorBannerAtOnceOrDeferredWithTheErrorText) {
    test::Clock clock;
    showStatusBarError(replyError(R"({"code":2,"msg":"车牌号码不能为空"})"));
    BannerState s = currentStatusBar();
    EXPECT_EQ(s.style, BannerStyle::Error);
    EXPECT_EQ(s.text, QStringLiteral("车牌号码不能为空"));
    clock.waitUntil(1200);
    s = currentStatusBar();
    if (clock.before(1500)) {
        EXPECT_TRUE(s.showing); // 1.5 s on a clear bar
    }
    clock.waitUntil(1800);
    EXPECT_FALSE(currentStatusBar().showing);

    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    showStatusBarError(NetError::transport("net", 1, "Connection refused"));
    EXPECT_EQ(currentStatusBar().style, BannerStyle::Success);
    QTest::qWait(750);
    s = currentStatusBar();
    EXPECT_EQ(s.style, BannerStyle::Error);
    EXPECT_EQ(s.text, QStringLiteral("Connection refused"));
    EXPECT_FALSE(s.activityIndicator);
}

TEST_F(FeedbackTest, DeferralIsDecidedWhenCalled) {
    // A banner shows at the call and is gone before the half second is over: the
    // replacement still waits and then stays 1.5 s.
    test::Clock clock;
    showStatusBarSuccessStr(QStringLiteral("a")); // 1.0 s
    clock.waitUntil(700);
    ASSERT_TRUE(currentStatusBar().showing);
    showStatusBarSuccessStr(QStringLiteral("b")); // deferred by 0.5 s, then shown 1.5 s
    test::Clock sinceB;
    clock.waitUntil(1150); // "a" ran out
    BannerState s = currentStatusBar();
    if (sinceB.before(500)) {
        EXPECT_FALSE(s.showing);
    }
    sinceB.waitUntil(750);
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("b"));
    sinceB.waitUntil(1750);
    s = currentStatusBar();
    if (sinceB.before(2000)) {
        EXPECT_TRUE(s.showing);
    }
}

TEST_F(FeedbackTest, AnOlderBannersTimerNeverHidesANewerBanner) {
    showStatusBarSuccessStr(QStringLiteral("old")); // would end at 1.0 s
    QTest::qWait(400);
    StatusBanner::instance().show(QStringLiteral("new"), BannerStyle::Success, 0);
    QTest::qWait(1000); // past the old banner's second
    EXPECT_TRUE(currentStatusBar().showing);
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("new"));
}

TEST_F(FeedbackTest, DeferredBannerRunsAfterItsCallerHasGone) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    {
        auto caller = std::make_unique<QObject>();
        showStatusBarSuccessStr(QStringLiteral("上传成功"));
    }
    QTest::qWait(750);
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("上传成功"));
}

TEST_F(FeedbackTest, BannerFollowsANewKeyWindow) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    AppWindow other;
    other.makeKeyAndVisible();
    showStatusBarProgress(0.5f);
    auto *banner = other.statusBar()->findChild<QWidget *>(QStringLiteral("statusBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->geometry(), QRect(0, 0, 375, 20));
    EXPECT_EQ(currentStatusBar().progress, 0.5f);
    window->makeKey();
}

TEST_F(FeedbackTest, ScreenshotsOfTheBannerStyles) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    showStatusBarProgress(0.6f);
    QTest::qWait(400);
    window->snapshot().copy(0, 0, 750, 80).save(test::artifactPath("platform/banner_query.png"));
    resetUserFeedback();
    showStatusBarSuccessStr(QStringLiteral("上传成功"));
    QTest::qWait(400);
    window->snapshot().copy(0, 0, 750, 80).save(test::artifactPath("platform/banner_success.png"));
    resetUserFeedback();
    showStatusBarError(NetError::transport("net", 1, "Connection refused"));
    QTest::qWait(400);
    window->snapshot().copy(0, 0, 750, 80).save(test::artifactPath("platform/banner_error.png"));
}

} // namespace
} // namespace kestrune

namespace kestrune {
namespace {

// Without any window of its own (a process that only talks to the server), feedback
// goes to a hidden window made on demand and destroyed with the application.
TEST(FeedbackWithoutWindow, GoesToAHiddenKeyWindow) {
    if (AppWindow::existingKeyWindow())
        GTEST_SKIP() << "a window is key already";
    showHudTipStr(QStringLiteral("绑定channel失败"));
    ASSERT_NE(AppWindow::existingKeyWindow(), nullptr);
    EXPECT_FALSE(AppWindow::existingKeyWindow()->isVisible());
    EXPECT_EQ(visibleHudTips(), QStringList{"绑定channel失败"});
    resetUserFeedback();
}

} // namespace
} // namespace kestrune
