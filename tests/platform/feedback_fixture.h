#pragma once

#include <memory>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "net/user_feedback.h"
#include "platform/app_window.h"

namespace kestrune::test {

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
