// The login screen against a server that takes the connection and never answers: the
// spinner goes when the transfer time-out ends the request, a tip says why, and the
// screen answers again.
#include <QTest>

#include <gtest/gtest.h>

#include "account/login_view_controller.h"
#include "net/qv_net_api_client.h"
#include "net/user_feedback.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/navigation_controller.h"
#include "platform/text_field.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/hud_probe.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {
namespace {

class LoginTimeOut : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        m_kept = QVNetAPIClient::sharedJsonClient()->replyLimits();
        QVNetAPIClient::sharedJsonClient()->setReplyLimits({500, m_kept.maxReplyBytes});
    }
    void TearDown() override { QVNetAPIClient::sharedJsonClient()->setReplyLimits(m_kept); }

private:
    ReplyLimits m_kept;
};

TEST_F(LoginTimeOut, TheSpinnerGoesAndATipSaysTheNetworkTimedOut) {
    DevServer::Switch silent;
    silent.delayMs = 60000;
    ASSERT_TRUE(server().setSwitch(QStringLiteral("User/Login.do"), silent));
    resetUserFeedback();

    AppWindow window;
    window.makeKeyAndVisible();
    auto *login = new LoginViewController;
    window.setRootViewController(new NavigationController(login));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    login->textField(0)->setText(QStringLiteral("13800138000"));
    login->textField(1)->setText(QStringLiteral("kestrune"));
    login->loginButton()->click();
    EXPECT_TRUE(spinnerShows(login->view()));

    EXPECT_TRUE(waitUntil([&] { return !spinnerShows(login->view()); }));
    EXPECT_TRUE(visibleHudTips().contains(QStringLiteral("网络超时，请稍后再试")));
    // The screen answers again: a second attempt shows its spinner, and ends the same way.
    EXPECT_TRUE(login->loginButton()->isEnabled());
    login->loginButton()->click();
    EXPECT_TRUE(spinnerShows(login->view()));
    EXPECT_TRUE(waitUntil([&] { return !spinnerShows(login->view()); }));
    EXPECT_EQ(server().receivedCount(QStringLiteral("User/Login.do")), 2);
}

} // namespace
} // namespace kestrune::test
