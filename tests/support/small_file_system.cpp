/*
 * Mounts a size-limited tmpfs on the object's own temporary folder and detaches it again when the
 * object dies, recording a reason instead when mounting is refused. Helpers repoint XDG_CACHE_HOME
 * for one scope and fill a file system up to a chosen margin. The constructor checks for root
 * first, so without it no mount is tried and only the reason is set.
 */
#include "tests/support/small_file_system.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace kestrune::test {

SmallFileSystem::SmallFileSystem(qint64 sizeBytes) {
    if (!canMountFileSystems()) {
        m_reason = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    const QByteArray target = QFile::encodeName(m_folder.path());
    // The size option caps what the tmpfs will hold, so 65536 gives a 64 KiB disk, and mode 0700
    // keeps its root private to the owner.
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0700";
    if (::mount("kestrune-test", target.constData(), "tmpfs", 0, options.constData()) != 0) {
        m_reason = QStringLiteral("mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set only after mount succeeded, so the destructor unmounts nothing it did not mount.
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH detaches the mount even while files in it are still open, so teardown does not
    // fail on a busy file system.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

bool canMountFileSystems() {
    return ::geteuid() == 0;
}

ScopedCacheHome::ScopedCacheHome(const QString &folder) : m_kept(qgetenv("XDG_CACHE_HOME")) {
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder));
}

ScopedCacheHome::~ScopedCacheHome() {
    qputenv("XDG_CACHE_HOME", m_kept);
}

bool fillUp(const QString &folder, qint64 leaveBytes) {
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(512, 'f');
    // Unbuffered 512-byte writes go on until one falls short, which is when the disk is full; the
    // file is then cut by leaveBytes, so a 10240-byte filler with leaveBytes 2048 ends at 8192,
    // and qMax holds the size at 0 when leaveBytes is larger than the file.
    while (filler.write(block) == block.size()) {
    }
    return filler.resize(qMax<qint64>(0, filler.size() - leaveBytes));
}

} // namespace kestrune::test
