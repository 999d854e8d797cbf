#include "platform/single_instance.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST(SingleInstance, ALaterCopyFindsTheFirstAndBringsItForward) {
    QTemporaryDir home;
    SingleInstance first(home.path());
    ASSERT_TRUE(first.isPrimary());
    QSignalSpy forward(&first, &SingleInstance::anotherCopyStarted);
    {
        SingleInstance second(home.path());
        EXPECT_FALSE(second.isPrimary());
        // The first copy answers from its event loop, so the ask runs beside it.
        bool heard = false;
        QMetaObject::invokeMethod(
            &first, [&] { heard = second.askPrimaryToComeForward(); }, Qt::QueuedConnection);
        EXPECT_TRUE(forward.wait(5000));
        EXPECT_TRUE(heard);
    }
    // Another home folder runs a copy of its own.
    QTemporaryDir otherHome;
    SingleInstance other(otherHome.path());
    EXPECT_TRUE(other.isPrimary());
}

TEST(SingleInstance, TheNextStartRunsOnceTheFirstCopyHasEnded) {
    QTemporaryDir home;
    {
        SingleInstance first(home.path());
        ASSERT_TRUE(first.isPrimary());
    }
    SingleInstance next(home.path());
    EXPECT_TRUE(next.isPrimary());
    EXPECT_FALSE(SingleInstance(home.path()).isPrimary());
}

} // namespace
} // namespace kestrune::test
