/*
 * Checks the popup list that an AccountView opens: its centred 250x300 frame, a blank area under
 * short lists, closing by Escape, backdrop or row tap, reopening while it closes, scrolling, an
 * empty list, a handler that destroys the picker, and Below/Above placement next to a bound
 * widget. PopupFixture sets the current DeviceProfile from the test parameter, then builds a
 * visible window and a full-screen picker with four items, whose handler appends each chosen
 * IndexPath to `chosen`. Most tests call setShow(true) and then settle() before checking, because
 * frame and visibility are final only once the animation has ended.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "platform/app_window.h"
#include "platform/device_profile.h"
#include "tests/support/test_environment.h"
#include "ui/account_view.h"
#include "ui/view_size.h"

namespace kestrune::test {
namespace {

// Ids are 1-based decimal strings in list order and the third field stays empty, so {"a","b"}
// becomes {"1","a",""} and {"2","b",""}.
QList<UserDept> itemsNamed(const QStringList &names) {
    QList<UserDept> items;
    for (int i = 0; i < names.size(); ++i)
        items << UserDept{QString::number(i + 1), names[i], QString()};
    return items;
}

// Four names give four rows, the data every fixture test starts from.
const QStringList kColours{QStringLiteral("蓝牌"), QStringLiteral("黄牌"), QStringLiteral("黑牌"),
                           QStringLiteral("白牌")};

// Until the list's animation has ended, however busy the machine.
void settle(const WQPopupListView *popup) {
    // qWaitFor processes events while it polls and gives up after 10000 ms with false, and EXPECT
    // lets the test go on to report its own checks.
    EXPECT_TRUE(QTest::qWaitFor([popup] { return !popup->isAnimating(); }, 10000));
}

// Press and release at the same widget-local point, with no movement between them.
void click(QWidget *target, const QPoint &at) {
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
}

// A tap on a row of the list, the way a finger reaches it.
void tapRow(TableView *table, int row) {
    // The row rect is in content coordinates, so subtracting contentOffset gives the point in the
    // table's visible area; for row 2 at 44 px rows and no scroll, the centre y is 2*44+22 = 110.
    const QRectF r = table->rectForRowAtIndexPath({0, row});
    const QPointF at = r.center() - table->contentOffset();
    // sendEvent delivers synchronously, so the handler has run by the time tapRow returns; the
    // release carries NoButton as the buttons still held.
    QMouseEvent press(QEvent::MouseButtonPress, at, table->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, table->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table, &release);
}

// The parameter is a screen name such as "320x568", read by DeviceProfile::fromName.
struct PopupFixture : ::testing::TestWithParam<const char *> {
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<AccountView> picker;
    QList<IndexPath> chosen;

    void SetUp() override {
        const DeviceProfile profile = *DeviceProfile::fromName(QString::fromLatin1(GetParam()));
        // The profile is made current before the window and picker exist, so both are built for
        // this screen.
        DeviceProfile::setCurrent(profile);
        window = std::make_unique<AppWindow>(profile);
        window->makeKeyAndVisible();
        picker = std::make_unique<AccountView>(QRectF(QPointF(0, 0), QSizeF(profile.size())));
        picker->setDataArray(itemsNamed(kColours));
        // Replaces nothing yet; tests that need other behaviour install their own handler after
        // SetUp.
        picker->setAccountViewHandler([this](const IndexPath &path) { chosen << path; });
    }
    void TearDown() override {
        // The picker goes first, while the window its popup may be parented to still exists; the
        // default profile is then restored so later suites start from it.
        picker.reset();
        window.reset();
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }
    // Follows picker each call, so it cannot be used once picker has been reset.
    TableView *table() const { return picker->popupListView()->tableView(); }
};

TEST_P(PopupFixture, CentredListGeometry) {
    picker->setShow(true);
    settle(picker->popupListView());
    const DeviceProfile profile = *DeviceProfile::fromName(QString::fromLatin1(GetParam()));
    // The list sits centred: 320x568 gives (35, 134), 375x667 gives (62.5, 183.5).
    const QRectF expected((profile.width - 250) / 2.0, (profile.height - 300) / 2.0, 250, 300);
    EXPECT_EQ(frame(table()), expected);
    // The table is moved into the window, while the popup view itself covers the whole window as
    // the backdrop.
    EXPECT_EQ(table()->parentWidget(), window.get());
    EXPECT_EQ(picker->popupListView()->geometry(), window->rect());
    EXPECT_TRUE(window->grab().save(test::artifactPath(
        QStringLiteral("popup_list_%1.png").arg(QString::fromLatin1(GetParam())))));
}

// Four colours fill four rows; under them the list stays blank: no empty rows of lines.
TEST_P(PopupFixture, AShortListShowsNoEmptyRowsUnderItsItems) {
    picker->setShow(true);
    settle(picker->popupListView());
    const QImage list = table()->grab().toImage();
    // Four rows of 44 px end at y 176; the ASSERT makes sure the band scanned below them is not
    // empty.
    const int rowsBottom = 4 * 44;
    ASSERT_LT(rowsBottom + 4, list.height() - 12);
    // The reference colour is taken 4 px under the last row in the middle; every pixel of the band
    // from y 178, 20 px in from each side and stopping 12 px above the bottom, must match it.
    const QRgb blank = list.pixel(list.width() / 2, rowsBottom + 4);
    int marked = 0;
    for (int y = rowsBottom + 2; y < list.height() - 12; ++y)
        for (int x = 20; x < list.width() - 20; ++x)
            if (list.pixel(x, y) != blank)
                ++marked;
    EXPECT_EQ(marked, 0) << "lines drawn under the last item";
    // The lines between the items are still there.
    EXPECT_FALSE(table()->separatorLines().isEmpty());
}

// Escape closes the list as a backdrop tap does: no choice, and the focus goes to no field.
TEST_P(PopupFixture, EscapeClosesWithoutChoice) {
    // Owned by the window, so it goes away with the window in TearDown.
    auto *field = new QLineEdit(window.get());
    field->setGeometry(10, 100, 200, 30);
    field->show();
    field->setFocus();
    picker->setShow(true);
    settle(picker->popupListView());
    // Showing the list takes the focus from the field.
    ASSERT_EQ(QApplication::focusWidget(), picker->popupListView());
    // The key goes to the window, which passes it to the focused popup.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(picker->popupListView()->isShowing());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_FALSE(field->hasFocus());
}

// Every fixture test runs once for each screen name.
INSTANTIATE_TEST_SUITE_P(Screens, PopupFixture, ::testing::Values("320x568", "375x667"));

// A separate suite so these behaviour tests can run on one screen only.
struct PopupBehaviour : PopupFixture {};

TEST_P(PopupBehaviour, RowTapCallsTheHandlerOnceThenCloses) {
    picker->setShow(true);
    settle(picker->popupListView());
    // The list reports not showing right after the tap, even while its closing animation still
    // runs.
    tapRow(table(), 2);
    EXPECT_EQ(chosen, QList<IndexPath>{(IndexPath{0, 2})});
    EXPECT_FALSE(picker->popupListView()->isShowing());
    // A second tap while the list is closing reaches nothing.
    tapRow(table(), 1);
    // The tap on row 1 during closing left `chosen` at one entry.
    EXPECT_EQ(chosen.size(), 1);
    settle(picker->popupListView());
    EXPECT_FALSE(table()->isVisible());
    // Once closed, the popup is detached from the window.
    EXPECT_EQ(picker->popupListView()->parentWidget(), nullptr);
    // Reopening works, with a new list.
    picker->setDataArray(itemsNamed({QStringLiteral("群众"), QStringLiteral("民警")}));
    picker->setShow(true);
    settle(picker->popupListView());
    EXPECT_TRUE(table()->isVisible());
    // The new data replaced the four items with two rows.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 2);
    tapRow(table(), 1);
    EXPECT_EQ(chosen.last(), (IndexPath{0, 1}));
}

TEST_P(PopupBehaviour, BackdropTapClosesWithoutChoice) {
    picker->setShow(true);
    settle(picker->popupListView());
    click(picker->popupListView(), QPoint(5, 5));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_FALSE(picker->popupListView()->isShowing());
}

TEST_P(PopupBehaviour, ShowDuringClosingTakesTheListBack) {
    picker->setShow(true);
    settle(picker->popupListView());
    // Closing starts at once; the next setShow(true) reverses it before it ends.
    picker->setShow(false);
    EXPECT_TRUE(picker->popupListView()->isClosing());
    picker->setShow(true);
    EXPECT_TRUE(picker->popupListView()->isShowing());
    settle(picker->popupListView());
    EXPECT_TRUE(table()->isVisible());
    EXPECT_EQ(picker->popupListView()->parentWidget(), window.get());
    tapRow(table(), 0);
    EXPECT_EQ(chosen, QList<IndexPath>{(IndexPath{0, 0})});
}

TEST_P(PopupBehaviour, ShowAndDismissTwiceDoNothingMore) {
    // On a hidden list this starts no close; the two opens that follow leave one showing list.
    picker->setShow(false); // hidden: nothing
    EXPECT_FALSE(picker->popupListView()->isClosing());
    picker->setShow(true);
    picker->setShow(true);
    settle(picker->popupListView());
    EXPECT_TRUE(picker->popupListView()->isShowing());
    EXPECT_TRUE(picker->show());
}

TEST_P(PopupBehaviour, SevenItemsScrollInsideTheList) {
    picker->setDataArray(itemsNamed({"1", "2", "3", "4", "5", "6", "7"}));
    picker->setShow(true);
    settle(picker->popupListView());
    // Seven rows of 44 px give 308, and in a 300 px list that leaves 8 px to scroll.
    EXPECT_EQ(table()->contentSize().height(), 308);
    EXPECT_EQ(table()->maximumContentOffset().y(), 8);
    // Row 3 shows the fourth name, since names follow rows.
    EXPECT_EQ(table()->cellForRowAtIndexPath({0, 3})->textLabel()->text(), "4");
}

TEST_P(PopupBehaviour, EmptyListShowsAndTheBackdropStillCloses) {
    // With no rows the list still opens, and (5,5) lies outside the centred list on both screens,
    // so it hits the backdrop.
    picker->setDataArray({});
    picker->setShow(true);
    settle(picker->popupListView());
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    click(picker->popupListView(), QPoint(5, 5));
    EXPECT_FALSE(picker->popupListView()->isShowing());
}

TEST_P(PopupBehaviour, HandlerThatDropsThePickerIsSafe) {
    // This handler destroys the picker while its own list is still handling the tap; TearDown then
    // resets an already empty pointer.
    picker->setAccountViewHandler([this](const IndexPath &path) {
        chosen << path;
        picker.reset(); // the screen that owned it went away
    });
    picker->setShow(true);
    settle(picker->popupListView());
    // The table is fetched through picker before the tap, while picker still exists.
    tapRow(picker->popupListView()->tableView(), 1);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(picker, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, PopupBehaviour, ::testing::Values("375x667"));

// A bound widget spans y 200 to 230; Below opens from its bottom edge (y 230) and Above ends at
// its top edge, starting at 200 - 180 = 20. Each list starts and ends at height 0 and grows to
// 180.
TEST(PopupTypes, BelowAndAboveTheBoundView) {
    QWidget parent;
    parent.resize(320, 480);
    QWidget bound(&parent);
    setFrame(&bound, QRectF(20, 200, 200, 30));
    // Declared before both lists, so it outlives them: locals are destroyed in reverse order.
    struct Rows : WQPopupListViewDataSource {
        int numberOfRowsInSection(int) override { return 2; }
        TableViewCell *itemCell(const IndexPath &) override { return new TableViewCell; }
    } rows;
    WQPopupListView below(&bound, &rows, nullptr, WQPopupListView::Below);
    below.show();
    EXPECT_EQ(frame(below.tableView()), QRectF(20, 230, 200, 0));
    settle(&below);
    EXPECT_EQ(frame(below.tableView()), QRectF(20, 230, 200, 180));
    EXPECT_EQ(below.tableView()->rowHeight(), 44);
    EXPECT_EQ(below.tableView()->rectForRowAtIndexPath({0, 1}).height(), 0); // no height given
    below.dismiss();
    settle(&below);
    EXPECT_EQ(frame(below.tableView()), QRectF(20, 230, 200, 0));

    WQPopupListView above(&bound, &rows, nullptr, WQPopupListView::Above);
    above.show();
    settle(&above);
    EXPECT_EQ(frame(above.tableView()), QRectF(20, 20, 200, 180));
}

} // namespace
} // namespace kestrune::test
