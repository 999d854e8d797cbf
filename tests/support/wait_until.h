#pragma once

// Waiting on a condition instead of a fixed time: animations, replies and timers end when
// they end, however busy the machine.

#include <memory>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QTest>

namespace kestrune::test {

// Runs the event loop until the condition holds (or a generous time has passed); returns
// the condition.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// No animation under the object (screen slides, presentations, fades) is running.
inline bool animationsEnded(const QObject *root) {
    for (const QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>()) {
        if (animation->state() == QAbstractAnimation::Running)
            return false;
    }
    return true;
}

// Runs the event loop until every animation under the object has ended.
inline bool animationsEnd(const QObject *root, int timeoutMs = 10000) {
    return waitUntil([root] { return animationsEnded(root); }, timeoutMs);
}

// Runs the event loop until everything posted before the call (queued calls, replies
// already read, deferred deletes) has been delivered: the point after which a callback
// that has not come is not coming from what was already queued.
inline bool postedEventsDelivered(int timeoutMs = 10000) {
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    const bool ok = waitUntil([reached] { return *reached; }, timeoutMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok;
}

} // namespace kestrune::test
