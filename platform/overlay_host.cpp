#include "platform/overlay_host.h"

#include <QApplication>
#include <QWidget>

namespace kestrune {

QWidget *overlayHost() {
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !top->isHidden())
            return top;
    }
    return nullptr;
}

void addOverlayTo(QWidget *host, QWidget *overlay) {
    overlay->setParent(host);
    overlay->setGeometry(host->rect());
    overlay->show();
    overlay->raise();
}

} // namespace kestrune
