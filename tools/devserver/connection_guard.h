#pragma once

// Watches the raw bytes of each connection before the HTTP server reads them, to refuse
// what must not reach it at all:
// - a request whose body is larger than the limit is answered 413 as soon as its headers
//   arrive (before the body is read into memory), and the connection is closed;
// - request headers over 64 KB and chunked request bodies (whose size is not known up
//   front) are refused the same way (431, 411).
// The HTTP server reads everything available on each readyRead, after this guard has
// looked at it, so the guard sees every byte once and in order. A WebSocket upgrade is
// taken away from the HTTP server here and carried to it through a WebSocketRelay, which
// checks the client's frames on the way.

#include <QByteArray>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>

class QTcpSocket;

namespace kestrune::devserver {

class WebSocketRelay;

struct ConnectionLimits {
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(const ConnectionLimits &limits, QObject *parent = nullptr)
        : QTcpServer(parent), m_limits(limits) {}

    // Where a relay's inner connection goes out from and connects to: the listening
    // address, or loopback when the server listens on every address.
    QHostAddress relayAddress() const;
    // The next connection from this local port on the relay address is a relay's inner
    // connection: it reaches the HTTP server without a guard of its own.
    void expectRelay(quint16 port) { m_relayPorts.insert(port); }
    void forgetRelay(quint16 port) { m_relayPorts.remove(port); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ConnectionLimits m_limits;
    QSet<quint16> m_relayPorts;
};

class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket *socket, GuardedTcpServer *server, const ConnectionLimits &limits);

private:
    enum class State { Headers, Body, WebSocket, Refused };

    void onReadyRead();
    // Consumes a request head from the front of bytes; false when the guard stops looking
    // (the connection was refused or became a WebSocket). requestStart: bytes of this read
    // that belong to requests before this one.
    bool takeHeaders(QByteArray &bytes, qsizetype requestStart);
    void refuse(int status, const char *reason);

    QTcpSocket *m_socket;
    GuardedTcpServer *m_server;
    ConnectionLimits m_limits;
    WebSocketRelay *m_relay = nullptr;
    State m_state = State::Headers;
    QByteArray m_headers;  // the request head read so far
    qint64 m_bodyLeft = 0; // body bytes of the current request still to come
};

} // namespace kestrune::devserver
