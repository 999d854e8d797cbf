/*
 * Writes a whole file by way of a uniquely named temporary file beside the target, or appends to a
 * file and cuts it back on failure. Each low-level step reports its reason through a `why` string,
 * and the public functions put the path in front of it. Every write goes through writeSome, so a
 * test can replace the system call. After a successful whole write, temporary files that dead
 * processes left for the same target are removed.
 */
#include "platform/safe_file_writer.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace kestrune {

namespace {

// A function-local static, so the override exists before its first use; an empty function means
// the real ::write.
SafeFileWriteCall &writeCallOverride() {
    static SafeFileWriteCall call;
    return call;
}

ssize_t writeSome(int fd, const char *data, size_t size) {
    const SafeFileWriteCall &call = writeCallOverride();
    return call ? call(fd, data, size) : ::write(fd, data, size);
}

QString systemError(const char *what, int error) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

// Writes all of `bytes`; a short count is followed by another write for the rest, and a
// write that makes no progress (a full file system may answer 0) is a failure.
bool writeAll(int fd, const QByteArray &bytes, QString *why) {
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = writeSome(fd, data, left);
        // EINTR means nothing was written, so the same chunk is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            *why = systemError("write", errno);
            return false;
        }
        // A count larger than what was asked would move `data` past the buffer, so it fails like
        // no progress. Example: 10 bytes, write returns 4, then 6 are left and the next call asks
        // for 6.
        if (written == 0 || size_t(written) > left) {
            *why = QStringLiteral("write: no progress with %1 bytes left").arg(left);
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be opened is not an error.
void syncFolder(const QByteArray &folder) {
    // O_DIRECTORY makes the open fail on anything that is not a folder; syncing the folder records
    // the renamed entry.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool writeThroughTemporary(const QString &path, const QByteArray &bytes, QString *why) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // Checked first, so a missing folder gives a plain reason instead of an open error.
    if (!QFileInfo(folder).isDir()) {
        *why = QStringLiteral("folder %1 does not exist").arg(folder);
        return false;
    }
    // The writer's process id in the name tells a later writer whether it is still alive.
    const QString temporary =
        QDir(folder).filePath(QStringLiteral(".%1.%2-%3.tmp")
                                  .arg(target.fileName(), QString::number(::getpid()),
                                       QUuid::createUuid().toString(QUuid::Id128).left(12)));
    // For "prefs.json" written by process 4242 the name is ".prefs.json.4242-" followed by 12
    // lowercase hex digits and ".tmp"; the leading dot hides it.
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // O_EXCL refuses an existing file, so two writers never share a temporary; 0600 limits it to
    // the owner.
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = systemError("open", errno);
        return false;
    }
    bool ok = writeAll(fd, bytes, why);
    if (ok && ::fsync(fd) != 0) {
        *why = systemError("fsync", errno);
        ok = false;
    }
    if (ok) {
        struct stat info {};
        // Compares the synced size with the bytes meant: a 2048-byte payload must show st_size
        // 2048.
        if (::fstat(fd, &info) != 0) {
            *why = systemError("fstat", errno);
            ok = false;
        } else if (info.st_size != off_t(bytes.size())) {
            *why = QStringLiteral("size on disk %1 instead of %2")
                       .arg(qint64(info.st_size))
                       .arg(bytes.size());
            ok = false;
        }
    }
    // close runs even after an earlier failure so the descriptor is released; its error is
    // reported only when nothing failed before, keeping the first reason.
    if (::close(fd) != 0 && ok) {
        *why = systemError("close", errno);
        ok = false;
    }
    // The rename replaces the target in one step; until then the old file is untouched.
    if (ok && ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        *why = systemError("rename", errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporaryName.constData());
        return false;
    }
    // The folder is synced only after a successful rename, and its failure is ignored.
    syncFolder(QFile::encodeName(folder));
    return true;
}

bool appendThenSync(const QString &path, const QByteArray &bytes, QString *why) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = systemError("open", errno);
        return false;
    }
    // The old length is taken before writing, so a failed append can be truncated back to it.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        *why = systemError("fstat", errno);
        ::close(fd);
        return false;
    }
    bool ok = writeAll(fd, bytes, why);
    if (ok && ::fsync(fd) != 0) {
        *why = systemError("fsync", errno);
        ok = false;
    }
    // The truncate's own result is ignored; the write's reason is kept.
    if (!ok)
        (void)::ftruncate(fd, before.st_size);
    ::close(fd);
    return ok;
}

// An empty string means success.
QString withPath(const QString &path, bool ok, const QString &why) {
    return ok ? QString() : QStringLiteral("%1: %2").arg(path, why);
}

// Removes the temporary files of earlier writes of `path` whose process has gone (killed
// mid-write): nothing else would ever remove them.
void removeStaleTemporaries(const QString &path) {
    const QFileInfo target(path);
    const QDir folder(target.absolutePath());
    // The pattern is anchored and the target name escaped, so only names this writer makes, with a
    // numeric process id, match.
    const QRegularExpression name(QStringLiteral("^\\.%1\\.(\\d+)-[0-9a-f]{12}\\.tmp$")
                                      .arg(QRegularExpression::escape(target.fileName())));
    // The glob only narrows the listing; QDir::Hidden is needed because the names begin with a
    // dot.
    const QStringList candidates =
        folder.entryList({QStringLiteral(".%1.*.tmp").arg(target.fileName())},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        const QRegularExpressionMatch match = name.match(candidate);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        // This process's own temporaries may belong to a write still under way; an id beyond pid_t
        // would wrap in the cast.
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
            continue;
        // Signal 0 only probes for the process; the file is removed only on ESRCH, so an EPERM
        // (alive, other owner) keeps it.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(candidate));
    }
}

} // namespace

bool appendFileSafely(const QString &path, const QByteArray &bytes, QString *errorText) {
    QString why = QStringLiteral("no file name");
    // An empty path skips the write and keeps the "no file name" reason.
    const bool ok = !path.isEmpty() && appendThenSync(path, bytes, &why);
    if (errorText)
        *errorText = withPath(path, ok, why);
    return ok;
}

bool writeFileSafely(const QString &path, const QByteArray &bytes, QString *errorText) {
    QString why = QStringLiteral("no file name");
    const bool ok = !path.isEmpty() && writeThroughTemporary(path, bytes, &why);
    // The sweep runs only after a successful write.
    if (ok)
        removeStaleTemporaries(path);
    if (errorText)
        *errorText = withPath(path, ok, why);
    return ok;
}

QString saveFailedTip() {
    return QStringLiteral("保存失败，本次数据未保存，原有数据未丢失");
}

void setSafeFileWriteCallForTesting(SafeFileWriteCall call) {
    writeCallOverride() = std::move(call);
}

} // namespace kestrune
