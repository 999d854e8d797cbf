/*
 * Builds a modal alert as an overlay that fills its host and dims it, with a centred box of text
 * and buttons. The widgets are built once, on the first show. layoutBox then sizes the text, caps
 * it so the box fits the host, and places the buttons. It runs again when the message changes or
 * the host resizes. Every click path goes through clickButtonAtIndex to dismiss. Shown alerts sit
 * in a file-wide list, and dismiss uses that list to pass focus to the alert below.
 */
#include "platform/alert_view.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "platform/focus_release.h"
#include "platform/overlay_host.h"
#include "platform/scroll_view.h"
#include "platform/theme.h"

namespace kestrune {

namespace {

constexpr int kBoxWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kTextSide = 16; // inner margins of the text
constexpr int kTextTop = 20;
constexpr int kTextBottom = 18;
constexpr int kTextSpacing = 4; // between title and message
constexpr int kHostMargin = 20; // kept free above and below the box
// Every button gets a top line that divides it from the text or the button above.
const char kButtonStyle[] =
    "QPushButton { border: none; border-top: 1px solid #dbdbdf; background: transparent;"
    " color: #007aff; } QPushButton:pressed { background: #e6e6ea; }";

// Guarded pointers in show order; the destructor removes its own entry.
QList<QPointer<AlertView>> &alerts() {
    static QList<QPointer<AlertView>> list;
    return list;
}

} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles)
    : m_title(title), m_message(message) {
    // A null cancel title means no cancel button; when present, it takes index 0 ahead of the
    // further titles.
    if (!cancelButtonTitle.isNull()) {
        m_hasCancel = true;
        m_buttonTitles << cancelButtonTitle;
    }
    m_buttonTitles << otherButtonTitles;
    hide();
}

AlertView::~AlertView() {
    alerts().removeAll(this);
}

int AlertView::addButtonWithTitle(const QString &title) {
    m_buttonTitles << title;
    return int(m_buttonTitles.size()) - 1;
}

QList<AlertView *> AlertView::visibleAlerts() {
    QList<AlertView *> result;
    for (const QPointer<AlertView> &alert : std::as_const(alerts())) {
        if (alert && !alert->m_closing)
            result << alert;
    }
    return result;
}

QAbstractButton *AlertView::buttonAtIndex(int index) const {
    return m_buttons.value(index);
}

void AlertView::show(QWidget *host) {
    if (!host)
        host = overlayHost();
    // build returns early once the box exists, so a second show reuses the widgets.
    build();
    if (host) {
        addOverlayTo(host, this);
        // The host filter keeps the overlay and the box fitted to the host after a resize.
        host->installEventFilter(this);
    } else {
        resize(320, 480);
        QWidget::show();
    }
    layoutBox();
    alerts() << this;
    setFocus(Qt::OtherFocusReason);
}

void AlertView::build() {
    if (m_box)
        return;
    // Mouse events stop at the alert and do not reach the host's widgets.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus); // Enter and Escape reach the alert
    m_box = new QWidget(this);
    m_textScroll = new ScrollView(m_box);
    if (!m_title.isEmpty())
        m_titleLabel = makeTextLabel(m_title, boldSystemFont(17));
    if (!m_message.isEmpty())
        m_messageLabel = makeTextLabel(m_message, systemFont(13));

    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto *button = new QPushButton(m_buttonTitles[i], m_box);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(i == cancelButtonIndex() ? boldSystemFont(17) : systemFont(17));
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        m_buttons << button;
    }
    // With exactly two buttons they sit side by side, so the right one also gets a left line as a
    // divider.
    if (m_buttons.size() == 2) {
        m_buttons[1]->setStyleSheet(
            QString::fromLatin1(kButtonStyle) +
            QStringLiteral("QPushButton { border-left: 1px solid #dbdbdf; }"));
    }
}

QLabel *AlertView::makeTextLabel(const QString &text, const QFont &font) {
    // The labels live in the scroll view's content, so a tall text scrolls inside the box.
    auto *label = new QLabel(text, m_textScroll->contentView());
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents); // drags scroll the text
    return label;
}

void AlertView::setMessage(const QString &message) {
    m_message = message;
    if (!m_box)
        return; // built with it when shown
    if (message.isEmpty()) {
        // Deleting the label lets layoutBox skip the message and close the gap.
        delete m_messageLabel;
        m_messageLabel = nullptr;
    } else if (m_messageLabel) {
        m_messageLabel->setText(message);
    } else {
        m_messageLabel = makeTextLabel(message, systemFont(13));
        m_messageLabel->show();
    }
    layoutBox();
}

