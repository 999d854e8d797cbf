/*
 * Tests how a network error becomes user feedback: tipFromError picks the text out of the reply
 * details, and showError shows it as a HUD tip, or only logs it while a banner is up. The banner
 * calls cover query, success and error banners. On a clear bar a success stays 1 s and an error
 * 1.5 s, and a query banner has no limit. A banner asked for while another shows is deferred by
 * half a second and then stays 1.5 s. Timings are measured with test::Clock and polling through
 * test::waitUntil, so the checks are lower bounds.
 */
#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/hud.h"
#include "tests/platform/feedback_fixture.h"
#include "tests/support/test_environment.h"

namespace kestrune::test {
namespace {

using FeedbackTest = test::FeedbackTest;

// Builds an error whose details come from a JSON object; text that is not a JSON object gives an
// empty details map, since the null document's object() is empty.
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
    // The list is static because a capture-less lambda is needed as a plain QtMessageHandler; it
    // is cleared here so each capture starts empty, and two captures alive at once would share it.
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { s_lines << msg; });
    }
    // Puts back whatever handler was installed before, so logging after the test goes where it
    // went before.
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
    // The rules in the table: no error, or an error without details, gives no tip at all; "msg"
    // wins over NSLocalizedDescription, and a null "msg" falls back to it; a number or bool "msg"
    // is given by its text, and an object as compact JSON; an empty or absent "msg" gives an empty
    // tip that is still present; a transport error gives its message.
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
    // Presence is compared first and the texts only when both are present, so a case that wrongly
    // has or lacks a tip is reported without dereferencing an empty optional.
    for (const auto &c : cases) {
        const auto tip = tipFromError(c.error);
        EXPECT_EQ(tip.has_value(), c.tip.has_value()) << c.name;
        if (tip && c.tip) {
            EXPECT_EQ(*tip, *c.tip) << c.name;
        }
    }
}

TEST_F(FeedbackTest, ShowErrorTipsTheTextOnAClearStatusBar) {
    test::Clock clock;
    // true here means the error went to a tip, as the bar held no banner.
    EXPECT_TRUE(showError(replyError(R"({"code":3,"msg":"x"})")));
    EXPECT_EQ(visibleHudTips(), QStringList{"x"});
    // The tip's one second runs on a coarse timer, which may end up to 5 % early.
    EXPECT_GE(clock.when([] { return visibleHudTips().isEmpty(); }), 950);

    // Nothing readable: still "shown", but nothing becomes visible.
    EXPECT_TRUE(showError(replyError(R"({"code":0})")));
    // Neither an empty tip nor no error at all counts as a failure: both return true and nothing
    // becomes visible.
    EXPECT_TRUE(showError(std::nullopt));
    EXPECT_TRUE(visibleHudTips().isEmpty());
}

TEST_F(FeedbackTest, ShowErrorOnlyLogsWhileABannerShows) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    LogCapture log;
    // While the query banner shows, the error is not tipped: showError returns false and writes
    // exactly one log line.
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
    // Progress is clamped to 0 to 1, so 1.7 shows as 1.0 and -0.5 as 0.0, and NaN shows as 0.0.
    for (const Step step : {Step{0.25f, 0.25f}, Step{1.7f, 1.0f}, Step{-0.5f, 0.0f},
                            Step{std::nanf(""), 0.0f}, Step{0.5f, 0.5f}}) {
        showStatusBarProgress(step.given);
        EXPECT_EQ(currentStatusBar().progress, step.shown) << step.given;
    }

    // The query banner has no time limit: it outlives the longest timed banner (1.5 s).
    test::Clock clock;
    // waitUntil gives false once 2000 ms pass with the query banner still up.
    EXPECT_FALSE(test::waitUntil([] { return !currentStatusBar().showing; }, 2000));
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("正在上传采集资料"));

    const qint64 called = clock.elapsed();
    showStatusBarSuccessStr(QStringLiteral("上传成功"));
    // Right after the call, the query banner's text is still on the bar, since the success banner
    // waits.
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("正在上传采集资料"));
    const qint64 shown =
        clock.when([] { return currentStatusBar().text == QStringLiteral("上传成功"); });
    ASSERT_GE(shown, called + 500); // deferred by half a second
    s = currentStatusBar();
    EXPECT_TRUE(s.showing);
    EXPECT_EQ(s.style, BannerStyle::Success);
    EXPECT_FALSE(s.activityIndicator);
    const qint64 gone = clock.when([] { return !currentStatusBar().showing; });
    ASSERT_GE(gone, 0);
    EXPECT_GE(gone - shown, 1500); // the replacement stays 1.5 s, not 1.0
}

