#include "shell/ns_timer_addition.h"

#include <cmath>

namespace kestrune {

RepeatingTimer::RepeatingTimer(int intervalMs, std::function<void()> onFire, QObject *parent)
    : QObject(parent), intervalMs_(intervalMs), onFire_(std::move(onFire)) {
    first_.setSingleShot(true);
    repeat_.setInterval(intervalMs_);
    connect(&first_, &QTimer::timeout, this, [this] {
        repeat_.start();
        fire();
    });
    connect(&repeat_, &QTimer::timeout, this, &RepeatingTimer::fire);
    repeat_.start();
}

int RepeatingTimer::remainingMs() const {
    if (!valid_)
        return -1;
    if (first_.isActive())
        return first_.remainingTime();
    if (repeat_.isActive())
        return repeat_.remainingTime();
    return -1;
}

void RepeatingTimer::pauseTimer() {
    if (!valid_)
        return;
    first_.stop();
    repeat_.stop();
}

void RepeatingTimer::resumeTimerAfterTimeInterval(double seconds) {
    if (!valid_)
        return;
    repeat_.stop();
    first_.start(std::max(0, static_cast<int>(std::lround(seconds * 1000.0))));
}

void RepeatingTimer::resumeTimer() {
    resumeTimerAfterTimeInterval(0);
}

void RepeatingTimer::invalidate() {
    valid_ = false;
    first_.stop();
    repeat_.stop();
}

void RepeatingTimer::fire() {
    if (valid_ && onFire_)
        onFire_();
}

} // namespace kestrune
