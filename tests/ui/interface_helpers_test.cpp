/*
 * Tests UI helpers against a fake table, the window and the device profile. It covers the
 * separator lines a plain cell gets from its place in a section and the title/value row that grows
 * with its text. It also covers alerts whose callback is skipped once their owner is gone, the
 * submit button and the focus-coloured fields, and the slot that keeps a screen alive across pop
 * and push. Several tests set the global DeviceProfile and put the default back afterwards.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/text_field.h"
#include "platform/text_view.h"
#include "platform/theme.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"
#include "ui/alert_additions.h"
#include "ui/color_hex.h"
#include "ui/navigation_ext.h"
#include "ui/standard_controls.h"
#include "ui/string_valid.h"
#include "ui/table_view_common.h"
#include "ui/view_short.h"
#include "ui/view_size.h"

namespace kestrune::test {
namespace {

// ---- separator lines ----

class SectionRows : public TableViewDataSource {
public:
    // One entry per section, giving that section's row count; every cell is a bare TableViewCell.
    QVector<int> rows;
    int numberOfSectionsInTableView(TableView *) override { return int(rows.size()); }
    int numberOfRowsInSection(TableView *, int section) override { return rows[section]; }
    TableViewCell *cellForRowAtIndexPath(TableView *, const IndexPath &) override {
        return new TableViewCell;
    }
};

struct LineCase {
    int rowsInSection;
    int row;
    bool sectionLines;
    qreal leftSpace;
    // Expected lines as (top?, long?, section colour?).
    QVector<std::tuple<bool, bool, bool>> lines;
};

TEST(AddLineforPlainCell, LinesFollowTheRowsPlace) {
    // A first row gets a long top line in the section colour. With section lines on, the last row
    // gets a long bottom line in that colour, and every other row gets a short grey bottom line.
    // With them off, the last row gets none, so a lone row has no lines at all.
    const LineCase cases[] = {
        {1, 0, true, 15, {{true, true, true}, {false, true, true}}},
        {1, 0, false, 15, {}},
        {3, 0, true, 15, {{true, true, true}, {false, false, false}}},
        {3, 0, false, 15, {{false, false, false}}},
        {3, 1, true, 15, {{false, false, false}}},
        {3, 1, false, 0, {{false, false, false}}},
        {3, 2, true, 15, {{false, true, true}}},
        {3, 2, false, 15, {}},
        {3, 0, true, 0, {{true, true, true}, {false, false, false}}},
    };
    // At scale 2 a line is half a point thick.
    DeviceProfile::setCurrent(*DeviceProfile::fromName(QStringLiteral("375x667@2")));
    for (const LineCase &c : cases) {
        TableView table;
        table.resize(375, 600);
        table.setSeparatorColor(QColor(0xc8, 0xc7, 0xcc));
        SectionRows rows;
        rows.rows = {c.rowsInSection};
        table.setDataSource(&rows);
        table.reloadData();
        TableViewCell cell;
        addLineforPlainCell(&table, &cell, {0, c.row}, c.leftSpace, c.sectionLines);
        auto *background = qobject_cast<CellLinesView *>(cell.backgroundView());
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->fillColor(), QColor(Qt::white));
        QVector<CellLinesView::Line> expected;
        for (const auto &[top, isLong, section] : c.lines) {
            // A bottom line sits at 43.5, the foot of a 44-point row. Short lines start at
            // leftSpace and run to the right edge, so 15 gives QRectF(15, 43.5, 360, 0.5).
            const qreal x = isLong ? 0 : c.leftSpace;
            expected.push_back({QRectF(x, top ? 0 : 43.5, 375 - x, 0.5),
                                section ? QColor(0xc8, 0xc7, 0xcc) : QColor(0xdd, 0xdd, 0xdd)});
        }
        EXPECT_EQ(background->lines(), expected)
            << c.rowsInSection << " rows, row " << c.row << ", section lines " << c.sectionLines;
    }
}

TEST(AddLineforPlainCell, ReplacesTheEarlierBackgroundAndKeepsTheCellColour) {
    TableView table;
    table.resize(320, 400);
    SectionRows rows;
    rows.rows = {2};
    table.setDataSource(&rows);
    table.reloadData();
    TableViewCell cell;
    cell.setBackgroundColor(QColor(0xee, 0xee, 0xee));
    addLineforPlainCell(&table, &cell, {0, 0}, 15);
    QPointer<QWidget> first = cell.backgroundView();
    addLineforPlainCell(&table, &cell, {0, 0}, 15);
    QCoreApplication::processEvents();
    // The earlier background is destroyed once events run, not left stacked under the new one.
    EXPECT_TRUE(first.isNull());
    // The background's fill takes the cell's own colour.
    EXPECT_EQ(qobject_cast<CellLinesView *>(cell.backgroundView())->fillColor(),
              QColor(0xee, 0xee, 0xee));
    cell.setBackgroundColor(Qt::transparent);
    TableViewCell bare;
    bare.setBackgroundColor(Qt::transparent);
    addLineforPlainCell(&table, &bare, {0, 1}, 15);
    // A transparent cell gets white at 0.8 opacity instead.
    EXPECT_EQ(qobject_cast<CellLinesView *>(bare.backgroundView())->fillColor(),
              QColor::fromRgbF(1, 1, 1, 0.8f));
}

// ---- title/value row ----

TEST(PayinInfo, RowGrowsWithItsValueAndShowsEveryLine) {
    DeviceProfile::setCurrent(*DeviceProfile::fromName(QStringLiteral("320x568")));
    const QFont font = systemFont(17);
    const QString title = QStringLiteral("采集地址:");
    const QString longValue =
        QStringLiteral("广东省广州市天河区体育西路一百零八号附近的停车场东侧入口");
    std::unique_ptr<QWidget> row(payinInfoWithFrame(
        QRectF(15, 40, 290, 0), title, payinInfoNormalAttributed(longValue, Qt::black)));
    const auto labels = row->findChildren<Label *>();
    ASSERT_EQ(labels.size(), 2);
    const Label *titleLabel = labels[0];
    const Label *valueLabel = labels[1];
    // The title is measured at the 20-point line height, and that sets its label's width.
    const qreal titleWidth = getWidthWithFont(title, font, 20);
    EXPECT_EQ(frame(titleLabel), QRectF(0, 0, titleWidth, 20));
    // Within the row: 290 wide, the label starting 10 after the title.
    const qreal valueWidth = 290 - titleWidth - 10;
    EXPECT_EQ(left(valueLabel), titleWidth + 10);
    EXPECT_EQ(width(valueLabel), valueWidth);
    // Measured at the label's own width: all lines fit.
    EXPECT_EQ(height(valueLabel), getHeightWithFont(longValue, font, valueWidth));
    EXPECT_GT(height(valueLabel), 40);
    // The row takes its height from the value label's bottom, so the zero height passed in is
    // ignored.
    EXPECT_EQ(frame(row.get()), QRectF(15, 40, 290, bottom(valueLabel)));
    // A row as wide as the screen keeps the label 15 points short of the screen's edge.
    std::unique_ptr<QWidget> wide(payinInfoWithFrame(
        QRectF(0, 0, 320, 0), title, payinInfoNormalAttributed(longValue, Qt::black)));
    // Here the margin is 15 instead of 10: a title 70 wide would leave 320 - 70 - 15 = 235.
    EXPECT_EQ(width(wide->findChildren<Label *>()[1]), 320 - titleWidth - 15);

    std::unique_ptr<QWidget> empty(
        payinInfoWithFrame(QRectF(15, 0, 290, 0), QStringLiteral("备注:"),
                           payinInfoNormalAttributed(QString(), Qt::black)));
    // With no value the row keeps the title's single 20-point line.
    EXPECT_EQ(height(empty.get()), 20);
    DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
}

// ---- alert with a callback ----

TEST(AlertWithCallBackBlock, ReportsIndexesAndSparesAScreenThatWent) {
    AppWindow window;
    window.makeKeyAndVisible();
    QList<int> reported;
    AlertView *alert = alertWithCallBackBlock([&reported](int i) { reported << i; },
                                              QStringLiteral("确定要退出当前用户吗？"), QString(),
                                              QStringLiteral("取消"), {QStringLiteral("退出")});
    // The alert is parented to the key window.
    EXPECT_EQ(alert->parentWidget(), &window);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("退出"));
    EXPECT_TRUE(window.grab().save(test::artifactPath(QStringLiteral("alert_logout.png"))));
    QTest::mouseClick(alert->buttonAtIndex(1), Qt::LeftButton);
    // Clicking the second button reports index 1.
    EXPECT_EQ(reported, QList<int>{1});

    auto *screen = new QObject;
    AlertView *second =
        alertWithCallBackBlock([&reported](int i) { reported << i; }, QStringLiteral("提示"),
                               QStringLiteral("m"), QStringLiteral("知道了"), {}, screen);
    // With its owner deleted before the click, the second alert's callback must not run, so the
    // list stays {1}.
    delete screen;
    second->clickButtonAtIndex(0);
    EXPECT_EQ(reported, QList<int>{1});

    AlertView *third =
        alertWithCallBackBlock({}, QStringLiteral("无回调"), QString(), QStringLiteral("OK"), {});
    // An empty callback is not stored, so there is nothing to report.
    EXPECT_FALSE(alertViewCallBackBlock(third));
    third->clickButtonAtIndex(0); // closes and reports nothing
}

// ---- standard controls ----

TEST(StandardControls, SubmitButtonTurnsRedWhilePressed) {
    int taps = 0;
    QObject owner;
    std::unique_ptr<Button> button(commintBtnWithFrame(
        QRectF(15, 10, 290, 40), QStringLiteral("退出登录"), &owner, [&taps] { ++taps; }));
    button->show();
    EXPECT_EQ(frame(button.get()), QRectF(15, 10, 290, 40));
    EXPECT_EQ(button->currentTitleColor(), whiteColor());
    // The background is the #2aacff blue, i.e. 42, 172, 255.
    EXPECT_EQ(button->currentBackgroundImage().pixelColor(0, 0), QColor(42, 172, 255));
    QTest::mousePress(button.get(), Qt::LeftButton);
    EXPECT_EQ(button->currentTitleColor(), redColor());
    QTest::mouseRelease(button.get(), Qt::LeftButton);
    // The press turns the title red, and the release counts exactly one tap.
    EXPECT_EQ(taps, 1);
}

TEST(StandardControls, FieldBorderIsOrangeWhileFocusedAndReturnDismisses) {
    QWidget window;
    window.resize(320, 200);
    TextField *field = userTFWithFrame(QRectF(50, 20, 220, 30), QStringLiteral("用户名"), &window);
    TextField *other = userTFWithFrame(QRectF(50, 60, 220, 30), QStringLiteral("密码"), &window);
    window.show();
    // The window is made active so setFocus delivers focus changes and the borders follow them.
    QApplication::setActiveWindow(&window);
    // The other field takes focus first, so this one starts unfocused and grey.
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->borderColor(), greyColor());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("用户名"));
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->borderColor(), orangeColor());
    EXPECT_EQ(other->borderColor(), greyColor());
    EXPECT_EQ(field->borderWidth(), 1);
    // Return takes focus away, and both borders end up grey.
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->borderColor(), greyColor());
    EXPECT_EQ(other->borderColor(), greyColor());

    std::unique_ptr<TextView> note(cartInfoTVWithFrame(QRectF(0, 0, 200, 60)));
    EXPECT_EQ(note->borderWidth(), 1);
    EXPECT_EQ(note->borderColor(), greyColor());
}

// ---- kept-screen slot ----

class CountingScreen : public ViewController {
public:
    // A static counter shared by every instance, so each test resets it first.
    static int destroyed;
    int state = 0;
    ~CountingScreen() override { ++destroyed; }
};
int CountingScreen::destroyed = 0;

TEST(HangViewController, KeepsTheScreenAcrossPopAndPush) {
    CountingScreen::destroyed = 0;
    AppWindow window;
    auto *navigation = new NavigationController(new ViewController);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();

    // A navigation controller starts with an empty slot.
    EXPECT_EQ(hangViewController(navigation), nullptr);
    auto *cache = new CountingScreen;
    setHangViewController(navigation, cache);
    navigation->pushViewController(hangViewController(navigation), false);
    cache->state = 42;
    navigation->popViewControllerAnimated(false);
    // Waiting out posted events also flushes deferred deletes, so a screen wrongly released by the
    // pop would already be counted.
    ASSERT_TRUE(test::postedEventsDelivered());
    EXPECT_EQ(CountingScreen::destroyed, 0);

    ViewController *again = hangViewController(navigation);
    ASSERT_EQ(again, cache);
    navigation->pushViewController(again, false);
    EXPECT_EQ(static_cast<CountingScreen *>(again)->state, 42);

    // Emptying the slot while the screen is on the stack leaves it alive; the pop then
    // releases it, once.
    setHangViewController(navigation, nullptr);
    ASSERT_TRUE(test::postedEventsDelivered());
    EXPECT_EQ(CountingScreen::destroyed, 0);
    navigation->popViewControllerAnimated(false);
    // Each poll flushes deferred deletes until the popped screen has gone, exactly once.
    ASSERT_TRUE(test::waitUntil([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return CountingScreen::destroyed == 1;
    }));

    // Emptying the slot off the stack destroys the kept screen.
    setHangViewController(navigation, new CountingScreen);
    setHangViewController(navigation, nullptr);
    ASSERT_TRUE(test::postedEventsDelivered());
    // Two in all: the first kept screen and this one, which never reached the stack.
    EXPECT_EQ(CountingScreen::destroyed, 2);
}

} // namespace
} // namespace kestrune::test
