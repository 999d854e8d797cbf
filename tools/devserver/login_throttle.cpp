/*
 * Keeps login failure counts per account and per address in two hash tables. Each entry holds its
 * count, its last failure time and the time its block ends, all as milliseconds on one monotonic
 * clock started at construction. recordFailure bumps both tables and secondsToWait reports the
 * longer block. recordSuccess undoes an attempt's counting. Old entries are pruned only when a
 * table grows past kMaxKept.
 */
#include "tools/devserver/login_throttle.h"

#include <algorithm>

namespace kestrune::devserver {
namespace {

// Counts older than this are forgotten once the tables grow, so they stay bounded.
constexpr qint64 kForgetAfterMs = 60LL * 60 * 1000;
constexpr int kMaxKept = 20000;

} // namespace

int LoginThrottle::waitFor(const QHash<QString, Count> &counts, const QString &key) const {
    const auto it = counts.constFind(key);
    if (it == counts.cend())
        return 0;
    // Rounds up to whole seconds, so 1 ms left reports 1 and a blocked caller never sees 0.
    const qint64 left = it->blockedUntilMs - m_clock.elapsed();
    return left > 0 ? int((left + 999) / 1000) : 0;
}

int LoginThrottle::secondsToWait(const QString &account, const QString &address) const {
    return std::max(waitFor(m_accounts, account), waitFor(m_addresses, address));
}

void LoginThrottle::count(QHash<QString, Count> &counts, const QString &key, int freeFailures) {
    if (counts.size() > kMaxKept)
        forgetOld(counts);
    Count &entry = counts[key];
    const qint64 nowMs = m_clock.elapsed();
    // A key idle for over an hour starts again from zero.
    if (nowMs - entry.lastFailureMs > kForgetAfterMs)
        entry = Count();
    entry.failures += 1;
    entry.lastFailureMs = nowMs;
    // The wait begins at the freeFailures-th failure. With 5 free, the 5th failure waits 30 s and
    // the 6th waits 60 s, then 120, 240 and 480. The 10th would reach 960 and is capped at 900,
    // and capping the shift at 10 keeps it from overflowing.
    const int over = entry.failures - freeFailures;
    if (over >= 0) {
        const qint64 seconds =
            std::min<qint64>(kLongestWaitSeconds, qint64(kFirstWaitSeconds) << std::min(over, 10));
        entry.blockedUntilMs = nowMs + seconds * 1000;
    }
}

void LoginThrottle::forgetOld(QHash<QString, Count> &counts) {
    const qint64 nowMs = m_clock.elapsed();
    counts.removeIf([nowMs](const QHash<QString, Count>::iterator it) {
        // Also removes entries that were never blocked (blockedUntilMs 0).
        return nowMs - it->lastFailureMs > kForgetAfterMs || it->blockedUntilMs < nowMs;
    });
}

void LoginThrottle::recordFailure(const QString &account, const QString &address) {
    count(m_accounts, account, m_freePerAccount);
    count(m_addresses, address, m_freePerAddress);
}

void LoginThrottle::recordSuccess(const QString &account, const QString &address) {
    // The account's entry is removed outright, while the address only gives back this attempt.
    // Falling below its free count lifts the address block, and an entry at zero is removed.
    m_accounts.remove(account);
    const auto it = m_addresses.find(address);
    if (it == m_addresses.end())
        return;
    it->failures -= 1;
    if (it->failures < m_freePerAddress)
        it->blockedUntilMs = 0;
    if (it->failures <= 0)
        m_addresses.erase(it);
}

void LoginThrottle::clear() {
    m_accounts.clear();
    m_addresses.clear();
}

} // namespace kestrune::devserver
