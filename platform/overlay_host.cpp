/*
 * Chooses a host for overlays, in this order: an existing key window, then the active window, then
 * AppWindow::keyWindow(). It also spreads an overlay over a host's whole rect.
 */
#include "platform/overlay_host.h"

#include <QApplication>
#include <QWidget>

#include "platform/app_window.h"

namespace kestrune {

QWidget *overlayHost() {
    if (AppWindow *key = AppWindow::existingKeyWindow())
        return key;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return AppWindow::keyWindow();
}

void addOverlayTo(QWidget *host, QWidget *overlay) {
    overlay->setParent(host);
    overlay->setGeometry(host->rect());
    if (auto *window = qobject_cast<AppWindow *>(host))
        window->addOverlay(overlay);
    else {
        overlay->show();
        overlay->raise();
    }
}

} // namespace kestrune
