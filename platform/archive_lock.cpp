/*
 * Takes a QLockFile beside the archive in the constructor and releases it in the destructor. It
 * records why the lock failed, telling another running copy apart from a file that cannot be
 * written.
 */
#include "platform/archive_lock.h"

namespace kestrune {

ArchiveLock::ArchiveLock(const QString &path, int timeoutMs)
    : m_file(path + QStringLiteral(".lock")) {
    // tryLock retries until timeoutMs passes.
    m_locked = m_file.tryLock(timeoutMs);
    if (m_locked)
        return;
    switch (m_file.error()) {
    case QLockFile::LockFailedError:
        // Only this case means another live process owns the lock.
        m_heldElsewhere = true;
        m_errorText = QStringLiteral("%1.lock is held by another running copy").arg(path);
        break;
    case QLockFile::PermissionError:
        m_errorText = QStringLiteral("%1.lock cannot be created").arg(path);
        break;
    default: // a full disk, for one: the lock file cannot be written
        m_errorText = QStringLiteral("%1.lock could not be made").arg(path);
        break;
    }
}

// A lock that was never taken is not released.
ArchiveLock::~ArchiveLock() {
    if (m_locked)
        m_file.unlock();
}

} // namespace kestrune
