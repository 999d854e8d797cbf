#pragma once

// A phone-sized host window for widget tests, finger gestures sent as mouse events, and
// screenshots saved for review.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {

// A shown 375x667 window; overlays default to it as the active window.
struct HostWindow {
    QWidget window;
    explicit HostWindow(int w = 375, int h = 667) {
        window.resize(w, h);
        window.setAutoFillBackground(true);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
};

inline void sendMouse(QWidget *target, QEvent::Type type, const QPointF &local,
                      Qt::MouseButtons buttons) {
    const QPointF global = target->mapToGlobal(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A finger drag from one point to another in the target's coordinates, in steps.
inline void drag(QWidget *target, const QPointF &from, const QPointF &to, int steps = 8) {
    sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        sendMouse(target, QEvent::MouseMove, from + (to - from) * (qreal(i) / steps),
                  Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

inline void tap(QWidget *target, const QPointF &at) {
    sendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline bool saveScreenshot(QWidget *widget, const QString &name) {
    return widget->grab().save(artifactPath(name));
}

} // namespace kestrune::test
