#include "account/secure_store.h"

#include <QEventLoop>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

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

SecureStore::SecureStore(const QStringList &entries, QObject *parent) : QObject(parent) {
    load(entries);
}

void SecureStore::load(const QStringList &entries) {
    QEventLoop loop;
    int waiting = entries.size();
    for (const QString &key : entries) {
        auto *job = new QKeychain::ReadPasswordJob(serviceName(), this);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        connect(
            job, &QKeychain::Job::finished, this, [this, key, &waiting, &loop](QKeychain::Job *j) {
                auto *read = static_cast<QKeychain::ReadPasswordJob *>(j);
                if (read->error() == QKeychain::NoError)
                    m_values.insert(key, read->textData());
                else if (read->error() != QKeychain::EntryNotFound)
                    qCWarning(lcSecureStore).noquote()
                        << "cannot read" << key << "from the secure store:" << read->errorString();
                if (--waiting == 0)
                    loop.quit();
            });
        job->start();
    }
    if (waiting > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::optional<QString> SecureStore::value(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void SecureStore::setValue(const QString &key, const QString &value) {
    m_values.insert(key, value);
    startWrite(key, value);
}

void SecureStore::remove(const QString &key) {
    m_values.remove(key);
    startWrite(key, std::nullopt);
}

void SecureStore::startWrite(const QString &key, const std::optional<QString> &value) {
    QKeychain::Job *job = nullptr;
    if (value) {
        auto *write = new QKeychain::WritePasswordJob(serviceName(), this);
        write->setKey(key);
        write->setTextData(*value);
        job = write;
    } else {
        auto *erase = new QKeychain::DeletePasswordJob(serviceName(), this);
        erase->setKey(key);
        job = erase;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    ++m_pending;
    connect(job, &QKeychain::Job::finished, this,
            [this, key, removing = !value](QKeychain::Job *j) {
                --m_pending;
                const bool missingAnyway = removing && j->error() == QKeychain::EntryNotFound;
                if (j->error() != QKeychain::NoError && !missingAnyway) {
                    ++m_refused;
                    m_lastRefusal = j->errorString();
                    qCWarning(lcSecureStore).noquote()
                        << "the secure store refused to" << (removing ? "remove" : "write") << key
                        << "(" << j->errorString() << "); keeping it in memory for this run";
                }
            });
    job->start();
}

void SecureStore::waitForPendingWrites() {
    // Writes finish in the order they were started, so waiting for the count is enough.
    QEventLoop loop;
    while (m_pending > 0) {
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace kestrune
