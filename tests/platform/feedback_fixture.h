#pragma once

#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "net/user_feedback.h"
#include "platform/app_window.h"
#include "platform/status_banner.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {

// Milliseconds from its start. Timers never fire early, so how long something lasted is
// checked from below only: a late wake-up on a loaded machine is not a failure.
class Clock {
public:
    Clock() { m_timer.start(); }
    qint64 elapsed() const { return m_timer.elapsed(); }
    // Runs the event loop until the condition holds; returns the milliseconds from the
    // start at which it did, or -1 when it never did.
    template <typename Condition> qint64 when(Condition condition, int timeoutMs = 10000) {
        return waitUntil(condition, timeoutMs) ? m_timer.elapsed() : -1;
    }

private:
    QElapsedTimer m_timer;
};

// The status banner has slid fully in.
inline bool bannerInPlace(const AppWindow &m_window) {
    const auto *banner = m_window.statusBar()->findChild<QWidget *>(QStringLiteral("statusBanner"));
    return banner && banner->isVisible() && banner->y() == 0;
}

// A shown key window and a clean banner and HUD state for each case.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = std::make_unique<AppWindow>(DeviceProfile::defaultProfile());
        m_window->makeKeyAndVisible();
        resetUserFeedback();
    }
    void TearDown() override {
        resetUserFeedback();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_window.reset();
    }

    std::unique_ptr<AppWindow> m_window;
};

} // namespace kestrune::test
