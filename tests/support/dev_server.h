#pragma once

// The local server (kestrune-devserver) for network tests: started on a free loopback
// port with a fresh data folder, with helpers to set its test switches and read back
// what it received. The executable comes from env KESTRUNE_DEVSERVER (set by ctest).

#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrune::test {

class DevServer {
public:
    // What an endpoint should do instead of its normal reply.
    struct Switch {
        QString mode = QStringLiteral("normal"); // normal, bare, refuse, http500, notjson, empty,
                                                 // drop (closes the connection unanswered)
        QString msg;                             // refusal message
        QString contentType;                     // replaces the reply's content type
        int delayMs = 0;
    };

    DevServer() = default;
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Starts the server on a fresh data folder, with the test routes (/control/) on and
    // any extra options; false (with the reason in errorText) when it cannot.
    bool start(const QStringList &extraArguments = {});
    // The same on a data folder the caller owns (kept when the server stops).
    bool startIn(const QString &dataFolder, const QStringList &extraArguments = {});
    // Stops the server and removes its data folder (unless the caller owns it).
    void stop();
    // Stops the server and starts it again on the same data folder (a new port).
    bool restart();
    bool isRunning() const;
    QString errorText() const { return m_error; }

    quint16 port() const { return m_port; }
    // "127.0.0.1:port", the server address for the application's settings.
    QString address() const;
    QString dataFolder() const;

    // The process-wide server for tests that use the application's shared client: started
    // on first use, and KESTRUNE_SERVER is set to its address before anything reads the
    // application settings. Call it before the first request.
    static DevServer &shared();

    // endpoint: the path below /kvrx/ ("User/Login.do", "data/dept.json") or "*".
    bool setSwitch(const QString &endpoint, const Switch &value);
    // Clears every switch and the record of received requests.
    bool reset();
    // Every request received since the last reset (the newest 500), oldest first: objects
    // with "method", "path", "endpoint", "contentType", "query", "fields" (name -> text),
    // "secretSizes" (password fields, name -> size: their values are never kept) and
    // "parts" (name, value or fileName/contentType, size).
    QJsonArray received() const;
    // The last request received for the endpoint, empty when none.
    QJsonObject lastReceived(const QString &endpoint) const;
    // How many requests the endpoint received since the last reset.
    int receivedCount(const QString &endpoint) const;
    // The vehicle records the server keeps, oldest first.
    QJsonArray records() const;
    // The text messages the server "sent" (password resets), oldest first: objects with
    // "to" and "text".
    QJsonArray outbox() const;

    // A blocking HTTP call to the server (method "GET" or "POST"); returns the body.
    QByteArray call(const QByteArray &method, const QString &path,
                    const QByteArray &body = QByteArray(), int *status = nullptr,
                    const QByteArray &contentType = "application/json") const;

private:
    bool launch();
    void stopProcess();

    std::unique_ptr<QTemporaryDir> m_data;
    QString m_dataFolder;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace kestrune::test
