#pragma once

#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "net/user_feedback.h"
#include "platform/app_window.h"

namespace kestrune::test {

// Milliseconds from its start. A check that something still holds is made only while its
// deadline has not passed, so a late wake-up on a loaded machine is not a failure.
class Clock {
public:
    Clock() { m_timer.start(); }
    void waitUntil(qint64 ms) { QTest::qWait(int(qMax<qint64>(0, ms - m_timer.elapsed()))); }
    bool before(qint64 ms) const { return m_timer.elapsed() < ms; }

private:
    QElapsedTimer m_timer;
};

// A shown key window and a clean banner and HUD state for each case.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<AppWindow>(DeviceProfile::defaultProfile());
        window->makeKeyAndVisible();
        resetUserFeedback();
    }
    void TearDown() override {
        resetUserFeedback();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }

    std::unique_ptr<AppWindow> window;
};

} // namespace kestrune::test
