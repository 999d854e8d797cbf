#include "tools/devserver/private_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>

namespace kestrune::devserver {
namespace {

bool failWith(QString *errorText, const QString &what, int error) {
    if (errorText)
        *errorText =
            QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

// Writes all bytes, retrying short writes; false on any error (errno kept).
bool writeAll(int fd, const QByteArray &bytes) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *errorText) {
    const QFileInfo target(path);
    const QString temporary =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
        QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failWith(errorText, QStringLiteral("cannot create %1").arg(temporary), errno);
    struct stat status {};
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0 && ::fstat(fd, &status) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || status.st_size != bytes.size()) {
        ::unlink(temporaryName.constData());
        return failWith(errorText, QStringLiteral("cannot write %1").arg(path),
                        written && closed ? EIO : (written ? errno : writeError));
    }
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporaryName.constData());
        return failWith(errorText, QStringLiteral("cannot rename to %1").arg(path), renameError);
    }
    if (!syncFolder(target.absolutePath()))
        return failWith(errorText, QStringLiteral("cannot sync %1").arg(target.absolutePath()),
                        errno);
    return true;
}

bool appendPrivateFile(const QString &path, const QByteArray &bytes, QString *errorText) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return failWith(errorText, QStringLiteral("cannot open %1").arg(path), errno);
    struct stat before {};
    ::fstat(fd, &before);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (!written) // leave no half line behind
        (void)::ftruncate(fd, before.st_size);
    ::close(fd);
    return written ? true
                   : failWith(errorText, QStringLiteral("cannot write %1").arg(path), writeError);
}

void makePrivate(const QString &folder) {
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        ::chmod(QFile::encodeName(path).constData(), info.isDir() ? 0700 : 0600);
    }
}

} // namespace kestrune::devserver
