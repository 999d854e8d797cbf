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

    bool isValid() const { return valid_; }
    bool isScheduled() const { return first_.isActive() || repeat_.isActive(); }
    // Milliseconds until the next firing; -1 when paused or invalid.
    int remainingMs() const;
    int intervalMs() const { return intervalMs_; }

    void pauseTimer();
    void resumeTimerAfterTimeInterval(double seconds);
    void resumeTimer();
    void invalidate();

    // Fires now, as the timer would (for owners that step it by hand).
    void fire();

private:
    int intervalMs_;
    std::function<void()> onFire_;
    QTimer first_;
    QTimer repeat_;
    bool valid_ = true;
};

} // namespace kestrune
