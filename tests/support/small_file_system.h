#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kestrune::test {

// A tmpfs of a fixed size mounted on a private folder for the lifetime of the object, so a
// test can fill a file system for real. Mounting needs root (CI runs as root); elsewhere
// isMounted() is false and reason() says why.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 sizeBytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_reason;
};

// Whether the process may mount file systems (root); the full-disk tests must then run.
bool canMountFileSystems();

// Points the caches folder (XDG_CACHE_HOME) at `folder` while it lives.
class ScopedCacheHome {
public:
    explicit ScopedCacheHome(const QString &folder);
    ~ScopedCacheHome();
    ScopedCacheHome(const ScopedCacheHome &) = delete;
    ScopedCacheHome &operator=(const ScopedCacheHome &) = delete;

private:
    QByteArray m_kept;
};

// Takes every free byte of the file system the folder is on (a file "filler" in it) but
// `leaveBytes`; false when the filler could not be written. Removing the file frees it.
bool fillUp(const QString &folder, qint64 leaveBytes = 0);

} // namespace kestrune::test
