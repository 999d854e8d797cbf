/*
 * Moves keyboard focus off a widget that is leaving, onto its window.
 */
#include "platform/focus_release.h"

#include <QApplication>
#include <QWidget>

namespace kestrune {

void handFocusToWindow(QWidget *leaving) {
    QWidget *focus = QApplication::focusWidget();
    if (!leaving || !focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return;
    QWidget *window = leaving->window();
    // When the leaving widget is the window itself, or the window is hidden, the focus is just
    // cleared.
    if (window != leaving && window->isVisible())
        window->setFocus(Qt::OtherFocusReason);
    else
        focus->clearFocus();
}

} // namespace kestrune