TEST_F(FeedbackTest, SuccessOnAClearStatusBarShowsAtOnceForOneSecond) {
    test::Clock clock;
    showStatusBarSuccessStr(QStringLiteral("上传成功"));
    EXPECT_TRUE(currentStatusBar().showing);
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("上传成功"));
    EXPECT_FALSE(currentStatusBar().activityIndicator);
    EXPECT_GE(clock.when([] { return !currentStatusBar().showing; }), 1000);
}

TEST_F(FeedbackTest, ErrorBannerAtOnceOrDeferredWithTheErrorText) {
    test::Clock clock;
    showStatusBarError(replyError(R"({"code":2,"msg":"车牌号码不能为空"})"));
    BannerState s = currentStatusBar();
    EXPECT_TRUE(s.showing);
    EXPECT_EQ(s.style, BannerStyle::Error);
    EXPECT_EQ(s.text, QStringLiteral("车牌号码不能为空"));
    // 1.5 s on a clear bar.
    EXPECT_GE(clock.when([] { return !currentStatusBar().showing; }), 1500);

    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    const qint64 called = clock.elapsed();
    showStatusBarError(NetError::transport("net", 1, "Connection refused"));
    EXPECT_EQ(currentStatusBar().style, BannerStyle::Success);
    EXPECT_GE(clock.when([] { return currentStatusBar().style == BannerStyle::Error; }),
              called + 500);
    s = currentStatusBar();
    EXPECT_EQ(s.style, BannerStyle::Error);
    EXPECT_EQ(s.text, QStringLiteral("Connection refused"));
    EXPECT_FALSE(s.activityIndicator);
}

// The half-second deferral depends only on whether a banner shows at the moment of the call. "b"
// is called at about 700 ms into "a"'s second and still waits 500 ms, to about 1200 ms, even
// though "a" has gone at 1000 ms.
TEST_F(FeedbackTest, DeferralIsDecidedWhenCalled) {
    // A banner shows at the call and is gone before the half second is over: the
    // replacement still waits and then stays 1.5 s.
    test::Clock sinceA;
    showStatusBarSuccessStr(QStringLiteral("a")); // 1.0 s
    // What is tested is a call made late in "a"'s second, so here time is the condition.
    ASSERT_TRUE(test::waitUntil([&sinceA] { return sinceA.elapsed() >= 700; }));
    // The check needs "a" still showing when "b" is called; on a slow machine it may have run out
    // already.
    if (!currentStatusBar().showing)
        GTEST_SKIP() << "the machine was too slow to call while \"a\" still showed";
    test::Clock sinceB;
    showStatusBarSuccessStr(QStringLiteral("b")); // deferred by 0.5 s, then shown 1.5 s
    // "a" runs out and the bar stays clear until "b" comes.
    const qint64 aGone = sinceB.when([] { return !currentStatusBar().showing; });
    ASSERT_GE(aGone, 0);
    const qint64 bShown =
        sinceB.when([] { return currentStatusBar().text == QStringLiteral("b"); });
    EXPECT_GE(bShown, 500);
    const qint64 bGone = sinceB.when([] { return !currentStatusBar().showing; });
    ASSERT_GE(bGone, 0);
    EXPECT_GE(bGone - bShown, 1500);
}

