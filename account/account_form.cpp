/*
 * Builds the shared pieces of the account forms and places them on screen. Free functions compute
 * row frames and make labels, choice buttons, the two-button bar and a filling table.
 * FormScreenView places a form part and that bar, and AccountFormScreen supplies that view. A
 * screen builds its rows and bar with the helpers, passes form and bar to
 * FormScreenView::setParts, and may call followKeyboard so keyboard frame changes reach
 * keyboardChange. setParts, keyboardChange and resizeEvent all end in layoutParts, which
 * recomputes both frames from the current size and the stored keyboard top.
 */
#include "account/account_form.h"

#include <QVBoxLayout>

#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/form_submit.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/table_view.h"
#include "platform/theme.h"
#include "platform/view_tag.h"
#include "ui/image_common.h"
#include "ui/view_size.h"

namespace kestrune {

namespace account_form {

// Rows start 10 points down and step by the pitch: profile row 2 lies at y = 10 + 80 = 90, and
// password row 2 at 10 + 100 = 110.
QRectF profileTitleFrame(int row) {
    return {10, 10.0 + 40 * row, 100, 30};
}

// Controls start at x = 115, past the 100-wide title and a 5-point gap. On a 375-wide screen the
// profile control is 240 wide and ends at 355, leaving room for the star; the password control is
// 250 wide.
QRectF profileControlFrame(int row, qreal screenWidth) {
    return {115, 10.0 + 40 * row, screenWidth - 135, 30};
}

QRectF passwordTitleFrame(int row) {
    return {10, 10.0 + 50 * row, 100, 40};
}

QRectF passwordControlFrame(int row, qreal screenWidth) {
    return {115, 10.0 + 50 * row, screenWidth - 125, 40};
}

Label *titleLabel(const QRectF &frame, const QString &text, const QColor &color, QWidget *parent) {
    auto *label = new Label(text, parent);
    setFrame(label, frame);
    label->setTextColor(color);
    label->setFont(systemFont(15));
    return label;
}

Label *starLabWithFrame(const QRectF &controlFrame, QWidget *parent) {
    auto *star = new Label(QStringLiteral("*"), parent);
    // The star sits 5 right of the control's right edge and 5 below its top, 10 wide and as tall
    // as the control; for a profile control ending at 355 it spans x 360 to 370.
    setFrame(star,
             QRectF(controlFrame.right() + 5, controlFrame.top() + 5, 10, controlFrame.height()));
    star->setTextColor(redColor());
    star->setFont(boldSystemFont(30));
    star->setTextAlignment(Qt::AlignHCenter);
    return star;
}

Button *choiceButton(const QRectF &frame, const QString &title, QWidget *parent) {
    auto *button = new Button(parent);
    setFrame(button, frame);
    button->setBackgroundImage(imageNamed(QStringLiteral("button_bg")));
    button->setTitle(title);
    button->setTitleColor(blackColor());
    button->setContentHorizontalAlignment(Qt::AlignLeft);
    button->setContentEdgeInsets(QMarginsF(10, 0, 0, 0));
    button->setBorder(1, greyColor());
    return button;
}

FormBar makeFormBar(qreal screenWidth, QWidget *parent, QObject *context,
                    std::function<void(Button *)> onTap, int firstTag) {
    FormBar bar;
    bar.bar = new QWidget(parent);
    bar.bar->resize(qRound(screenWidth), qRound(kBarHeight));
    const QString titles[2] = {QStringLiteral("提交"), QStringLiteral("取消")};
    for (int k = 0; k < 2; ++k) {
        auto *button = new Button(bar.bar);
        // Each button is half the width less 15, and the second starts half the width less 5
        // further right; on 375 points both are 172.5 wide, at x = 10 and 192.5, leaving 10 at
        // each edge and between.
        setFrame(button, QRectF(10 + k * (screenWidth / 2 - 5), 5, screenWidth / 2 - 15, 40));
        button->setBackgroundColor(themeColor());
        button->setTitle(titles[k]);
        // With the default firstTag of -1 the buttons' tags are left as they are.
        if (firstTag >= 0)
            setTag(button, firstTag + k);
        // The button is passed back so that one onTap can serve both buttons and tell them apart.
        QObject::connect(button, &Button::clicked, context, [onTap, button] { onTap(button); });
        bar.buttons[k] = button;
    }
    // Enter in the form's last field submits it.
    setFormSubmitButton(parent, bar.buttons[0]);
    return bar;
}

TableView *plainTableFillingView(QWidget *view, TableViewDataSource *dataSource,
                                 TableViewDelegate *delegate) {
    auto *table = new TableView(view);
    // Sized at once: cells made before the first layout draw their lines for this width.
    table->setGeometry(view->rect());
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    table->setTableFooterView(new QWidget);
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    // The layout keeps the table filling the view after later resizes; setGeometry above covers
    // only the size at this moment.
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    return table;
}

} // namespace account_form

FormScreenView::FormScreenView(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// Held as QPointer, so a part deleted later reads as null and layoutParts skips it.
void FormScreenView::setParts(QWidget *form, QWidget *bar) {
    m_form = form;
    m_bar = bar;
    layoutParts();
}

void FormScreenView::keyboardChange(const KeyboardFrameChange &change) {
    // The keyboard's top edge, taken from window coordinates into this view's, so the bar
    // lands on it wherever the view starts under the navigation bar.
    const bool rising =
        change.endFrame.isValid() && window() && change.endFrame.top() < window()->height();
    if (rising)
        m_keyboardTop = mapFrom(window(), QPoint(0, qRound(change.endFrame.top()))).y();
    else
        m_keyboardTop.reset();
    layoutParts();
}

void FormScreenView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void FormScreenView::layoutParts() {
    // The keyboard top is clamped to the view height; with height 600 and keyboard top 350, the
    // form is 300 high and the bar lies at y = 300.
    const qreal bottom = m_keyboardTop ? qMin<qreal>(*m_keyboardTop, height()) : height();
    // Clamped at 0, so a keyboard top above 50 gives an empty form rather than a negative height.
    const qreal formHeight = qMax<qreal>(0, bottom - account_form::kBarHeight);
    if (m_form)
        setFrame(m_form, QRectF(0, 0, width(), formHeight));
    if (m_bar) {
        setFrame(m_bar, QRectF((width() - m_bar->width()) / 2.0, formHeight, m_bar->width(),
                               account_form::kBarHeight));
        // With a null form part the rows are siblings on this view, and raising keeps the bar
        // drawn above any that reach into its area.
        m_bar->raise();
    }
}

QWidget *AccountFormScreen::loadView() {
    m_formView = new FormScreenView;
    // Sized to the device before the first layout, matching the screen width the row helpers are
    // given.
    m_formView->resize(DeviceProfile::current().size());
    return m_formView;
}

void AccountFormScreen::followKeyboard() {
    connect(KeyboardNotifications::instance(), &KeyboardNotifications::keyboardWillChangeFrame,
            this, [this](const KeyboardFrameChange &change) {
                // m_formView is null until loadView has run, so changes arriving earlier are
                // dropped.
                if (m_formView)
                    m_formView->keyboardChange(change);
            });
}

} // namespace kestrune
