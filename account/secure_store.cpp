#include "account/secure_store.h"

#include <QEventLoop>
#include <QLoggingCategory>

namespace kestrune {
namespace {

Q_LOGGING_CATEGORY(lcSecureStore, "kestrune.securestore")

} // namespace

SecureStore &SecureStore::shared() {
    static SecureStore *const store = new SecureStore(
        {QString::fromLatin1(kUserDictDataKey), QString::fromLatin1(kLoginPasswordKey)});
    return *store;
}

QString SecureStore::serviceName() {
    const QString fromEnvironment = qEnvironmentVariable("KESTRUNE_KEYCHAIN_SERVICE");
    return fromEnvironment.isEmpty() ? QStringLiteral("Kestrune") : fromEnvironment;
}

SecureStore::SecureStore(const QStringList &entries, std::unique_ptr<SecretBackend> backend,
                         QObject *parent)
    : QObject(parent),
      m_backend(backend ? std::move(backend) : makeKeychainBackend(serviceName())) {
    load(entries);
}

SecureStore::~SecureStore() {
    *m_alive = false; // answers arriving later find the store gone
}

void SecureStore::load(const QStringList &entries) {
    // One entry after the other: a locked keyring asks to be unlocked once, and after a
    // refusal the rest is not asked for.
    for (const QString &key : entries) {
        if (m_refusedForThisRun)
            break;
        QEventLoop loop;
        bool answered = false;
        m_backend->read(key, [this, key, &loop, &answered, alive = m_alive](
                                 SecretBackend::Answer answer, const QString &valueOrReason) {
            if (!*alive)
                return;
            if (answer == SecretBackend::Answer::Done)
                m_values.insert(key, valueOrReason);
            else if (answer == SecretBackend::Answer::Refused)
                refuse(QStringLiteral("read"), key, valueOrReason);
            answered = true;
            loop.quit();
        });
        if (!answered)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

std::optional<QString> SecureStore::value(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void SecureStore::setValue(const QString &key, const QString &value) {
    m_values.insert(key, value);
    enqueue(key, value);
}

void SecureStore::remove(const QString &key) {
    m_values.remove(key);
    enqueue(key, std::nullopt);
}

void SecureStore::enqueue(const QString &key, const std::optional<QString> &value) {
    if (m_refusedForThisRun) {
        tellOnce(); // kept in memory only
        return;
    }
    // A newer value of the same entry replaces one still waiting.
    for (Write &waiting : m_queue) {
        if (waiting.key == key) {
            waiting.value = value;
            return;
        }
    }
    m_queue << Write{key, value};
    writeNext();
}

void SecureStore::writeNext() {
    if (m_writing || m_queue.isEmpty())
        return;
    const Write write = m_queue.takeFirst();
    m_writing = true;
    m_backend->write(
        write.key, write.value,
        [this, write, alive = m_alive](SecretBackend::Answer answer, const QString &reason) {
            if (!*alive)
                return;
            m_writing = false;
            const bool missingAnyway = !write.value && answer == SecretBackend::Answer::NotFound;
            if (answer != SecretBackend::Answer::Done && !missingAnyway) {
                ++m_refused;
                refuse(write.value ? QStringLiteral("write") : QStringLiteral("remove"), write.key,
                       reason);
                return;
            }
            writeNext();
        });
}

void SecureStore::refuse(const QString &what, const QString &key, const QString &reason) {
    m_lastRefusal = reason;
    if (m_refusedForThisRun)
        return;
    m_refusedForThisRun = true;
    m_queue.clear();
    qCWarning(lcSecureStore).noquote()
        << QStringLiteral("the secure store refused to %1 %2 (%3); asking it no more in this "
                          "run, values stay in memory until the application ends")
               .arg(what, key, reason);
    if (what != QLatin1String("read"))
        tellOnce(); // after a refused read, only when something is to be kept
}

void SecureStore::tellOnce() {
    if (m_told)
        return;
    m_told = true;
    emit cannotRemember();
}

void SecureStore::waitForPendingWrites() {
    // Writes run one after the other, so waiting for the queue to empty is enough.
    QEventLoop loop;
    while (m_writing || (!m_queue.isEmpty() && !m_refusedForThisRun)) {
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace kestrune
