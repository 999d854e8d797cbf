/*
 * Tests for the basic controls: a paging scroll view, page dots, buttons with a title colour per
 * state, image content modes, and text fields with a custom input view and form submission on
 * Enter. The drag, flick and tap helpers from the shared test support send pointer input, and
 * waitUntil polls until an animation reaches the expected state. The last test only lays out a set
 * of controls and saves a screenshot.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/button.h"
#include "platform/form_submit.h"
#include "platform/image_view.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "platform/text_field.h"
#include "platform/text_view.h"
#include "platform/theme.h"
#include "ui/image_common.h"
#include "widget_test_support.h"

namespace kestrune::test {
namespace {

// Three pages of 375 pixels each. A drag settles on the page nearest the offset where it was let
// go, and currentPage follows the offset.
TEST(PagingScrollView, SettlesOnTheNearestPageAndReports) {
    test::HostWindow host;
    PagingScrollView pager(&host.window);
    pager.setGeometry(0, 0, 375, 200);
    pager.setContentSize(QSizeF(375 * 3, 200));
    pager.show();
    QSignalSpy began(&pager, &ScrollView::willBeginDragging);
    QSignalSpy ended(&pager, &ScrollView::didEndDragging);
    QSignalSpy settled(&pager, &ScrollView::didEndDecelerating);
    QSignalSpy scrolled(&pager, &ScrollView::didScroll);

    // The 200-pixel drag is more than half of the 375-pixel page, so the offset of 200 rounds to
    // page 1, at 375.
    test::drag(&pager, QPointF(300, 100), QPointF(100, 100)); // past half a page
    EXPECT_EQ(began.count(), 1);
    ASSERT_EQ(ended.count(), 1);
    // The flag carried by didEndDragging is true for this stroke, and a didEndDecelerating follows
    // once the view has settled.
    EXPECT_TRUE(ended.first().first().toBool());
    ASSERT_TRUE(test::waitUntil([&settled] { return settled.count() == 1; }));
    EXPECT_EQ(pager.contentOffset(), QPointF(375, 0));
    EXPECT_EQ(pager.currentPage(), 1);
    // The drag and the settle produce several didScroll reports, not one jump.
    EXPECT_GT(scrolled.count(), 1);

    // A 50-pixel drag leaves the offset at 425, nearer page 1 than page 2, so it settles back at
    // 375.
    test::drag(&pager, QPointF(300, 100), QPointF(250, 100)); // less than half: stays
    ASSERT_TRUE(test::waitUntil([&settled] { return settled.count() == 2; }));
    EXPECT_EQ(pager.contentOffset(), QPointF(375, 0));

    // The same short stroke lifted while moving is a flick: on by one page, never two.
    test::flick(&pager, QPointF(300, 100), QPointF(250, 100));
    ASSERT_TRUE(test::waitUntil([&settled] { return settled.count() == 3; }));
    // From page 1 to page 2; the leftward flick moves the content forward.
    EXPECT_EQ(pager.contentOffset(), QPointF(750, 0));
    test::flick(&pager, QPointF(100, 100), QPointF(300, 100));
    ASSERT_TRUE(test::waitUntil([&settled] { return settled.count() == 4; }));
    EXPECT_EQ(pager.contentOffset(), QPointF(375, 0));

    // No bounce past either end.
    test::drag(&pager, QPointF(100, 100), QPointF(374, 100));
    ASSERT_TRUE(test::waitUntil([&settled] { return settled.count() == 5; }));
    // The same drag at page 0 cannot pull the offset below 0, so it settles there again.
    test::drag(&pager, QPointF(100, 100), QPointF(374, 100));
    ASSERT_TRUE(test::waitUntil([&settled] { return settled.count() == 6; }));
    EXPECT_EQ(pager.contentOffset(), QPointF(0, 0));

    // Setting the same offset reports nothing.
    scrolled.clear();
    pager.setContentOffset(QPointF(0, 0));
    EXPECT_EQ(scrolled.count(), 0);
}

TEST(PageControl, MarksTheCurrentPage) {
    PageControl dots;
    dots.resize(375, 20);
    // Page 5 of three dots is clamped to the last page, index 2.
    dots.setNumberOfPages(3);
    dots.setCurrentPage(5);
    EXPECT_EQ(dots.currentPage(), 2);
    dots.setCurrentPageIndicatorTintColor(Qt::white);
    dots.setPageIndicatorTintColor(lightGreyColor());
    const QImage shot = dots.grab().toImage();
    const QList<QPointF> centres = dots.dotCentres();
    ASSERT_EQ(centres.size(), 3);
    // The current dot is drawn in the current-page tint and the others in the page tint; the dot
    // centres come from the control itself.
    EXPECT_EQ(shot.pixelColor(centres[2].toPoint()), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(centres[0].toPoint()), lightGreyColor());
}

TEST(Button, StatesPickTheirTitleColourAndFallBackToNormal) {
    test::HostWindow host;
    Button button(&host.window);
    button.setGeometry(10, 10, 200, 40);
    button.setTitle(QStringLiteral("提交"));
    button.setTitleColor(redColor(), Button::State::Highlighted);
    button.setBackgroundImage(imageWithColor(QColor(0x2a, 0xac, 0xff)));
    button.show();
    // No colour was set for the normal state, so the title is white.
    EXPECT_EQ(button.currentTitleColor(), whiteColor());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.currentState(), Button::State::Highlighted);
    // Pressing puts the button in the highlighted state, which has its own red title colour.
    EXPECT_EQ(button.currentTitleColor(), redColor());
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The click counts on release, not on press.
    EXPECT_EQ(clicks, 1);
    button.setSelected(true);
    EXPECT_EQ(button.currentState(), Button::State::Selected);
    // No title was set for the selected state, so it falls back to the normal one.
    EXPECT_EQ(button.currentTitle(), QStringLiteral("提交"));
    button.setEnabled(false);
    EXPECT_EQ(button.currentState(), Button::State::Disabled);
    // The background image is stretched over the whole button.
    button.setEnabled(true);
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0x2a, 0xac, 0xff));
    // The pixel near the far corner, (197, 37) of the 200x40 button, shows the background colour
    // too.
    EXPECT_EQ(shot.pixelColor(197, 37), QColor(0x2a, 0xac, 0xff));
}

TEST(ImageView, ContentModesPlaceTheImage) {
    ImageView view(imageNamed(QStringLiteral("cheliang.jpg"))); // 640 x 400
    view.resize(320, 320);
    view.setContentMode(ContentMode::ScaleAspectFit);
    // Fit scales the 640x400 image by 0.5 to 320x200 and centres it vertically: (320 - 200) / 2 =
    // 60.
    EXPECT_EQ(view.imageRect(), QRectF(0, 60, 320, 200));
    view.setContentMode(ContentMode::ScaleAspectFill);
    // Fill scales by 0.8, so the 400-pixel height fills 320 and the width becomes 512, centred at
    // (320 - 512) / 2 = -96.
    EXPECT_EQ(view.imageRect(), QRectF(-96, 0, 512, 320));
    view.setContentMode(ContentMode::ScaleToFill);
    EXPECT_EQ(view.imageRect(), QRectF(0, 0, 320, 320));
    // Round clipping leaves the corners clear.
    view.setContentMode(ContentMode::ScaleAspectFill);
    view.setClipsToBounds(true);
    // A radius of half the 320-pixel side makes the clip a circle.
    view.setCornerRadius(160);
    QImage shot(320, 320, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // Renders into a transparent image, so the clipped corner stays at alpha 0 while the centre is
    // opaque.
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(160, 160).alpha(), 255);
}

TEST(TextField, CustomInputViewRisesAndFallsWithNotifications) {
    test::HostWindow host;
    TextField field(&host.window);
    field.setGeometry(20, 100, 200, 30);
    field.setPlaceholder(QStringLiteral("例如：粤BU36V2"));
    TextField other(&host.window);
    other.setGeometry(20, 150, 200, 30);
    QWidget keyboard;
    keyboard.resize(375, 216);
    // The keyboard widget replaces the system one for this field. It has no parent here, and it is
    // reparented to the host window when the field takes the focus.
    field.setInputView(&keyboard);
    field.show();
    other.show();
    QList<KeyboardFrameChange> changes;
    auto connection = QObject::connect(KeyboardNotifications::instance(),
                                       &KeyboardNotifications::keyboardWillChangeFrame,
                                       [&changes](const KeyboardFrameChange &c) { changes << c; });
    QSignalSpy began(&field, &TextField::editingDidBegin);
    field.setFocus();
    QCoreApplication::processEvents();
    // Focusing the field sends exactly one keyboard frame change.
    ASSERT_EQ(changes.size(), 1);
    // The keyboard rises to sit on the bottom of the 667-high window, so its top is at 667 - 216 =
    // 451, over 0.25 seconds.
    EXPECT_EQ(changes[0].endFrame, QRectF(0, 667 - 216, 375, 216));
    EXPECT_DOUBLE_EQ(changes[0].duration, 0.25);
    EXPECT_EQ(began.count(), 1);
    EXPECT_EQ(keyboard.parentWidget(), &host.window);
    EXPECT_TRUE(
        test::waitUntil([&keyboard] { return keyboard.geometry() == QRect(0, 451, 375, 216); }));

    // Typing from the custom keyboard counts as the user's change.
    QSignalSpy edited(&field, &TextField::editingChanged);
    field.insertText(QStringLiteral("粤B"));
    // The insert and the delete each emit editingChanged, which makes two signals, and the last of
    // the two inserted characters is removed.
    field.deleteBackward();
    EXPECT_EQ(field.text(), QStringLiteral("粤"));
    EXPECT_EQ(edited.count(), 2);

    other.setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(changes.size(), 2);
    // Moving the focus to the other field lowers the keyboard: its new frame starts at the window
    // bottom, 667.
    EXPECT_EQ(changes[1].endFrame.top(), 667);
    // The notifier is a shared instance, so the connection is dropped before the captured list
    // goes out of scope.
    QObject::disconnect(connection);
}

TEST(TextField, ReturnAsksTheOwner) {
    TextField field;
    int asked = 0;
    field.shouldReturn = [&asked](TextField *f) {
        ++asked;
        // Gives up the focus and returns what that call reports, which returnKeyPressed then
        // carries.
        return f->resignFirstResponder();
    };
    QSignalSpy returned(&field, &TextField::returnKeyPressed);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(returned.count(), 1);
    // The signal's argument is the value that shouldReturn returned.
    EXPECT_TRUE(returned.first().first().toBool());
    field.setSecureTextEntry(true);
    EXPECT_TRUE(field.isSecureTextEntry());
}

// Enter presses a form's main button from its last shown field only (the lowest, then the
// rightmost), and only while the button can be pressed.
TEST(TextField, ReturnInTheLastFieldOfAFormPressesItsMainButton) {
    test::HostWindow host;
    QWidget form(&host.window);
    form.setGeometry(host.window.rect());
    // The fields sit in a child of the form, so the form lookup must search descendants, not only
    // direct children.
    auto *scroll = new QWidget(&form); // fields may lie deeper than the form itself
    scroll->setGeometry(0, 0, 375, 400);
    auto field = [scroll](int x, int y) {
        auto *f = new TextField(scroll);
        f->setGeometry(x, y, 100, 30);
        return f;
    };
    TextField *name = field(10, 10);
    TextField *left = field(10, 60);
    TextField *right = field(150, 60);
    // Hidden, so it does not count as the last field even though it lies lowest.
    TextField *hidden = field(10, 300);
    hidden->hide();
    auto *submit = new Button(&form);
    submit->setGeometry(10, 450, 100, 40);
    form.show();
    QSignalSpy pressed(submit, &Button::clicked);
    // The form must know its submit button before Enter can press it.
    setFormSubmitButton(&form, submit);

    QTest::keyClick(name, Qt::Key_Return);
    // Neither the top field nor the left field on the lower row is the last one, so nothing is
    // pressed.
    QTest::keyClick(left, Qt::Key_Enter);
    EXPECT_EQ(pressed.count(), 0);
    // The right field is on the lowest shown row and furthest right.
    QTest::keyClick(right, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    submit->setEnabled(false);
    // A disabled button is not pressed.
    QTest::keyClick(right, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    submit->setEnabled(true);
    right->setReadOnly(true); // no longer takes text: the one beside it is the last
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 2);
    // A field outside any form only gives up the focus, as before.
    auto *lone = new TextField(&host.window);
    // Returns false when the field has no form with a submit button.
    EXPECT_FALSE(submitFormFromField(lone));
}

// One picture of the basic controls, for a reviewer.
TEST(Controls, Screenshot) {
    test::HostWindow host(375, 420);
    QPalette white = host.window.palette();
    white.setColor(QPalette::Window, Qt::white);
    host.window.setPalette(white);
    auto *title = new Label(QStringLiteral("车牌号码"), &host.window);
    title->setGeometry(10, 15, 80, 30);
    auto *field = new TextField(&host.window);
    field->setGeometry(90, 15, 225, 30);
    field->setPlaceholder(QStringLiteral("例如：粤BU36V2"));
    field->setBorder(1, greyColor());
    field->setBackgroundColor(Qt::white);
    auto *submit = new Button(&host.window);
    submit->setGeometry(320, 18, 45, 24);
    submit->setTitle(QStringLiteral("识别"));
    submit->setTitleFont(systemFont(14));
    submit->setBackgroundImage(imageWithColor(QColor(0x2a, 0xac, 0xff)));
    auto *choice = new Button(&host.window);
    choice->setGeometry(90, 60, 225, 30);
    choice->setTitle(QStringLiteral("蓝牌"));
    choice->setTitleColor(Qt::black);
    choice->setBackgroundImage(imageNamed(QStringLiteral("button_bg")));
    choice->setBorder(1, greyColor());
    choice->setContentHorizontalAlignment(Qt::AlignLeft);
    choice->setContentEdgeInsets(QMarginsF(10, 0, 0, 0));
    auto *note = new TextView(&host.window);
    note->setGeometry(90, 100, 225, 60);
    note->setBorder(1, greyColor());
    note->setText(QStringLiteral("多行备注\n第二行"));
    auto *radioOff = new Button(&host.window);
    radioOff->setGeometry(90, 170, 40, 30);
    radioOff->setTitle(QStringLiteral("男"));
    radioOff->setTitleColor(Qt::black);
    radioOff->setImage(imageNamed(QStringLiteral("couponBt")));
    radioOff->setImage(imageNamed(QStringLiteral("couponSelectedBt")), Button::State::Selected);
    auto *radioOn = new Button(&host.window);
    radioOn->setGeometry(140, 170, 40, 30);
    radioOn->setTitle(QStringLiteral("女"));
    radioOn->setTitleColor(Qt::black);
    radioOn->setImage(imageNamed(QStringLiteral("couponBt")));
    radioOn->setImage(imageNamed(QStringLiteral("couponSelectedBt")), Button::State::Selected);
    radioOn->setSelected(true);
    auto *photo = new ImageView(imageNamed(QStringLiteral("cheliang.jpg")), &host.window);
    photo->setGeometry(10, 210, 200, 120);
    photo->setContentMode(ContentMode::ScaleAspectFill);
    photo->setClipsToBounds(true);
    auto *avatar = new ImageView(imageNamed(QStringLiteral("pushIcon@2x.jpg")), &host.window);
    avatar->setGeometry(230, 230, 60, 60);
    avatar->setContentMode(ContentMode::ScaleAspectFit);
    avatar->setClipsToBounds(true);
    avatar->setCornerRadius(30);
    auto *dots = new PageControl(&host.window);
    dots->setGeometry(0, 340, 375, 20);
    dots->setNumberOfPages(3);
    dots->setCurrentPage(1);
    dots->setPageIndicatorTintColor(greyColor());
    dots->setCurrentPageIndicatorTintColor(QColor(0x2a, 0xac, 0xff));
    auto *wrapped = new Label(&host.window);
    wrapped->setGeometry(10, 365, 355, 50);
    wrapped->setNumberOfLines(0);
    wrapped->setColoredText(
        {{QStringLiteral("采集地址: "), Qt::black},
         {QStringLiteral("一条很长的地址文字，会换行显示在第二行里面。"), redColor()}});
    // Shows each direct child in one pass, since none of them was shown when it was created.
    for (QWidget *w : host.window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->show();
    EXPECT_TRUE(test::saveScreenshot(&host.window, QStringLiteral("controls.png")));
}

} // namespace
} // namespace kestrune::test
