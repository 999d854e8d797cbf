/*
 * Implements SecretBackend on QtKeychain, under one service name, and maps each job's outcome to
 * Done, NotFound or Refused. Reads, writes and erases all go through run, which makes the job
 * delete itself, turns off the insecure fallback and answers through the reply when the job
 * finishes. A read that finds nothing is checked further over the session bus: if the default
 * Secret Service collection is still locked, the read is reported as Refused.
 */
#include "account/secret_backend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <qt6keychain/keychain.h>

namespace kestrune {

namespace {

// Whether the desktop's default keyring is locked now (false when there is no keyring
// service or no default keyring).
bool defaultKeyringLocked() {
    // Asks for the Locked property of the collection behind the default alias, through the
    // standard Properties interface.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    // A blocking call that waits up to 5000 ms; an error reply or a timeout falls into the false
    // branch below.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    // The property arrives wrapped in a variant; a value that is not a boolean reads as false.
    return answer.arguments().at(0).value<QDBusVariant>().variant().toBool();
}

class KeychainBackend : public SecretBackend {
public:
    explicit KeychainBackend(const QString &service) : m_service(service) {}

    void read(const QString &key, Reply reply) override {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(key);
        run(job, [job, reply = std::move(reply)](Answer answer, const QString &reason) {
            // A locked keyring whose unlock prompt the user cancelled answers "not found";
            // that the keyring is still locked tells the refusal apart.
            if (answer == Answer::NotFound && defaultKeyringLocked())
                reply(Answer::Refused, QStringLiteral("the keyring stays locked"));
            else
                reply(answer, answer == Answer::Done ? job->textData() : reason);
        });
    }

    void write(const QString &key, const std::optional<QString> &value, Reply reply) override {
        QKeychain::Job *job = nullptr;
        // An empty optional erases the entry instead of storing an empty string.
        if (value) {
            auto *write = new QKeychain::WritePasswordJob(m_service);
            write->setKey(key);
            write->setTextData(*value);
            job = write;
        } else {
            auto *erase = new QKeychain::DeletePasswordJob(m_service);
            erase->setKey(key);
            job = erase;
        }
        run(job, std::move(reply));
    }

private:
    static void run(QKeychain::Job *job, Reply reply) {
        job->setAutoDelete(true);
        // With the fallback off, a missing keyring comes back as an error, and so as Refused,
        // instead of the secret going to a less protected store.
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [reply = std::move(reply)](QKeychain::Job *done) {
                             switch (done->error()) {
                             case QKeychain::NoError:
                                 reply(Answer::Done, QString());
                                 break;
                             case QKeychain::EntryNotFound:
                                 reply(Answer::NotFound, QString());
                                 break;
                             // Every other error is reported as Refused with the library's
                             // message.
                             default:
                                 reply(Answer::Refused, done->errorString());
                                 break;
                             }
                         });
        job->start();
    }

    QString m_service;
};

} // namespace

std::unique_ptr<SecretBackend> makeKeychainBackend(const QString &service) {
    return std::make_unique<KeychainBackend>(service);
}

} // namespace kestrune
