#pragma once

// Slows down password guessing: after a few wrong logins for one account, or from one
// address, further attempts are refused for half a minute, a time that doubles with each
// new failure (up to a quarter of an hour). A successful login clears the account's count.
// Password resets are slowed down the same way, with every attempt counted.

#include <QElapsedTimer>
#include <QHash>
#include <QString>

namespace kestrune::devserver {

class LoginThrottle {
public:
    // Failures after which the wait begins, unless told otherwise.
    static constexpr int kFreeFailuresPerAccount = 5;
    static constexpr int kFreeFailuresPerAddress = 20;
    static constexpr int kFirstWaitSeconds = 30;
    static constexpr int kLongestWaitSeconds = 15 * 60;

    explicit LoginThrottle(int freePerAccount = kFreeFailuresPerAccount,
                           int freePerAddress = kFreeFailuresPerAddress)
        : m_freePerAccount(freePerAccount), m_freePerAddress(freePerAddress) {
        m_clock.start();
    }

    // Seconds before a login for the account from the address is tried again; 0 = now.
    int secondsToWait(const QString &account, const QString &address) const;
    void recordFailure(const QString &account, const QString &address);
    // A login counted as a failure before its password was checked (so that guesses sent
    // at once cannot pass the limit while they are checked) turned out right: the account's
    // count is cleared, and the address's counts this attempt no more.
    void recordSuccess(const QString &account, const QString &address);
    void clear();

private:
    struct Count {
        int failures = 0;
        qint64 blockedUntilMs = 0;
        qint64 lastFailureMs = 0;
    };
    void count(QHash<QString, Count> &counts, const QString &key, int freeFailures);
    int waitFor(const QHash<QString, Count> &counts, const QString &key) const;
    void forgetOld(QHash<QString, Count> &counts);

    int m_freePerAccount;
    int m_freePerAddress;
    QElapsedTimer m_clock;
    QHash<QString, Count> m_accounts;
    QHash<QString, Count> m_addresses;
};

} // namespace kestrune::devserver
