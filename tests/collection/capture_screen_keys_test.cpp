// The capture screen under a physical keyboard: the plate takes capitals, Escape closes the
// colour list without a choice or the plate keyboard, and then goes back.
#include "collection/carting_upload_view_controller.h"

#include <QTest>

#include <gtest/gtest.h>

#include "collection/qv_custom_keyboard.h"
#include "platform/button.h"
#include "platform/keyboard_notifications.h"
#include "platform/text_field.h"
#include "tests/collection/capture_on_stack.h"
#include "tests/support/wait_until.h"
#include "ui/account_view.h"

namespace kestrune::test {
namespace {

class CaptureScreenKeys : public CaptureOnStack {
protected:
    void SetUp() override {
        CaptureOnStack::SetUp();
        openWindow();
        pushScreen(false);
    }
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

TEST_F(CaptureScreenKeys, EscapeClosesThePlateKeyboardThenGoesBack) {
    TextField *plate = m_screen->plateField();
    QPointer<QVCustomKeyboard> keyboard = m_screen->plateKeyboard();
    QTest::mouseClick(plate, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return keyboard->isVisible() && keyboard->y() == 480 - 216; }));
    // As the keyboard's own hide key: the field lets go and the keyboard slides away.
    press(Qt::Key_Escape);
    EXPECT_FALSE(plate->hasFocus());
    ASSERT_EQ(m_nav->topViewController(), m_screen.data());
    ASSERT_TRUE(waitUntil([&] { return keyboard && !keyboard->isVisible(); }));
    EXPECT_EQ(currentInputView(), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(m_nav->topViewController(), m_home);
    // Alt+Left is only ever back, keyboard or not.
    ASSERT_TRUE(waitUntil([&] { return !m_nav->isTransitioning(); }));
    pushScreen(false);
    QTest::mouseClick(m_screen->plateField(), Qt::LeftButton);
    ASSERT_TRUE(m_screen->plateField()->hasFocus());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(m_nav->topViewController(), m_home);
}

} // namespace
} // namespace kestrune::test