void AlertView::layoutBox() {
    if (!m_box)
        return;
    // The text: title and message wrapped at the box's inner width, one under the other.
    constexpr int textWidth = kBoxWidth - 2 * kTextSide;
    // For a 22 px title and a 50 px message, y ends at 20 + 22 + 4 + 50 = 96, so textHeight is
    // 114.
    int y = kTextTop;
    if (m_titleLabel) {
        const int h = m_titleLabel->heightForWidth(textWidth);
        m_titleLabel->setGeometry(kTextSide, y, textWidth, h);
        y += h;
    }
    if (m_messageLabel) {
        if (m_titleLabel)
            y += kTextSpacing;
        const int h = m_messageLabel->heightForWidth(textWidth);
        m_messageLabel->setGeometry(kTextSide, y, textWidth, h);
        y += h;
    }
    const int textHeight = y + kTextBottom;

    // Two buttons sit side by side; otherwise they stack, the further buttons first and
    // the cancel button last.
    const bool sideBySide = m_buttons.size() == 2;
    const int buttonsHeight = sideBySide ? kButtonHeight : kButtonHeight * int(m_buttons.size());

    // The text scrolls when the whole box would not fit on the host.
    const int maxBoxHeight = std::max(kButtonHeight * 2, height() - 2 * kHostMargin);
    // On a 400 px host with three stacked buttons (132 px), the box may reach 360 px and the 114
    // px text shows whole. On a 200 px host the cap is 160, so only 28 px of text show and the
    // rest scrolls. The cap is never below two button heights, and a negative share becomes 0.
    const int shownTextHeight = std::max(0, std::min(textHeight, maxBoxHeight - buttonsHeight));
    m_textScroll->setGeometry(0, 0, kBoxWidth, shownTextHeight);
    m_textScroll->setContentSize(QSizeF(kBoxWidth, textHeight));

    int buttonTop = shownTextHeight;
    if (sideBySide) {
        m_buttons[0]->setGeometry(0, buttonTop, kBoxWidth / 2, kButtonHeight);
        m_buttons[1]->setGeometry(kBoxWidth / 2, buttonTop, kBoxWidth - kBoxWidth / 2,
                                  kButtonHeight);
    } else {
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (i == cancelButtonIndex())
                continue;
            m_buttons[i]->setGeometry(0, buttonTop, kBoxWidth, kButtonHeight);
            buttonTop += kButtonHeight;
        }
        // The cancel button, index 0, is placed after the loop so it sits at the bottom of the
        // stack.
        if (m_hasCancel)
            m_buttons[0]->setGeometry(0, buttonTop, kBoxWidth, kButtonHeight);
    }

    const int h = shownTextHeight + buttonsHeight;
    // The box is centred on the overlay; paintEvent draws its rounded background.
    m_box->setGeometry((width() - kBoxWidth) / 2, (height() - h) / 2, kBoxWidth, h);
    update();
}

int AlertView::preferredButtonIndex() const {
    // With cancel and at least one further button, Enter picks 1; without cancel, any button makes
    // it 0. Otherwise it is the cancel index, which is -1 when there is no cancel.
    if (m_buttonTitles.size() > (m_hasCancel ? 1 : 0))
        return m_hasCancel ? 1 : 0;
    return cancelButtonIndex();
}

int AlertView::escapeButtonIndex() const {
    if (m_hasCancel)
        return cancelButtonIndex();
    // Without a cancel button, Escape acts only when there is exactly one button.
    return m_buttonTitles.size() == 1 ? 0 : -1;
}

void AlertView::keyPressEvent(QKeyEvent *event) {
    int index = -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        index = preferredButtonIndex();
        break;
    case Qt::Key_Escape:
        index = escapeButtonIndex();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Enter and Escape are consumed even when the index is -1 and no button is pressed.
    if (index >= 0)
        clickButtonAtIndex(index);
}

void AlertView::clickButtonAtIndex(int index) {
    if (m_closing || index < 0 || index >= m_buttonTitles.size())
        return;
    m_closing = true; // one report per alert, however fast the taps come
    QPointer<AlertView> self(this);
    emit clickedButtonAtIndex(index);
    if (m_handler && self) {
        const auto handler = m_handler; // the handler may drop this alert's copy
        handler(index);
    }
    // The signal or the handler may delete the alert, and the guard keeps dismiss from running on
    // it then.
    if (self)
        dismiss();
}

void AlertView::dismiss() {
    m_closing = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // The keys go to the alert below, if any; never on to a field of the screen.
    const QList<AlertView *> remaining = visibleAlerts();
    if (hasFocus() && !remaining.isEmpty())
        remaining.last()->setFocus(Qt::OtherFocusReason);
    else
        handFocusToWindow(this);
    hide();
    deleteLater();
}

void AlertView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
    if (m_box) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(248, 248, 250));
        p.drawRoundedRect(QRectF(m_box->geometry()), 12, 12);
    }
}

void AlertView::mousePressEvent(QMouseEvent *event) {
    event->accept(); // the alert is modal: nothing below takes touches
}

bool AlertView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The overlay takes the host's new size and the box is fitted again; the event still goes
        // on to the host.
        setGeometry(parentWidget()->rect());
        layoutBox();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrune
