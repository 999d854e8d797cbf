/*
 * Holds what a screen shows in the bar: a title, left and right bar buttons and a back-button
 * flag. Each setter emits changed() only when its value really changes. Both button setters go
 * through replace(), which hides the incoming widget and deletes the outgoing one.
 */
#include "platform/navigation_item.h"

#include <QPushButton>

namespace kestrune {

NavigationItem::NavigationItem(QObject *parent) : QObject(parent) {}

// A QPointer reads null once its button has been deleted elsewhere, and deleting a null pointer
// does nothing.
NavigationItem::~NavigationItem() {
    delete m_left.data();
    delete m_right.data();
}

void NavigationItem::setTitle(const QString &title) {
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void NavigationItem::setLeftBarButton(QWidget *button) {
    replace(m_left, button);
}

void NavigationItem::setRightBarButton(QWidget *button) {
    replace(m_right, button);
}

void NavigationItem::setHidesBackButton(bool hides) {
    if (hides == m_hidesBackButton)
        return;
    m_hidesBackButton = hides;
    emit changed();
}

// Storing the same widget again returns early, so the widget is not deleted right after being
// stored; a null button just empties the slot.
void NavigationItem::replace(QPointer<QWidget> &slot, QWidget *button) {
    if (slot == button)
        return;
    QWidget *old = slot;
    slot = button;
    if (button)
        button->hide(); // shown by the bar when the screen is on top
    // The old widget is deleted only after the slot holds the new one, so the getters never hand
    // out the widget being destroyed.
    delete old;
    emit changed();
}

QPushButton *NavigationItem::makeTextButton(const QString &text) {
    auto *button = new QPushButton(text);
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 0 "
                                         "8px; background: transparent; }"
                                         "QPushButton:pressed { color: rgba(255,255,255,0.5); }"));
    // The height matches the 44-point bar, and the width follows the 16-pixel text and its
    // padding.
    button->resize(button->sizeHint().width(), 44);
    return button;
}

} // namespace kestrune
