#pragma once

// Watches the raw bytes of each connection before the HTTP server reads them, to refuse
// what must not reach it at all:
// - a request whose body is larger than the limit is answered 413 as soon as its headers
//   arrive (before the body is read into memory), and the connection is closed;
// - request headers over 64 KB and chunked request bodies (whose size is not known up
//   front) are refused the same way (431, 411).
// The HTTP server reads everything available on each readyRead, after this guard has
// looked at it, so the guard sees every byte once and in order. A connection upgraded to
// a WebSocket is left alone from then on.

#include <QByteArray>
#include <QTcpServer>

class QTcpSocket;

namespace kestrune::devserver {

struct ConnectionLimits {
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(const ConnectionLimits &limits, QObject *parent = nullptr)
        : QTcpServer(parent), m_limits(limits) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ConnectionLimits m_limits;
};

class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits);

private:
    enum class State { Headers, Body, Refused };

    void onReadyRead();
    // Consumes a request head from the front of bytes; false when the guard stops looking
    // (the connection was refused or became a WebSocket).
    bool takeHeaders(QByteArray &bytes);
    void refuse(int status, const char *reason);

    QTcpSocket *m_socket;
    ConnectionLimits m_limits;
    State m_state = State::Headers;
    QByteArray m_headers;  // the request head read so far
    qint64 m_bodyLeft = 0; // body bytes of the current request still to come
};

} // namespace kestrune::devserver
