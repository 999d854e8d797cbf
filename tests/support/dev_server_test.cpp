/*
 * Starts the shared devserver early, from both a global gtest environment and the suite setup.
 * Before each test it fails the test when the server is not running or cannot be reset.
 */
#include "tests/support/dev_server_test.h"

#include <QTest>

namespace kestrune::test {

namespace {

// Starts the shared devserver before any test reads the application settings.
class DevServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { DevServer::shared(); }
};

[[maybe_unused]] ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DevServerEnvironment);

} // namespace

void DevServerTest::SetUpTestSuite() {
    DevServer::shared();
}

void DevServerTest::SetUp() {
    ASSERT_TRUE(DevServer::shared().isRunning()) << qPrintable(DevServer::shared().errorText());
    // Each test begins with no switches and an empty request log.
    ASSERT_TRUE(DevServer::shared().reset());
}

// qWaitFor spins the event loop, so the callback can arrive during the wait.
bool Outcome::wait(int timeoutMs) const {
    return QTest::qWaitFor([this] { return called; }, timeoutMs);
}

} // namespace kestrune::test
