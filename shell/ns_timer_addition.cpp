/*
 * Builds the movable repeating timer from two QTimers. m_repeat ticks every interval, while the
 * single-shot m_first carries a resume delay. When m_first fires it restarts m_repeat, so later
 * firings fall a full interval after it. m_valid gates every call.
 */
#include "shell/ns_timer_addition.h"

#include <cmath>

namespace kestrune {

RepeatingTimer::RepeatingTimer(int intervalMs, std::function<void()> onFire, QObject *parent)
    : QObject(parent), m_intervalMs(intervalMs), m_onFire(std::move(onFire)) {
    m_first.setSingleShot(true);
    m_repeat.setInterval(m_intervalMs);
    connect(&m_first, &QTimer::timeout, this, [this] {
        m_repeat.start();
        fire();
    });
    connect(&m_repeat, &QTimer::timeout, this, &RepeatingTimer::fire);
    // Running from construction, the first firing comes one interval after creation.
    m_repeat.start();
}

int RepeatingTimer::remainingMs() const {
    if (!m_valid)
        return -1;
    if (m_first.isActive())
        return m_first.remainingTime();
    if (m_repeat.isActive())
        return m_repeat.remainingTime();
    return -1;
}

void RepeatingTimer::pauseTimer() {
    if (!m_valid)
        return;
    m_first.stop();
    m_repeat.stop();
}

void RepeatingTimer::resumeTimerAfterTimeInterval(double seconds) {
    if (!m_valid)
        return;
    m_repeat.stop();
    // Negative delays clamp to 0; 1.5 s rounds to 1500 ms.
    m_first.start(std::max(0, static_cast<int>(std::lround(seconds * 1000.0))));
}

void RepeatingTimer::resumeTimer() {
    resumeTimerAfterTimeInterval(0);
}

void RepeatingTimer::invalidate() {
    m_valid = false;
    m_first.stop();
    m_repeat.stop();
}

void RepeatingTimer::fire() {
    if (m_valid && m_onFire)
        m_onFire();
}

} // namespace kestrune
