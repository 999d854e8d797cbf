#pragma once

// Shared by the account screen tests: a phone window with a navigation stack over the
// local server, accounts made and signed in through the real requests, popup-list picks,
// and screenshots kept as artefacts.

#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "account/dept_picker.h"
#include "account/login.h"
#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/hud.h"
#include "platform/navigation_controller.h"
#include "tests/support/app_test_support.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/test_environment.h"
#include "ui/account_view.h"

namespace kestrune::test {

class AccountScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = &appServer();
        ASSERT_TRUE(m_server->isRunning());
        m_server->reset();
        resetAppState();
    }
    void TearDown() override {
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->dismiss();
        delete m_window;
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }

    DevServer &server() { return *m_server; }
    AppWindow *window() const { return m_window; }

    // A new window of the profile whose root is a navigation stack over `root`.
    NavigationController *open(ViewController *root,
                               const DeviceProfile &profile = DeviceProfile{375, 667, 2}) {
        delete m_window;
        DeviceProfile::setCurrent(profile);
        m_window = new AppWindow;
        m_window->makeKeyAndVisible();
        auto *nav = new NavigationController(root);
        m_window->setRootViewController(nav);
        settle(nav);
        return nav;
    }

    // Waits until no push or pop is under way.
    static void settle(NavigationController *nav) {
        (void)QTest::qWaitFor([nav] { return !nav || !nav->isTransitioning(); }, 5000);
        QCoreApplication::processEvents();
    }

    // The navigation stack at the window's root now.
    NavigationController *rootNavigation() const {
        return qobject_cast<NavigationController *>(m_window->rootViewController());
    }

    // Picks a row of the level's list, as a finger would.
    static bool pick(DeptPicker *picker, int level, int row) {
        picker->open(level);
        WQPopupListView *popup = picker->accountView()->popupListView();
        if (!popup->isShowing() || row >= popup->tableView()->numberOfRowsInSection(0))
            return false;
        popup->tableView()->tapRowAtIndexPath({0, row});
        return QTest::qWaitFor([popup] { return !popup->isAnimating(); }, 3000);
    }

    // Waits until the picker's document has arrived.
    static bool waitForDocument(DeptPicker *picker) {
        return QTest::qWaitFor(
            [picker] { return picker->cascade().listFor(kSubBureau).has_value(); }, 10000);
    }

    // Registers an account through the request catalogue.
    static bool registerAccount(const QString &phone, const QString &password,
                                const QString &name = QStringLiteral("测试员")) {
        Outcome outcome;
        HTTPRequest::sheadRequest()->request_Register_WithParams({{"username", phone},
                                                                  {"telNumber", phone},
                                                                  {"password", password},
                                                                  {"showname", name},
                                                                  {"usertype", "1"},
                                                                  {"os", "iOS"}},
                                                                 outcome.recorder());
        return outcome.wait() && outcome.reply.has_value();
    }

    // Logs in through the server and records the login state, as the login screen does.
    static bool signIn(const QString &phone, const QString &password) {
        Login form;
        form.setUserName(phone);
        form.setPassword(password);
        Outcome outcome;
        HTTPRequest::sheadRequest()->request_Login_WithParams(form.toParams(), outcome.recorder());
        if (!outcome.wait() || !outcome.reply)
            return false;
        Login::doLogin(outcome.reply);
        return true;
    }

    // The texts of the alerts on show.
    static QStringList alertMessages() {
        QStringList messages;
        for (AlertView *alert : AlertView::visibleAlerts())
            messages << alert->message();
        return messages;
    }

    // Saves the window as an artefact.
    void screenshot(const QString &name) {
        QCoreApplication::processEvents();
        m_window->snapshot().save(artifactPath(name + QStringLiteral(".png")));
    }

    // Whether a finger at the widget's centre would reach it (nothing lies over it).
    bool reachable(QWidget *widget) const {
        const QPoint centre = widget->mapTo(m_window, widget->rect().center());
        QWidget *hit = m_window->childAt(centre);
        return hit == widget || (hit && widget->isAncestorOf(hit));
    }

    // Whether nothing of the window but its status-bar strip lies over the widget, a child
    // of the window (for what lets taps through, such as a tip).
    bool liesOnTop(QWidget *widget) const {
        const QObjectList children = m_window->children();
        for (qsizetype i = children.indexOf(widget) + 1; i < children.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(children[i]);
            if (above && above != m_window->statusBar() && above->isVisible() &&
                above->geometry().intersects(widget->geometry()))
                return false;
        }
        return widget->parentWidget() == m_window;
    }

    DevServer *m_server = nullptr;
    AppWindow *m_window = nullptr;
};

// The two device sizes screenshots are taken at.
inline const DeviceProfile kSmallPhone{320, 480, 2};
inline const DeviceProfile kLargePhone{414, 736, 3};

// A fresh mobile number for each new account of a test process.
inline QString freshPhone() {
    static int next = 0;
    return QStringLiteral("139%1").arg(QCoreApplication::applicationPid() % 10000 * 100 + next++, 8,
                                       10, QLatin1Char('0'));
}

} // namespace kestrune::test
