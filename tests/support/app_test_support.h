#pragma once

// Shared by the start-up, login and push tests: the local server (with its push gateway)
// that the application's settings point at, and a clean login state between cases.

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "account/login.h"
#include "account/secure_store.h"
#include "net/app_settings.h"
#include "net/user_feedback.h"
#include "platform/alert_view.h"
#include "tests/support/dev_server.h"

namespace kestrune::test {

// Starts the shared devserver once and points the push gateway setting at it, before
// anything reads the application settings.
inline DevServer &appServer() {
    DevServer &server = DevServer::shared();
    static const bool once = [&] {
        qputenv("KESTRUNE_PUSH_GATEWAY",
                QStringLiteral("ws://%1/push/ws").arg(server.address()).toUtf8());
        // The server process must not outlive the test (ctest waits for its output).
        qAddPostRoutine([] { DevServer::shared().stop(); });
        return true;
    }();
    Q_UNUSED(once);
    return server;
}

inline QVariantMap demoBinding() {
    return {{QStringLiteral("user_id"), QStringLiteral("900001")},
            {QStringLiteral("channel_id"), QStringLiteral("800001")}};
}

// Forgets the login state, tips, alerts and the push binding.
inline void resetAppState() {
    QSettings settings;
    settings.remove(QStringLiteral("login_status"));
    settings.remove(QStringLiteral("baiduBindBannel"));
    settings.remove(QStringLiteral("version"));
    settings.sync();
    // Screens then read the keyring's answers at once, as after a start whose keyring was
    // unlocked (the start-up test of a locked one has its own process).
    SecureStore::shared().waitForLoad();
    Login::setRememberedPassword(std::nullopt);
    resetUserFeedback();
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
}

} // namespace kestrune::test
