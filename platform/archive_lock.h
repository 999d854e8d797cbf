#pragma once

#include <QLockFile>
#include <QString>

namespace kestrune {

// Holds the lock file `path + ".lock"` for as long as it lives, so that a read, change and
// rewrite of an archive by one running copy never interleaves with another's. A lock left
// by a copy that crashed is taken over (QLockFile checks whether its owner still runs).
class ArchiveLock {
public:
    // Waits up to `timeoutMs` for the lock.
    explicit ArchiveLock(const QString &path, int timeoutMs = 5000);
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock &) = delete;
    ArchiveLock &operator=(const ArchiveLock &) = delete;

    // Whether the lock is held; when false, the caller must not touch the archive.
    bool isLocked() const { return m_locked; }
    explicit operator bool() const { return m_locked; }
    // Whether another running copy holds it (not: the lock file could not be made).
    bool isHeldElsewhere() const { return m_heldElsewhere; }
    // Why the lock could not be taken (empty when it is held).
    QString errorText() const { return m_errorText; }

private:
    QLockFile m_file;
    bool m_locked = false;
    bool m_heldElsewhere = false;
    QString m_errorText;
};

} // namespace kestrune
