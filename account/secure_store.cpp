#include "account/secure_store.h"

#include <QEventLoop>
#include <QLoggingCategory>

namespace kestrune {
namespace {

Q_LOGGING_CATEGORY(lcSecureStore, "kestrune.securestore")

std::unique_ptr<SecretBackend> &sharedBackendForTesting() {
    static std::unique_ptr<SecretBackend> backend;
    return backend;
}

} // namespace

SecureStore &SecureStore::shared() {
    static SecureStore *const store = new SecureStore(
        {QString::fromLatin1(kUserDictDataKey), QString::fromLatin1(kLoginPasswordKey),
         QString::fromLatin1(kPushDeviceTokenKey)},
        std::move(sharedBackendForTesting()), nullptr, Loading::InBackground);
    return *store;
}

void SecureStore::setSharedBackendForTesting(std::unique_ptr<SecretBackend> backend) {
    sharedBackendForTesting() = std::move(backend);
}

QString SecureStore::serviceName() {
    const QString fromEnvironment = qEnvironmentVariable("KESTRUNE_KEYCHAIN_SERVICE");
    return fromEnvironment.isEmpty() ? QStringLiteral("Kestrune") : fromEnvironment;
}

SecureStore::SecureStore(const QStringList &entries, std::unique_ptr<SecretBackend> backend,
                         QObject *parent, Loading loading)
    : QObject(parent), m_backend(backend ? std::move(backend) : makeKeychainBackend(serviceName())),
      m_toLoad(entries), m_loading(true) {
    loadNext();
    if (loading == Loading::Wait)
        waitForLoad();
}

SecureStore::~SecureStore() {
    *m_alive = false; // answers arriving later find the store gone
}

void SecureStore::loadNext() {
    // One entry after the other: a locked keyring asks to be unlocked once, and after a
    // refusal the rest is not asked for.
    if (m_toLoad.isEmpty() || m_refusedForThisRun) {
        m_toLoad.clear();
        m_loading = false;
        emit loaded();
        writeNext(); // values set while loading
        return;
    }
    const QString key = m_toLoad.takeFirst();
    m_backend->read(key, [this, key, alive = m_alive](SecretBackend::Answer answer,
                                                      const QString &valueOrReason) {
        if (!*alive)
            return;
        if (answer == SecretBackend::Answer::Done && !m_changedWhileLoading.contains(key))
            m_values.insert(key, valueOrReason);
        else if (answer == SecretBackend::Answer::Refused)
            refuse(QStringLiteral("read"), key, valueOrReason, false);
        loadNext();
    });
}

void SecureStore::waitForLoad() {
    if (!m_loading)
        return;
    QEventLoop loop;
    connect(this, &SecureStore::loaded, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void SecureStore::whenLoaded(QObject *context, std::function<void()> then) {
    if (!m_loading) {
        then();
        return;
    }
    connect(this, &SecureStore::loaded, context, std::move(then));
}

std::optional<QString> SecureStore::value(const QString &key) const {
    // Asked before the keyring answered (a locked keyring's prompt is open): wait for it.
    const_cast<SecureStore *>(this)->waitForLoad();
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void SecureStore::setValue(const QString &key, const QString &value, IfRefused ifRefused) {
    if (m_loading)
        m_changedWhileLoading.insert(key);
    m_values.insert(key, value);
    enqueue(key, value, ifRefused);
}

void SecureStore::remove(const QString &key) {
    if (m_loading)
        m_changedWhileLoading.insert(key);
    m_values.remove(key);
    enqueue(key, std::nullopt, IfRefused::Tell);
}

void SecureStore::enqueue(const QString &key, const std::optional<QString> &value,
                          IfRefused ifRefused) {
    if (m_refusedForThisRun) {
        if (ifRefused == IfRefused::Tell)
            tellOnce(); // kept in memory only
        return;
    }
    // A newer value of the same entry replaces one still waiting.
    for (Write &waiting : m_queue) {
        if (waiting.key == key) {
            waiting.value = value;
            waiting.ifRefused = ifRefused;
            return;
        }
    }
    m_queue << Write{key, value, ifRefused};
    writeNext();
}

void SecureStore::writeNext() {
    // Never beside a read of the load: the keyring's prompt opens once.
    if (m_loading || m_writing || m_queue.isEmpty())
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
                       reason, write.ifRefused == IfRefused::Tell);
                return;
            }
            writeNext();
        });
}

void SecureStore::refuse(const QString &what, const QString &key, const QString &reason,
                         bool tell) {
    m_lastRefusal = reason;
    if (m_refusedForThisRun)
        return;
    m_refusedForThisRun = true;
    // Writes still waiting are not kept either: the user hears of it if one was theirs.
    for (const Write &waiting : std::as_const(m_queue))
        tell = tell || waiting.ifRefused == IfRefused::Tell;
    m_queue.clear();
    qCWarning(lcSecureStore).noquote()
        << QStringLiteral("the secure store refused to %1 %2 (%3); asking it no more in this "
                          "run, values stay in memory until the application ends")
               .arg(what, key, reason);
    emit keyringRefused();
    if (tell)
        tellOnce(); // not after a refused read, nor for a quiet value: only for the user's own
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
