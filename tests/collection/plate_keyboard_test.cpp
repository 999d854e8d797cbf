/*
 * Tests the licence-plate keyboard at two levels. The pure layout functions are checked against
 * exact key rectangles at widths 320 and 375, along with the keytop balloon image for each edge
 * kind. A live QVCustomKeyboard is then bound to a TextField in a 320x480 window. Through
 * simulated mouse presses, moves and releases, those tests check text insertion, change
 * notifications, input clicks, the deferred switch from the province page to the letter page, the
 * balloon that follows the finger, and the contrast of the hide and delete pictures in a window
 * snapshot.
 */
#include "collection/qv_custom_keyboard.h"

#include <cmath>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

#include "collection/plate_keytop.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/input_click.h"
#include "platform/keyboard_notifications.h"
#include "platform/text_field.h"

namespace kestrune::test {
namespace {

// Compares each edge within 1e-3 rather than with QRectF equality, because the expected frames are
// rounded fractions such as 36.23333.
void expectFrame(const QRectF &actual, const QRectF &expected, const std::string &what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << what;
}

// Returns a null QRectF when the page has no such key, so a missing key fails against its expected
// frame instead of crashing.
QRectF functionFrame(const PlateKeyboardLayout &layout, PlateFunctionKey key) {
    for (const auto &f : layout.functionKeys)
        if (f.key == key)
            return f.frame;
    return {};
}

// Rows start at y 2, 56, 110 and 164, a 54-point pitch of 50-point keys. At 320 the last top key
// sits at 320 - 30.2 = 289.8, flush right, and the second province row starts half a key in, at
// 15.1.
TEST(PlateKeyboardLayout, KeyRectanglesAt320And375) {
    struct KeyCase {
        qreal width;
        PlateKeyboardPage page;
        int index;
        const char *title;
        QRectF frame;
    };
    using P = PlateKeyboardPage;
    const KeyCase keys[] = {
        // 320: k = 30.2, k2 = 36.2333
        {320, P::Province, 0, "琼", {0, 2, 30.2, 50}},
        {320, P::Province, 9, "黑", {289.8, 2, 30.2, 50}},
        {320, P::Province, 10, "鲁", {15.1, 56, 30.2, 50}},
        {320, P::Province, 18, "辽", {272.7, 56, 30.2, 50}},
        {320, P::Province, 19, "浙", {47.3, 110, 30.2, 50}},
        {320, P::Province, 25, "闽", {240.5, 110, 30.2, 50}},
        {320, P::Province, 26, "甘", {64.4, 164, 36.23333, 50}},
        {320, P::Province, 30, "藏", {217.33333, 164, 36.23333, 50}},
        {320, P::Letter, 0, "1", {0, 2, 30.2, 50}},
        {320, P::Letter, 9, "0", {289.8, 2, 30.2, 50}},
        {320, P::Letter, 10, "Q", {0, 56, 30.2, 50}},
        {320, P::Letter, 19, "P", {289.8, 56, 30.2, 50}},
        {320, P::Letter, 20, "A", {0, 110, 30.2, 50}},
        {320, P::Letter, 28, "L", {257.6, 110, 30.2, 50}},
        {320, P::Letter, 29, "Z", {47.3, 164, 30.2, 50}},
        {320, P::Letter, 35, "M", {240.5, 164, 30.2, 50}},
        // 375: k = 35.7, k2 = 42.65
        {375, P::Province, 9, "黑", {339.3, 2, 35.7, 50}},
        {375, P::Province, 10, "鲁", {17.85, 56, 35.7, 50}},
        {375, P::Province, 18, "辽", {319.45, 56, 35.7, 50}},
        {375, P::Province, 19, "浙", {55.55, 110, 35.7, 50}},
        {375, P::Province, 25, "闽", {281.75, 110, 35.7, 50}},
        {375, P::Province, 26, "甘", {75.4, 164, 42.65, 50}},
        {375, P::Province, 30, "藏", {254.0, 164, 42.65, 50}},
        {375, P::Letter, 19, "P", {339.3, 56, 35.7, 50}},
        {375, P::Letter, 28, "L", {301.6, 110, 35.7, 50}},
        {375, P::Letter, 29, "Z", {55.55, 164, 35.7, 50}},
        {375, P::Letter, 35, "M", {281.75, 164, 35.7, 50}},
    };
    for (const KeyCase &c : keys) {
        const PlateKeyboardLayout layout = plateKeyboardLayout(c.width, c.page);
        // The province page has 31 keys and the letter page 36; checking this first keeps at()
        // within range.
        ASSERT_EQ(layout.characterKeys.size(), c.page == P::Province ? 31 : 36);
        const PlateCharacterKey &key = layout.characterKeys.at(c.index);
        const std::string what = std::to_string(int(c.width)) + " key " + std::to_string(c.index);
        EXPECT_EQ(key.title, QString::fromUtf8(c.title)) << what;
        expectFrame(key.frame, c.frame, what);
    }

    struct FunctionCase {
        qreal width;
        PlateKeyboardPage page;
        PlateFunctionKey key;
        QRectF frame;
    };
    using F = PlateFunctionKey;
    const FunctionCase functions[] = {
        {320, P::Province, F::Hide, {0, 110, 45.3, 50}},
        {320, P::Province, F::Delete, {272.7, 110, 47.3, 50}},
        {320, P::Province, F::Switch, {0, 164, 62.4, 50}},
        {320, P::Province, F::Done, {255.56667, 164, 66.4, 50}},
        {320, P::Letter, F::Delete, {289.8, 110, 30.2, 50}},
        {320, P::Letter, F::Switch, {0, 164, 45.3, 50}},
        {320, P::Letter, F::Done, {272.7, 164, 47.3, 50}},
        {375, P::Province, F::Hide, {0, 110, 53.55, 50}},
        {375, P::Province, F::Delete, {319.45, 110, 55.55, 50}},
        {375, P::Province, F::Switch, {0, 164, 73.4, 50}},
        {375, P::Province, F::Done, {298.65, 164, 77.4, 50}},
        {375, P::Letter, F::Delete, {339.3, 110, 35.7, 50}},
        {375, P::Letter, F::Switch, {0, 164, 53.55, 50}},
        {375, P::Letter, F::Done, {319.45, 164, 55.55, 50}},
    };
    for (const FunctionCase &c : functions) {
        const PlateKeyboardLayout layout = plateKeyboardLayout(c.width, c.page);
        expectFrame(functionFrame(layout, c.key), c.frame,
                    std::to_string(int(c.width)) + " function " + std::to_string(int(c.key)));
    }
    // The letter page has only Delete, Switch and Done, so the Hide case is listed only for the
    // province page.
    EXPECT_EQ(plateKeyboardLayout(320, P::Letter).functionKeys.size(), 3); // no hide key
}

// Kind 2 is expected for keys on the left edge, 0 for the right edge, and 1 elsewhere, including
// 鲁, which opens an indented row.
TEST(PlateKeyboardLayout, BalloonStemsFollowTheKeyboardEdges) {
    using P = PlateKeyboardPage;
    EXPECT_EQ(plateKeytopKind(P::Letter, 0), 2);    // "1"
    EXPECT_EQ(plateKeytopKind(P::Letter, 9), 0);    // "0"
    EXPECT_EQ(plateKeytopKind(P::Letter, 4), 1);    // "5"
    EXPECT_EQ(plateKeytopKind(P::Letter, 10), 2);   // "Q"
    EXPECT_EQ(plateKeytopKind(P::Letter, 19), 0);   // "P"
    EXPECT_EQ(plateKeytopKind(P::Letter, 20), 2);   // "A"
    EXPECT_EQ(plateKeytopKind(P::Province, 0), 2);  // 琼
    EXPECT_EQ(plateKeytopKind(P::Province, 9), 0);  // 黑
    EXPECT_EQ(plateKeytopKind(P::Province, 10), 1); // 鲁 (indented row)
    for (int kind : {0, 1, 2}) {
        // At scale 2 the 164x248 image is 82x124 points, and each probe is in points multiplied by
        // 2.
        const QImage image = createKeytopImageWithKind(kind, 2);
        EXPECT_EQ(image.size(), QSize(164, 248));
        // The stem's bottom row is filled only under its own place.
        const int y = 110 * 2;
        // Each kind's stem starts at a different point, so a pixel 16 points into the stem is
        // filled, while pixels 4 points before it and 36 points after it are clear.
        const int stemLeft = kind == 2 ? 15 : kind == 1 ? 25 : 35;
        EXPECT_GT(qAlpha(image.pixel((stemLeft + 16) * 2, y)), 200) << kind;
        EXPECT_EQ(qAlpha(image.pixel((stemLeft - 4) * 2, y)), 0) << kind;
        EXPECT_EQ(qAlpha(image.pixel((stemLeft + 36) * 2, y)), 0) << kind;
        EXPECT_GT(qAlpha(image.pixel(41 * 2, 30 * 2)), 200) << kind; // the body
    }
}

// A keyboard bound to a field in a phone window, with notification and click counters.
class PlateKeyboardTest : public ::testing::Test {
protected:
    // The 320x480 profile must be current before the window is built, so that the keyboard's
    // 320x216 geometry in the tests below follows from it.
    void SetUp() override {
        DeviceProfile::setCurrent(*DeviceProfile::fromName(QStringLiteral("320x480")));
        m_window = new AppWindow;
        m_field = new TextField(m_window);
        m_field->setGeometry(90, 215, 170, 30);
        m_keyboard = new QVCustomKeyboard;
        m_keyboard->setTextView(m_field);
        m_window->show();
        m_field->becomeFirstResponder();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
        // The window is the context object, so the lambda is disconnected when TearDown deletes
        // the window. Changes from any other field are ignored.
        QObject::connect(KeyboardNotifications::instance(),
                         &KeyboardNotifications::textFieldTextDidChange, m_window,
                         [this](QObject *field) {
                             if (field == m_field)
                                 ++m_changes;
                         });
    }
    // The keyboard is deleted before the window. If the window has already destroyed it as a
    // child, the QPointer is null and delete does nothing. The default profile is then restored
    // for later tests.
    void TearDown() override {
        delete m_keyboard;
        delete m_window;
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }

