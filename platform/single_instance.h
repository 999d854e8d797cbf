#pragma once

// One running copy of the application per settings folder (that is, per home folder): the
// first copy holds a lock file there and listens on a local socket named after the
// folder; a later copy finds the lock held, asks the first copy to come forward and ends.

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace kestrune {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` is where the lock lives (the application's settings folder).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Whether this copy is the one that runs. A lock left by a copy that crashed is taken.
    // A lock file that cannot be made (a full disk) is not another copy: this one runs.
    bool isPrimary() const { return m_primary; }
    // Whether it runs without holding the lock (the lock file could not be made).
    bool isLockless() const { return m_lockless; }

    // From a later copy: asks the running one to come forward. Returns whether it heard.
    bool askPrimaryToComeForward(int timeoutMs = 2000) const;

    // The local socket name for a folder (also used by tests).
    static QString socketName(const QString &folder);

signals:
    // In the running copy: a later copy was started and ended.
    void anotherCopyStarted();

private:
    QString m_folder;
    QLockFile m_lock;
    bool m_primary = false;
    bool m_lockless = false;
    QLocalServer *m_server = nullptr;
};

// What the user is told when a second copy starts.
QString alreadyRunningText();

} // namespace kestrune
