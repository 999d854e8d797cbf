#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace kestrune {

namespace {

const QByteArray kComeForward = "come-forward\n";

// Whether the lock's holder was a process of this machine that no longer runs.
bool holderIsGone(const QLockFile &lock) {
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (!lock.getLockInfo(&pid, &hostName, &appName) || pid <= 0)
        return false;
    if (!hostName.isEmpty() && hostName != QSysInfo::machineHostName())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QString SingleInstance::socketName(const QString &folder) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QStringLiteral("kestrune-") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder),
      m_lock(QDir(folder).filePath(QStringLiteral("running.lock"))) {
    QDir().mkpath(folder);
    // Held for the whole run: never treat a live copy's lock as stale by its age.
    m_lock.setStaleLockTime(0);
    m_primary = m_lock.tryLock(0);
    if (!m_primary && m_lock.error() == QLockFile::LockFailedError && holderIsGone(m_lock)) {
        // A copy that crashed left its lock. Qt takes such a lock over only when it can make
        // a helper lock file beside it, which a full disk does not allow; removing the dead
        // copy's file needs no room.
        m_lock.removeStaleLockFile();
        m_primary = m_lock.tryLock(0);
    }
    if (!m_primary) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return; // another copy holds it
        // The lock file cannot be made (a full disk, a folder we may not write): that is no
        // sign of another copy, and this one runs without the lock.
        qWarning("single instance: %s cannot be made (%s); running without it",
                 qUtf8Printable(QDir(folder).filePath(QStringLiteral("running.lock"))),
                 m_lock.error() == QLockFile::PermissionError ? "no permission"
                                                              : "the disk may be full");
        m_primary = true;
        m_lockless = true;
    }
    const QString name = socketName(folder);
    QLocalServer::removeServer(name); // a socket left by a copy that crashed
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qWarning("single instance: cannot listen on %s: %s", qUtf8Printable(name),
                 qUtf8Printable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == kComeForward)
                    emit anotherCopyStarted();
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    if (m_primary && !m_lockless)
        m_lock.unlock();
}

bool SingleInstance::askPrimaryToComeForward(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(socketName(m_folder));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kComeForward);
    return socket.waitForBytesWritten(timeoutMs);
}

QString alreadyRunningText() {
    return QStringLiteral("Kestrune 已在运行");
}

} // namespace kestrune