    // The centre is in the keyboard's coordinates, which is where the QTest mouse events are
    // aimed. An unknown title records a failure and returns (0,0).
    QPoint centreOf(const QString &title) const {
        for (Button *key : m_keyboard->characterKeys())
            if (key->title() == title)
                return key->geometry().center();
        ADD_FAILURE() << "no key " << title.toStdString();
        return {};
    }
    void tap(const QString &title) {
        // The press and the release land on the same key, so this types that key; the balloon test
        // below moves between them.
        QTest::mousePress(m_keyboard, Qt::LeftButton, {}, centreOf(title));
        QTest::mouseRelease(m_keyboard, Qt::LeftButton, {}, centreOf(title));
    }
    // Lets the keyboard's pending automatic switches run.
    void letPendingSwitchRun() {
        ASSERT_TRUE(waitUntil([this] { return m_keyboard->pendingAutoSwitches() == 0; }, 10000));
    }

    AppWindow *m_window = nullptr;
    TextField *m_field = nullptr;
    QPointer<QVCustomKeyboard> m_keyboard; // on the window once it is up
    int m_changes = 0;
};

// The keyboard attaches to the window and settles at the bottom edge: 480 - 216 = 264.
TEST_F(PlateKeyboardTest, IsTheFieldsInputPanelAtTheWindowBottom) {
    EXPECT_EQ(m_field->inputView(), m_keyboard);
    ASSERT_TRUE(waitUntil(
        [this] { return m_keyboard->isVisible() && m_keyboard->geometry().top() == 480 - 216; },
        10000));
    EXPECT_EQ(m_keyboard->parentWidget(), m_window);
    EXPECT_EQ(m_keyboard->geometry(), QRect(0, 264, 320, 216));
    EXPECT_EQ(m_keyboard->characterKeys().size(), 31);
}

TEST_F(PlateKeyboardTest, AProvinceTapInsertsSignalsAndTurnsToTheLetterPage) {
    const int clicks = inputClickCount();
    tap(QStringLiteral("京"));
    EXPECT_EQ(m_field->text(), QStringLiteral("京"));
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(inputClickCount(), clicks + 1);
    // The page turn is deferred, so right after the tap the province page is still showing; the
    // wait below sees it change.
    EXPECT_TRUE(m_keyboard->isProvinceInput()); // not at once
    ASSERT_TRUE(waitUntil([this] { return !m_keyboard->isProvinceInput(); }, 10000));
    EXPECT_EQ(m_keyboard->characterKeys().size(), 36);
    EXPECT_EQ(m_keyboard->functionKey(PlateFunctionKey::Switch)->title(), QStringLiteral("中文"));

    tap(QStringLiteral("A"));
    // Letters keep the letter page; waiting for pending switches proves none turns it back.
    letPendingSwitchRun();
    EXPECT_FALSE(m_keyboard->isProvinceInput());
    EXPECT_EQ(m_field->text(), QStringLiteral("京A"));
    EXPECT_EQ(m_changes, 2);
}

TEST_F(PlateKeyboardTest, TheBalloonFollowsTheFingerAndTheReleaseTypesTheLastKey) {
    // Switches to the letter page first, so that Q and W exist.
    m_keyboard->changeBtnInput();
    const int clicks = inputClickCount();
    QTest::mousePress(m_keyboard, Qt::LeftButton, {}, centreOf(QStringLiteral("Q")));
    ASSERT_NE(m_keyboard->balloon(), nullptr);
    EXPECT_EQ(m_keyboard->balloon()->title(), QStringLiteral("Q"));
    // Q opens the second row at the left edge, so its balloon is kind 2; W is inside the row and
    // gets kind 1.
    EXPECT_EQ(m_keyboard->balloon()->kind(), 2);
    QTest::mouseMove(m_keyboard, centreOf(QStringLiteral("W")));
    ASSERT_NE(m_keyboard->balloon(), nullptr);
    EXPECT_EQ(m_keyboard->balloon()->title(), QStringLiteral("W"));
    EXPECT_EQ(m_keyboard->balloon()->kind(), 1);
    // Its stem stands on the key: 27 points to the left, 71 above.
    const QPoint keyInWindow = m_keyboard->balloonKey()->mapTo(m_window, QPoint(0, 0));
    EXPECT_NEAR(m_keyboard->balloon()->x(), keyInWindow.x() - 27, 1);
    EXPECT_NEAR(m_keyboard->balloon()->y(), keyInWindow.y() - 71, 1);
    // The one click counted came from the press; sliding onto W adds none.
    EXPECT_EQ(inputClickCount(), clicks + 1); // moving does not click
    QTest::mouseRelease(m_keyboard, Qt::LeftButton, {}, centreOf(QStringLiteral("W")));
    EXPECT_EQ(m_field->text(), QStringLiteral("W"));
    EXPECT_EQ(m_keyboard->balloon(), nullptr);
}

// Dragging off every key hides the balloon, and releasing there inserts nothing and sends no
// change signal. With nothing typed, the province page stays.
TEST_F(PlateKeyboardTest, AReleaseOutsideTheKeysTypesNothing) {
    const QPoint gap(1, 1); // above the first row
    QTest::mousePress(m_keyboard, Qt::LeftButton, {}, centreOf(QStringLiteral("粤")));
    QTest::mouseMove(m_keyboard, gap);
    EXPECT_EQ(m_keyboard->balloon(), nullptr);
    QTest::mouseRelease(m_keyboard, Qt::LeftButton, {}, gap);
    EXPECT_EQ(m_field->text(), QString());
    EXPECT_EQ(m_changes, 0);
    letPendingSwitchRun();
    EXPECT_TRUE(m_keyboard->isProvinceInput());
}

TEST_F(PlateKeyboardTest, DeleteSignalsEvenOnAnEmptyField) {
    // Even with nothing to delete, one change notification is sent.
    m_keyboard->functionKey(PlateFunctionKey::Delete)->click();
    EXPECT_EQ(m_changes, 1);
    m_field->setText(QStringLiteral("粤B1"));
    // With the cursor at the end, Delete removes the character before it, the 1.
    m_field->setCursorPosition(3);
    m_keyboard->functionKey(PlateFunctionKey::Delete)->click();
    EXPECT_EQ(m_field->text(), QStringLiteral("粤B"));
    EXPECT_EQ(m_changes, 2);
}

TEST_F(PlateKeyboardTest, SwitchingPagesGivesTheKeysShadows) {
    // Keys start without a graphics effect; a page rebuild gives them one.
    EXPECT_EQ(m_keyboard->characterKeys().first()->graphicsEffect(), nullptr);
    m_keyboard->functionKey(PlateFunctionKey::Switch)->click();
    EXPECT_FALSE(m_keyboard->isProvinceInput());
    m_keyboard->functionKey(PlateFunctionKey::Switch)->click();
    EXPECT_TRUE(m_keyboard->isProvinceInput());
    EXPECT_EQ(m_keyboard->characterKeys().size(), 31);
    EXPECT_NE(m_keyboard->characterKeys().first()->graphicsEffect(), nullptr);
    EXPECT_NE(m_keyboard->functionKey(PlateFunctionKey::Hide)->graphicsEffect(), nullptr);
}

TEST_F(PlateKeyboardTest, DoneAndHideEndEditing) {
    // Focus is restored before each key, so Hide is tested on its own and not on a field that Done
    // already released.
    for (PlateFunctionKey key : {PlateFunctionKey::Done, PlateFunctionKey::Hide}) {
        m_field->becomeFirstResponder();
        ASSERT_TRUE(waitUntil([this] { return m_field->hasFocus(); }, 10000));
        const int clicks = inputClickCount();
        m_keyboard->functionKey(key)->click();
        EXPECT_FALSE(m_field->hasFocus());
        EXPECT_EQ(inputClickCount(), clicks + 1);
    }
}

// WCAG relative luminance of an sRGB colour.
double luminance(QRgb rgb) {
    // Linearises one sRGB channel: 255 gives c = 1 and a value of 1, and 0 gives 0. White
    // therefore has luminance 1 and black 0.
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 for equal colours to 21 for white against black: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pictures of the hide and delete keys, as drawn on the window, stand out from their
// key as text must (4.5:1): a stroke's worth of pixels reaches that contrast.
TEST_F(PlateKeyboardTest, HideAndDeletePicturesContrastWithTheirKeys) {
    // The keyboard must be in place before the snapshot, or the key rectangles would not match the
    // pixels.
    ASSERT_TRUE(waitUntil(
        [this] { return m_keyboard->isVisible() && m_keyboard->geometry().top() == 480 - 216; },
        10000));
    for (bool provincePage : {true, false}) {
        if (m_keyboard->isProvinceInput() != provincePage)
            m_keyboard->functionKey(PlateFunctionKey::Switch)->click();
        const QImage shot = m_window->snapshot().toImage();
        // The snapshot is in device pixels, so the key's rectangle in window points is multiplied
        // by the profile's scale.
        const qreal scale = m_window->profile().scale;
        QList<PlateFunctionKey> keys{PlateFunctionKey::Delete};
        if (provincePage)
            keys << PlateFunctionKey::Hide;
        for (PlateFunctionKey key : keys) {
            Button *button = m_keyboard->functionKey(key);
            ASSERT_NE(button, nullptr);
            const QRect onWindow(button->mapTo(m_window, QPoint(0, 0)), button->size());
            const QRect pixels((QPointF(onWindow.topLeft()) * scale).toPoint(),
                               (QSizeF(onWindow.size()) * scale).toSize());
            // The key's own colour, just inside its corner.
            const QRgb keyColour = shot.pixel(pixels.left() + 3, pixels.top() + 3);
            // best starts at 1, the lowest ratio possible, so a key with no contrasting pixel
            // fails the 4.5 check.
            int strong = 0;
            double best = 1;
            // Staying 2 pixels inside every edge keeps the key's border and corners out of the
            // count, leaving the picture.
            for (int y = pixels.top() + 2; y < pixels.bottom() - 2; ++y) {
                for (int x = pixels.left() + 2; x < pixels.right() - 2; ++x) {
                    const double c = contrast(shot.pixel(x, y), keyColour);
                    best = std::max(best, c);
                    if (c >= 4.5)
                        ++strong;
                }
            }
            const std::string what = std::string(provincePage ? "province" : "letter") +
                                     (key == PlateFunctionKey::Hide ? " hide" : " delete");
            EXPECT_GE(best, 4.5) << what;
            // One stray antialiased pixel can reach 4.5:1, so at least 150 such pixels are needed
            // to count as a drawn stroke.
            EXPECT_GE(strong, 150) << what << ": too few pixels of the picture stand out";
        }
    }
}

} // namespace
} // namespace kestrune::test
