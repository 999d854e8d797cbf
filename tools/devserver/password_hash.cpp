/*
 * Hashes and checks account passwords in libsodium's Argon2id string format, and also recognises
 * the older salted SHA-256 form by its prefix. hashPassword and checkPassword initialise libsodium
 * once and wrap each Argon2id computation in a HashRun. That keeps two process-wide atomic
 * counters, which argon2idRuns and argon2idRunning read from any thread. checkPassword also
 * reports whether the stored text should be replaced by a fresh hash.
 */
#include "tools/devserver/password_hash.h"

#include <sodium.h>

#include <atomic>

#include <QCryptographicHash>
#include <QStringList>

namespace kestrune::devserver {
namespace {

// Argon2id at the commonly recommended minimum for interactive logins: 19 MiB, two
// passes, one lane (about 20-40 ms on one core).
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024u * 1024u;

const QString kLegacyPrefix = QStringLiteral("sha256$");

// Atomics, because hashes may be computed on several threads at once.
std::atomic<qint64> g_argon2idRuns{0};
std::atomic<int> g_argon2idRunning{0};

// Counts a hash from its start to its end.
class HashRun {
public:
    // The total counts at construction, and the running count falls in the destructor, so an early
    // return after a failed hash still lowers it.
    HashRun() {
        ++g_argon2idRuns;
        ++g_argon2idRunning;
    }
    ~HashRun() { --g_argon2idRunning; }
    HashRun(const HashRun &) = delete;
    HashRun &operator=(const HashRun &) = delete;
};

bool sodiumReady() {
    // sodium_init runs once, on first use, under C++'s thread-safe static initialisation. On
    // failure hashes come back empty and Argon2id checks never match.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool legacyMatches(const QString &stored, const QByteArray &password) {
    // "sha256$salt$hex" leaves "salt$hex" after the prefix. A salt containing '$' yields more than
    // two pieces and never matches.
    const QStringList pieces = stored.mid(kLegacyPrefix.size()).split(QLatin1Char('$'));
    if (pieces.size() != 2)
        return false;
    const QByteArray expected = pieces.at(1).toLatin1();
    // SHA-256 of the salt bytes followed by the password bytes, as lowercase hex;
    // legacyPasswordHash lowercases the stored hex so the two compare equal.
    const QByteArray actual =
        QCryptographicHash::hash(pieces.at(0).toLatin1() + password, QCryptographicHash::Sha256)
            .toHex();
    // sodium_memcmp compares in constant time and needs equal lengths, which the size test
    // guarantees.
    return actual.size() == expected.size() &&
           sodium_memcmp(actual.constData(), expected.constData(), size_t(actual.size())) == 0;
}

} // namespace

QString hashPassword(const QString &password) {
    if (!sodiumReady())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES holds the whole NUL-terminated hash text.
    char out[crypto_pwhash_STRBYTES];
    const HashRun run;
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QString();
    return QString::fromLatin1(out);
}

PasswordCheck checkPassword(const QString &storedHash, const QString &password) {
    PasswordCheck check;
    const QByteArray utf8 = password.toUtf8();
    if (storedHash.startsWith(kLegacyPrefix)) {
        check.matches = legacyMatches(storedHash, utf8);
        // Flagged for upgrade even on a mismatch; the flag only matters together with matches.
        check.needsUpgrade = true;
        return check;
    }
    // Text that is neither legacy nor Argon2id gives matches false and needsUpgrade false.
    if (!sodiumReady() || !storedHash.startsWith(QStringLiteral("$argon2id$")))
        return check;
    const QByteArray stored = storedHash.toLatin1();
    const HashRun run;
    check.matches = crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                             static_cast<unsigned long long>(utf8.size())) == 0;
    // Asked only on a match. needs_rehash is nonzero when the stored parameters differ from
    // kOpsLimit and kMemLimit, or on an error.
    check.needsUpgrade = check.matches && crypto_pwhash_str_needs_rehash(stored.constData(),
                                                                         kOpsLimit, kMemLimit) != 0;
    return check;
}

qint64 argon2idRuns() {
    return g_argon2idRuns.load();
}

int argon2idRunning() {
    return g_argon2idRunning.load();
}

QString legacyPasswordHash(const QString &salt, const QString &hexHash) {
    return kLegacyPrefix + salt + QLatin1Char('$') + hexHash.toLower();
}

} // namespace kestrune::devserver
