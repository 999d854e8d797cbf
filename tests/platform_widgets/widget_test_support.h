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

// The time stamped on the mouse events sent here, in milliseconds: gestures are timed on it,
// never on the wall clock, so their outcome does not depend on the machine's speed.
inline quint64 &gestureClock() {
    static quint64 now = 1000;
    return now;
}

inline void sendMouse(QWidget *target, QEvent::Type type, const QPointF &local,
                      Qt::MouseButtons buttons) {
    const QPointF global = target->mapToGlobal(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    event.setTimestamp(gestureClock());
    QApplication::sendEvent(target, &event);
}

// A finger moving from one point to another in the target's coordinates, in steps over
// durationMs, then held still for holdMs and lifted.
inline void gesture(QWidget *target, const QPointF &from, const QPointF &to, int durationMs,
                    int holdMs, int steps = 8) {
    sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        gestureClock() += quint64(durationMs / steps);
        sendMouse(target, QEvent::MouseMove, from + (to - from) * (qreal(i) / steps),
                  Qt::LeftButton);
    }
    gestureClock() += quint64(holdMs);
    sendMouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
    gestureClock() += 1000; // the next touch comes well after
}

// A drag whose finger rests before it lifts: no speed is left, the view settles by where
// the finger stopped.
inline void drag(QWidget *target, const QPointF &from, const QPointF &to) {
    gesture(target, from, to, 400, 500);
}

// A quick stroke lifted while moving (80 ms from start to end).
inline void flick(QWidget *target, const QPointF &from, const QPointF &to) {
    gesture(target, from, to, 80, 0);
}

inline void tap(QWidget *target, const QPointF &at) {
    sendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline bool saveScreenshot(QWidget *widget, const QString &name) {
    return widget->grab().save(artifactPath(name));
}

} // namespace kestrune::test
