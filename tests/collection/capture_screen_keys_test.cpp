// The capture screen under a physical keyboard: the plate takes capitals, Escape closes the
// colour list without a choice and then goes back.
#include "collection/carting_upload_view_controller.h"

#include <QTest>

#include <gtest/gtest.h>

#include "account/login.h"
#include "collection/qv_custom_keyboard.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/navigation_controller.h"
#include "platform/text_field.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/wait_until.h"
#include "ui/account_view.h"

namespace kestrune::test {
namespace {

class CaptureScreenKeys : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        Login::doLogin(QJsonObject{{"code", 1}, {"success", true}, {"userid", 17}});
        DeviceProfile::setCurrent(*DeviceProfile::fromName(QStringLiteral("320x480")));
        m_window = new AppWindow;
        m_home = new ViewController;
        m_nav = new NavigationController(m_home);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
        m_screen = new CartingUploadViewController;
        m_nav->pushViewController(m_screen, false);
    }
    void TearDown() override {
        delete m_window;
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }
    void press(Qt::Key key) { QTest::keyClick(m_window->windowHandle(), key); }

    AppWindow *m_window = nullptr;
    ViewController *m_home = nullptr;
    NavigationController *m_nav = nullptr;
    QPointer<CartingUploadViewController> m_screen;
};

TEST_F(CaptureScreenKeys, PlateTypedOnAKeyboardTakesCapitals) {
    TextField *plate = m_screen->plateField();
    QTest::mouseClick(plate, Qt::LeftButton);
    ASSERT_TRUE(plate->hasFocus());
    // The province from the plate keyboard, the rest from the physical keyboard.
    QVCustomKeyboard *keyboard = m_screen->plateKeyboard();
    for (Button *key : keyboard->characterKeys())
        if (key->title() == QStringLiteral("苏"))
            keyboard->characterClick(key);
    ASSERT_EQ(plate->text(), QStringLiteral("苏"));
    QTest::keyClicks(plate, QStringLiteral("eb68w9"));
    EXPECT_EQ(plate->text(), QStringLiteral("苏EB68W9"));
    EXPECT_EQ(m_screen->cartCollection().carCode, QStringLiteral("苏EB68W9"));
    EXPECT_EQ(m_screen->cartCollection().autoCarCode, QStringLiteral("苏EB68W9"));
    // A paste is taken the same way, at the cursor.
    plate->clear();
    plate->insert(QStringLiteral("粤bu36v2"));
    EXPECT_EQ(plate->text(), QStringLiteral("粤BU36V2"));
}

TEST_F(CaptureScreenKeys, EscapeClosesTheColourListThenGoesBack) {
    m_screen->colourButton()->click();
    WQPopupListView *popup = m_screen->accountView()->popupListView();
    ASSERT_TRUE(popup->isShowing());
    press(Qt::Key_Escape);
    EXPECT_FALSE(popup->isShowing());
    EXPECT_EQ(m_screen->colourButton()->title(), QStringLiteral("蓝牌"));
    EXPECT_EQ(m_nav->topViewController(), m_screen.data());
    ASSERT_TRUE(waitUntil([popup] { return !popup->isAnimating(); }, 5000));
    press(Qt::Key_Escape);
    EXPECT_EQ(m_nav->topViewController(), m_home);
}

} // namespace
} // namespace kestrune::test
