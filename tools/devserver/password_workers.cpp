#include "tools/devserver/password_workers.h"

#include <algorithm>

#include <QThread>

namespace kestrune::devserver {

PasswordWorkers::PasswordWorkers(int threads, QObject *parent) : QObject(parent) {
    // Half the cores, two to four: the event loop keeps a core for itself, and each running
    // hash holds its 19 MiB.
    m_pool.setMaxThreadCount(threads > 0 ? threads
                                         : std::clamp(QThread::idealThreadCount() / 2, 2, 4));
}

PasswordWorkers::~PasswordWorkers() {
    m_pool.clear();
    m_pool.waitForDone();
}

} // namespace kestrune::devserver