TEST_F(FeedbackTest, AnOlderBannersTimerNeverHidesANewerBanner) {
    showStatusBarSuccessStr(QStringLiteral("old")); // would end at 1.0 s
    // A banner shown with 0 has no time limit, and the old banner's one-second timer must not hide
    // it.
    StatusBanner::instance().show(QStringLiteral("new"), BannerStyle::Success, 0);
    // Past the old banner's second, the new one (without a time limit) still shows.
    EXPECT_FALSE(test::waitUntil([] { return !currentStatusBar().showing; }, 1500));
    EXPECT_TRUE(currentStatusBar().showing);
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("new"));
}

TEST_F(FeedbackTest, DeferredBannerRunsAfterItsCallerHasGone) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    {
        // The QObject is destroyed before the deferred success is due; the banner still appears,
        // so the deferral does not depend on an object living in the caller's scope.
        auto caller = std::make_unique<QObject>();
        showStatusBarSuccessStr(QStringLiteral("上传成功"));
    }
    EXPECT_TRUE(
        test::waitUntil([] { return currentStatusBar().text == QStringLiteral("上传成功"); }));
}

TEST_F(FeedbackTest, BannerFollowsANewKeyWindow) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    AppWindow other;
    other.makeKeyAndVisible();
    showStatusBarProgress(0.5f);
    // After the key window changes, the banner is found in the new window's status bar, placed at
    // 375 by 20.
    auto *banner = other.statusBar()->findChild<QWidget *>(QStringLiteral("statusBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->geometry(), QRect(0, 0, 375, 20));
    EXPECT_EQ(currentStatusBar().progress, 0.5f);
    // Makes the fixture's window key again, so later tests find the banner where they expect it.
    m_window->makeKey();
}

TEST_F(FeedbackTest, ScreenshotsOfTheBannerStyles) {
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    showStatusBarProgress(0.6f);
    // Each snapshot waits until the banner is in place, and keeps the top 750 by 80 pixels.
    ASSERT_TRUE(test::waitUntil([this] { return test::bannerInPlace(*m_window); }));
    m_window->snapshot().copy(0, 0, 750, 80).save(test::artifactPath("platform/banner_query.png"));
    // Resets between styles so the next banner goes onto a clear bar and is not deferred behind
    // the previous one.
    resetUserFeedback();
    showStatusBarSuccessStr(QStringLiteral("上传成功"));
    ASSERT_TRUE(test::waitUntil([this] { return test::bannerInPlace(*m_window); }));
    m_window->snapshot()
        .copy(0, 0, 750, 80)
        .save(test::artifactPath("platform/banner_success.png"));
    resetUserFeedback();
    showStatusBarError(NetError::transport("net", 1, "Connection refused"));
    ASSERT_TRUE(test::waitUntil([this] { return test::bannerInPlace(*m_window); }));
    m_window->snapshot().copy(0, 0, 750, 80).save(test::artifactPath("platform/banner_error.png"));
}

} // namespace
} // namespace kestrune::test

namespace kestrune::test {
namespace {

// Without any window of its own (a process that only talks to the server), feedback
// goes to a hidden window made on demand and destroyed with the application.
TEST(FeedbackWithoutWindow, GoesToAHiddenKeyWindow) {
    // The test is about the hidden window made on demand, which cannot be seen if some window is
    // key already.
    if (AppWindow::existingKeyWindow())
        GTEST_SKIP() << "a window is key already";
    showHudTipStr(QStringLiteral("绑定channel失败"));
    ASSERT_NE(AppWindow::existingKeyWindow(), nullptr);
    EXPECT_FALSE(AppWindow::existingKeyWindow()->isVisible());
    EXPECT_EQ(visibleHudTips(), QStringList{"绑定channel失败"});
    // Clears the feedback so the tip does not reach later tests.
    resetUserFeedback();
}

} // namespace
} // namespace kestrune::test
