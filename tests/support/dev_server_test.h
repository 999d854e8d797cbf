#pragma once

// Shared helpers of network tests: a fixture on the process-wide devserver (started before
// any test, so before the application settings are first read) and a recorder for
// (reply, error) completions.

#include <optional>

#include <QJsonValue>
#include <QStringList>

#include <gtest/gtest.h>

#include "net/net_error.h"
#include "net/reply_convention.h"
#include "tests/support/dev_server.h"

#include <ostream>

#include <QString>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kestrune::test {

// Starts the shared devserver once and resets it before each test.
class DevServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    DevServer &server() { return DevServer::shared(); }
};

// What a (reply, error) callback received.
struct Outcome {
    bool called = false;
    int calls = 0;
    JsonReply reply;
    std::optional<NetError> error;

    auto recorder() {
        return [this](const JsonReply &r, const std::optional<NetError> &e) {
            called = true;
            ++calls;
            reply = r;
            error = e;
        };
    }
    // Waits (event loop running) until the callback ran.
    bool wait(int timeoutMs = 20000) const;
};

} // namespace kestrune::test
