#pragma once

// Waiting on a condition instead of a fixed time: animations, replies and timers end when
// they end, however busy the machine.

#include <QTest>

namespace kestrune::test {

// Runs the event loop until the condition holds (or a generous time has passed); returns
// the condition.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace kestrune::test
