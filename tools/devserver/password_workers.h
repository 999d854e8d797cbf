#pragma once

// Password hashing off the event loop: an Argon2id hash takes tens of milliseconds and
// 19 MiB, so it runs on one of a few threads of its own while the server goes on answering
// other requests; the result comes back on the thread that owns this object.

#include <functional>
#include <utility>

#include <QObject>
#include <QThreadPool>

namespace kestrune::devserver {

class PasswordWorkers : public QObject {
    Q_OBJECT
public:
    // threads 0: a few, by the machine's cores.
    explicit PasswordWorkers(int threads = 0, QObject *parent = nullptr);
    // Waits for the hashes that are running; their results are dropped.
    ~PasswordWorkers() override;

    // Runs work on a worker thread, then done(result) on this object's thread.
    template <typename Result>
    void run(std::function<Result()> work, std::function<void(Result)> done) {
        m_pool.start([this, work = std::move(work), done = std::move(done)]() mutable {
            Result result = work();
            QMetaObject::invokeMethod(
                this,
                [done = std::move(done), result = std::move(result)]() mutable {
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    int threadCount() const { return m_pool.maxThreadCount(); }

private:
    QThreadPool m_pool;
};

} // namespace kestrune::devserver
