/*
 * Tests the HUD layer. showHUDAtView puts a full-cover spinner on a view, or on the key window
 * when given null; showHudTipStr lays a text tip over the key window; hideHUD and
 * resetUserFeedback take them away. Each case runs in FeedbackTest, which provides a shown key
 * window and a cleared banner and HUD state, and finds HUDs through Hud::hudsIn. A spinner is
 * expected to swallow taps and stay until hidden. A tip is expected to let taps through and remove
 * itself after about a second, and several tips pile up rather than queue. Because removal is
 * deferred, waits flush DeferredDelete events before checking that a HUD is gone.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include "platform/hud.h"
#include "tests/platform/feedback_fixture.h"
#include "tests/support/test_environment.h"

namespace kestrune::test {
namespace {

using HudTest = test::FeedbackTest;

// The bottom HUD of the view has faded fully in.
bool firstHudFullyShown(const QWidget *view) {
    // hudsIn lists HUDs in child order, so the first entry is the oldest one. An opacity of 1.0
    // means its fade-in has finished.
    const QList<Hud *> huds = Hud::hudsIn(view);
    return !huds.isEmpty() && huds.first()->opacity() == 1.0;
}

TEST_F(HudTest, SpinnerCoversTheViewSwallowsInputAndRemovesItselfWhenHidden) {
    auto *screen = new QWidget(m_window.get());
    // The screen sits below a 64-pixel top area, so window point (150, 184) is (150, 120) in the
    // screen. That point lies inside the button, which spans 100..199 by 100..139.
    screen->setGeometry(0, 64, 375, 603);
    auto *button = new QPushButton(QStringLiteral("tap"), screen);
    button->setGeometry(100, 100, 100, 40);
    screen->show();
    QSignalSpy clicks(button, &QPushButton::clicked);

    QPointer<QWidget> hud = showHUDAtView(screen);
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->parentWidget(), screen);
    // The spinner covers exactly the rect of the view it was put on.
    EXPECT_EQ(hud->geometry(), screen->rect());
    EXPECT_EQ(qobject_cast<Hud *>(hud.data())->mode(), Hud::Mode::Spinner);

    // A tap routed through the window lands on the HUD, not on the button under it.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(150, 184));
    EXPECT_EQ(clicks.count(), 0);

    // It never hides itself: it outlives a tip's second.
    EXPECT_FALSE(test::waitUntil([&hud] { return !hud || !hud->isVisible(); }, 1300));
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->isVisible());

    hideHUD(hud);
    hideHUD(hud); // twice is harmless
    // Hiding may fade out first, so each poll flushes deferred deletes until the QPointer clears.
    EXPECT_TRUE(test::waitUntil([&hud] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return hud.isNull();
    }));
    EXPECT_TRUE(Hud::hudsIn(screen).isEmpty());

    // With the spinner gone, the same tap reaches the button.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(150, 184));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(HudTest, SpinnerWithoutAViewGoesOnTheKeyWindow) {
    QPointer<QWidget> hud = showHUDAtView(nullptr);
    // With a null view, the key window made by the fixture becomes the parent, and the spinner
    // covers all of it.
    EXPECT_EQ(hud->parentWidget(), m_window.get());
    EXPECT_EQ(hud->geometry(), m_window->rect());
    hideHUD(hud);
}

TEST_F(HudTest, TipUsesBoldFifteenPointDetailLineAndTenPointMargin) {
    showHudTipStr(QStringLiteral("请输入密码"));
    const auto huds = Hud::hudsIn(m_window.get());
    ASSERT_EQ(huds.size(), 1);
    Hud *tip = huds.first();
    EXPECT_EQ(tip->mode(), Hud::Mode::Text);
    EXPECT_EQ(tip->detailsText(), QStringLiteral("请输入密码"));
    EXPECT_TRUE(tip->labelText().isEmpty());
    EXPECT_EQ(tip->detailsFont().pixelSize(), 15);
    EXPECT_TRUE(tip->detailsFont().bold());
    EXPECT_EQ(tip->margin(), 10);
    const QFontMetrics fm(tip->detailsFont());
    // The bezel height is the details text height plus the 10-pixel margin above and below, hence
    // +20.
    EXPECT_EQ(tip->bezelRect().height(), fm.boundingRect(tip->detailsText()).height() + 20);
}

TEST_F(HudTest, TipsDoNotQueueASecondLiesOverTheFirstAndBothGoAfterASecond) {
    test::Clock clock;
    showHudTipStr(QStringLiteral("first"));
    // The second comes while the first is still fully shown.
    ASSERT_TRUE(test::waitUntil([this] { return firstHudFullyShown(m_window.get()); }));
    // Records when the second tip is shown, so its own one-second life can be measured from that
    // moment.
    const qint64 second = clock.elapsed();
    showHudTipStr(QStringLiteral("second"));
    // Both tips are visible at once: a new tip does not wait for the previous one to leave.
    EXPECT_EQ(visibleHudTips(), (QStringList{"first", "second"}));
    const auto huds = Hud::hudsIn(m_window.get());
    ASSERT_EQ(huds.size(), 2);
    // Later children lie above earlier ones.
    EXPECT_LT(m_window->children().indexOf(huds[0]), m_window->children().indexOf(huds[1]));

    // Each goes after its own second.
    const qint64 firstGone =
        clock.when([] { return !visibleHudTips().contains(QStringLiteral("first")); });
    // Only a lower bound is checked, since timers never fire early but may fire late.
    EXPECT_GE(firstGone, 1000);
    const qint64 secondGone = clock.when([] { return visibleHudTips().isEmpty(); });
    // The second tip's life is measured from its own start, not from the first tip's.
    EXPECT_GE(secondGone, second + 1000);
    EXPECT_TRUE(test::waitUntil([this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Hud::hudsIn(m_window.get()).isEmpty();
    }));
}

// A tip only tells: a tap while it shows reaches what lies beneath, even under its box.
TEST_F(HudTest, ATapWhileATipShowsReachesTheScreen) {
    auto *screen = new QWidget(m_window.get());
    screen->setGeometry(m_window->rect());
    auto *button = new QPushButton(QStringLiteral("两个提示框叠放"), screen);
    button->setGeometry(m_window->rect().center().x() - 60, m_window->rect().center().y() - 20, 120,
                        40);
    screen->show();
    QSignalSpy clicks(button, &QPushButton::clicked);
    showHudTipStr(QStringLiteral("按钮 1"));
    const auto huds = Hud::hudsIn(m_window.get());
    ASSERT_EQ(huds.size(), 1);
    const QRect box = huds.first()->bezelRect();
    ASSERT_TRUE(box.intersects(button->geometry())); // the tap lands under the tip's box
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    // The tip passes input through to the button beneath its box.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(huds.first()->isVisible()); // the tip stays its second
}

TEST_F(HudTest, EmptyTipShowsNothing) {
    // Both a null string and an empty string produce no tip at all.
    showHudTipStr(QString());
    showHudTipStr(QStringLiteral(""));
    EXPECT_TRUE(Hud::hudsIn(m_window.get()).isEmpty());
}

TEST_F(HudTest, FindResignFirstResponderEndsEditingInTheTree) {
    auto *screen = new QWidget(m_window.get());
    screen->setGeometry(m_window->rect());
    auto *box = new QWidget(screen);
    auto *edit = new QLineEdit(box);
    auto *other = new QLineEdit(screen);
    other->move(0, 100);
    screen->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    ASSERT_TRUE(edit->hasFocus());

    // Clears focus anywhere below the given widget, here in a line edit nested one level down. The
    // text typed into it is kept.
    findResignFirstResponder(screen);
    EXPECT_FALSE(edit->hasFocus());
    // No widget holds focus afterwards, not even the other line edit on the same screen.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    findResignFirstResponder(nullptr); // nothing to do
}

TEST_F(HudTest, ScreenshotOfATipAndASpinner) {
    auto *screen = new QWidget(m_window.get());
    screen->setGeometry(m_window->rect());
    screen->setAutoFillBackground(true);
    // The palette and the stylesheet both make the background white, so the saved images show the
    // HUDs on a plain ground.
    screen->setPalette(QPalette(Qt::white));
    screen->setStyleSheet(QStringLiteral("background: white;"));
    screen->show();
    showHudTipStr(QStringLiteral("手机号码格式不正确"));
    ASSERT_TRUE(test::waitUntil([this] { return firstHudFullyShown(m_window.get()); }));
    m_window->snapshot().save(test::artifactPath("platform/hud_tip.png"));
    // The tip is cleared and its deletion flushed before the spinner is shown, so the second image
    // shows only the spinner.
    resetUserFeedback();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QPointer<Hud> spinner = qobject_cast<Hud *>(showHUDAtView(screen));
    ASSERT_TRUE(spinner);
    // Waits for the spinner's fade-in to reach full opacity before taking the snapshot.
    ASSERT_TRUE(test::waitUntil([&spinner] { return spinner->opacity() == 1.0; }));
    m_window->snapshot().save(test::artifactPath("platform/hud_spinner.png"));
    hideHUD(spinner);
}

} // namespace
} // namespace kestrune::test
