#pragma once

// The capture screen as the home grid opens it: pushed on a navigation stack over another
// screen, in a 320x480 window (the smallest phone, where the keyboard covers the most).

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "account/login.h"
#include "collection/carting_upload_view_controller.h"
#include "platform/app_window.h"
#include "platform/navigation_controller.h"
#include "tests/support/dev_server_test.h"

namespace kestrune::test {

class CaptureOnStack : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        Login::doLogin(QJsonObject{{"code", 1}, {"success", true}, {"userid", 17}});
        DeviceProfile::setCurrent(*DeviceProfile::fromName(QStringLiteral("320x480")));
    }
    void TearDown() override {
        delete m_window;
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }
    // The window with the home screen, laid out first at `firstSize` (the phone's size
    // unless told), active.
    void openWindow(const QSize &firstSize = QSize()) {
        m_window = new AppWindow;
        if (firstSize.isValid())
            m_window->setFixedSize(firstSize);
        m_home = new ViewController;
        m_nav = new NavigationController(m_home);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    }
    void pushScreen(bool animated) {
        m_screen = new CartingUploadViewController;
        m_nav->pushViewController(m_screen, animated);
    }
    void press(Qt::Key key) { QTest::keyClick(m_window->windowHandle(), key); }

    AppWindow *m_window = nullptr;
    ViewController *m_home = nullptr;
    NavigationController *m_nav = nullptr;
    QPointer<CartingUploadViewController> m_screen;
};

} // namespace kestrune::test
