/*
 * Implements TextView on QPlainTextEdit. The background and border are painted on the viewport
 * before the text. Text changes become textDidChange plus a keyboard notification. The
 * shouldBeginEditing and shouldEndEditing callbacks are consulted as focus comes and goes, and the
 * optional input view is raised or lowered at the same moments.
 */
#include "platform/text_view.h"

#include <QPainter>

#include "platform/keyboard_notifications.h"
#include "platform/theme.h"

namespace kestrune {

TextView::TextView(QWidget *parent) : QPlainTextEdit(parent) {
    setFont(systemFont(17));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Autofill is off and Base is transparent, so the colour painted in paintEvent is the only
    // fill.
    viewport()->setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    // textChanged also fires for setText, unlike TextField's textEdited, so programmatic changes
    // are reported too.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        emit textDidChange();
        KeyboardNotifications::instance()->postTextViewTextDidChange(this);
    });
}

void TextView::setBorder(qreal width, const QColor &color) {
    m_borderWidth = width;
    m_borderColor = color;
    viewport()->update();
    update();
}

void TextView::setBackgroundColor(const QColor &color) {
    m_background = color;
    viewport()->update();
}

void TextView::setInputView(QWidget *view) {
    m_inputView = view;
    setProperty("kestrune_inputView", QVariant::fromValue(view));
    if (view)
        view->hide();
}

bool TextView::becomeFirstResponder() {
    // A refusal returns false without touching focus.
    if (shouldBeginEditing && !shouldBeginEditing(this))
        return false;
    setFocus(Qt::OtherFocusReason);
    return true;
}

bool TextView::resignFirstResponder() {
    if (hasFocus())
        clearFocus();
    return true;
}

void TextView::focusInEvent(QFocusEvent *event) {
    // Focus gained by click or tab is checked too. On refusal, focus is dropped at once, the base
    // handler is skipped and no editingDidBegin is emitted.
    if (shouldBeginEditing && !shouldBeginEditing(this)) {
        clearFocus();
        return;
    }
    QPlainTextEdit::focusInEvent(event);
    if (m_inputView)
        raiseInputView(this, m_inputView);
    emit editingDidBegin();
}

void TextView::focusOutEvent(QFocusEvent *event) {
    if (shouldEndEditing)
        shouldEndEditing(this); // the phone keeps the focus on "no"; our screens always say yes
    QPlainTextEdit::focusOutEvent(event);
    if (m_inputView)
        lowerInputView(this, m_inputView);
    emit editingDidEnd();
}

void TextView::paintEvent(QPaintEvent *event) {
    {
        // The painter is scoped so it ends before the base class paints the text over it.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), m_background);
        if (m_borderWidth > 0) {
            p.setPen(QPen(m_borderColor, m_borderWidth));
            const qreal inset = m_borderWidth / 2;
            p.drawRect(QRectF(viewport()->rect()).adjusted(inset, inset, -inset, -inset));
        }
    }
    QPlainTextEdit::paintEvent(event);
}

} // namespace kestrune
