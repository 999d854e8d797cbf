#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace kestrune {

// A repeating timer whose next firing can be moved: paused (moved to the distant future)
// and resumed after an interval, after which it repeats at its own interval again. Once
// invalidated it never fires again.
class RepeatingTimer : public QObject {
    Q_OBJECT
public:
    RepeatingTimer(int intervalMs, std::function<void()> onFire, QObject *parent = nullptr);

    bool isValid() const { return m_valid; }
    bool isScheduled() const { return m_first.isActive() || m_repeat.isActive(); }
    // Milliseconds until the next firing; -1 when paused or invalid.
    int remainingMs() const;
    int intervalMs() const { return m_intervalMs; }

    void pauseTimer();
    void resumeTimerAfterTimeInterval(double seconds);
    void resumeTimer();
    void invalidate();

    // Fires now, as the timer would (for owners that step it by hand).
    void fire();

private:
    int m_intervalMs;
    std::function<void()> m_onFire;
    QTimer m_first;
    QTimer m_repeat;
    bool m_valid = true;
};

} // namespace kestrune
