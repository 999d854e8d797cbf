/*
 * Implements TextField on top of QLineEdit. The constructor sets the font and margins and wires
 * the line edit's signals: user edits become editingChanged plus a keyboard notification, and the
 * return key runs shouldReturn, then the returnKeyPressed signal, then form submission. The style
 * setters store a value and call applyStyle, which sets only the text colour through a style sheet
 * and schedules a repaint. paintEvent draws the background, bezel edge and border before QLineEdit
 * paints the text. Focus changes raise or lower the custom input view and emit the editing
 * signals.
 */
#include "platform/text_field.h"

#include <QPainter>

#include "platform/form_submit.h"
#include "platform/keyboard_notifications.h"
#include "platform/theme.h"

namespace kestrune {

TextField::TextField(QWidget *parent) : QLineEdit(parent) {
    setFont(systemFont(17));
    setFrame(false);
    setTextMargins(6, 0, 6, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // textEdited fires only for user edits, not for setText, so editingChanged and the
    // notification report typing alone.
    connect(this, &QLineEdit::textEdited, this, [this] {
        emit editingChanged();
        KeyboardNotifications::instance()->postTextFieldTextDidChange(this);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Any of the next steps may destroy the field, for example a shouldReturn that closes the
        // screen, so each later step first checks that the field still exists.
        QPointer<TextField> self(this);
        // Without shouldReturn the answer is true. A false answer is only reported in the signal;
        // submitFormFromField still runs.
        const bool answer = shouldReturn ? shouldReturn(this) : true;
        if (self)
            emit returnKeyPressed(answer);
        if (self)
            submitFormFromField(this);
    });
    applyStyle();
}

// No separate flag is kept; isSecureTextEntry reads the echo mode back.
void TextField::setSecureTextEntry(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setBorder(qreal width, const QColor &color) {
    m_borderWidth = width;
    m_borderColor = color;
    applyStyle();
}

void TextField::setBorderStyle(BorderStyle style) {
    m_style = style;
    applyStyle();
}

void TextField::setBackgroundColor(const QColor &color) {
    m_background = color;
    applyStyle();
}

void TextField::setTextColor(const QColor &color) {
    m_textColor = color;
    applyStyle();
}

void TextField::applyStyle() {
    // The border is painted by paintEvent so it can be fractional; the style sheet only
    // clears Qt's own frame and sets the colours.
    setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1; }")
                      .arg(m_textColor.name(QColor::HexArgb)));
    update();
}

void TextField::setInputView(QWidget *view) {
    m_inputView = view;
    setProperty("kestrune_inputView", QVariant::fromValue(view));
    // The input view stays hidden until focusInEvent passes it to raiseInputView.
    if (view)
        view->hide();
}

bool TextField::becomeFirstResponder() {
    // Unlike TextView, no callback is asked, and the result is always true.
    setFocus(Qt::OtherFocusReason);
    return true;
}

bool TextField::resignFirstResponder() {
    // Focus is cleared only when held, so a field without focus gets no focus-out event and emits
    // no editingDidEnd.
    if (hasFocus())
        clearFocus();
    return true;
}

void TextField::insertText(const QString &text) {
    insert(text);
}

void TextField::deleteBackward() {
    backspace();
}

void TextField::focusInEvent(QFocusEvent *event) {
    // The base handler runs first, so the cursor and focus state are set before editingDidBegin
    // listeners run.
    QLineEdit::focusInEvent(event);
    if (m_inputView)
        raiseInputView(this, m_inputView);
    emit editingDidBegin();
}

void TextField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    if (m_inputView)
        lowerInputView(this, m_inputView);
    emit editingDidEnd();
}

void TextField::paintEvent(QPaintEvent *event) {
    {
        // The painter lives in this block so it is destroyed before QLineEdit::paintEvent opens
        // its own painter on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        const qreal radius = m_style == BorderStyle::RoundedRect ? 5 : 0;
        QColor background = m_background;
        // A rounded field with a transparent background still gets a white fill.
        if (background.alpha() == 0 && m_style == BorderStyle::RoundedRect)
            background = whiteColor();
        if (background.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(background);
            p.drawRoundedRect(bounds, radius, radius);
        }
        if (m_style == BorderStyle::Bezel) {
            // The bezel's sunken top edge.
            p.setPen(QPen(QColor(0, 0, 0, 40), 1));
            // Offsets of 0.5 and 1.5 centre the 1-point pen on pixel row 1, so the line is crisp
            // rather than blurred over two rows.
            p.drawLine(QPointF(0.5, 1.5), QPointF(bounds.width() - 0.5, 1.5));
        }
        qreal borderWidth = m_borderWidth;
        QColor borderColor = m_borderColor;
        // Any style except None with no explicit width gets a 1-point light grey border, so Line
        // style with width 0 still shows a line. An explicit width keeps its own colour.
        if (borderWidth <= 0 && m_style != BorderStyle::None) {
            borderWidth = 1;
            borderColor = lightGreyColor();
        }
        if (borderWidth > 0) {
            p.setPen(QPen(borderColor, borderWidth));
            p.setBrush(Qt::NoBrush);
            // Insetting by half the pen width keeps the stroke inside the widget. With width 2 the
            // inset is 1, and the stroke covers 0 to 2.
            const qreal inset = borderWidth / 2;
            p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
        }
    }
    QLineEdit::paintEvent(event);
}

} // namespace kestrune
