#pragma once

// Watches the raw bytes of each connection before the HTTP server reads them, to refuse
// what must not reach it at all:
// - a request whose body is larger than the limit is answered 413 as soon as its headers
//   arrive (before the body is read into memory), and the connection is closed;
// - request headers over 64 KB and chunked request bodies (whose size is not known up
//   front) are refused the same way (431, 411);
// - the bytes of requests the HTTP server holds (heads and bodies still arriving, and the
//   body of each connection's last request, which it keeps until the next one begins) are
//   counted over all connections; a request that would take the count over its budget
//   first closes idle connections that keep a body, then is answered 503;
// - a request head must be complete within a time limit, a body must keep arriving (no
//   silence longer than a limit, and on average a minimum rate), otherwise 408; a
//   connection that waits for its next request longer than the idle limit is closed;
// - above a number of open connections (well under the open-file limit), a new connection
//   takes the place of the connection idle longest (between requests, or in a request head,
//   with nothing unread); when every connection is busy, it is answered 503 and closed.
// The HTTP server reads everything available on each readyRead, after this guard has
// looked at it, so the guard sees every byte once and in order. A WebSocket upgrade is
// taken away from the HTTP server here and carried to it through a WebSocketRelay, which
// checks the client's frames on the way.

#include <QByteArray>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace kestrune::devserver {

class WebSocketRelay;
class ConnectionGuard;

struct ConnectionLimits {
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    // Bytes of requests held at once (arriving, or kept after their answer; see above),
    // over all connections.
    qint64 maxPendingBytes = 32 * 1024 * 1024;
    // 0: as many as the open-file limit safely allows (see connectionCap()).
    int maxConnections = 0;
    int headTimeoutMs = 10 * 1000;
    int bodySilenceMs = 30 * 1000;
    qint64 minBodyBytesPerSecond = 1024;
    int idleTimeoutMs = 60 * 1000;
};

// The number of connections allowed open at once: the one asked for (0: no wish), but
// never so many that the process runs out of file descriptors. Each WebSocket connection
// takes three (the client's and both ends of its relay), and the store needs some.
int connectionCap(int wanted);

class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(const ConnectionLimits &limits, QObject *parent = nullptr);
    ~GuardedTcpServer() override;

    // Where a relay's inner connection goes out from and connects to: the listening
    // address, or loopback when the server listens on every address.
    QHostAddress relayAddress() const;
    // The next connection from this local port on the relay address is a relay's inner
    // connection: it reaches the HTTP server without a guard of its own.
    void expectRelay(quint16 port) { m_relayPorts.insert(port); }
    void forgetRelay(quint16 port) { m_relayPorts.remove(port); }

    int openConnections() const { return int(m_guards.size()); }
    int maxConnections() const { return m_cap; }
    qint64 pendingBytes() const { return m_pendingBytes; }

    // The pending-bytes budget, for the guards: false when the bytes do not fit.
    bool holdPending(qint64 bytes);
    void releasePending(qint64 bytes) { m_pendingBytes -= bytes; }
    void forgetGuard(ConnectionGuard *guard) { m_guards.remove(guard); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool makeRoom();

    ConnectionLimits m_limits;
    int m_cap;
    qint64 m_pendingBytes = 0;
    QSet<quint16> m_relayPorts;
    QSet<ConnectionGuard *> m_guards;
};

class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket *socket, GuardedTcpServer *server, const ConnectionLimits &limits);
    ~ConnectionGuard() override;

    // The guard of a connection, if it has one.
    static ConnectionGuard *of(QTcpSocket *socket);
    // The server owes the connection an answer that it will give later: until it has (or
    // the connection is gone), the connection is neither idle nor timed out.
    void answerOwed();
    void answerGiven();

    // Waiting for a request (or in its head) with no answer owed, and since when.
    bool isIdle() const;
    qint64 lastActivityMs() const { return m_lastActivityMs; }
    // Bytes the client sent that the server has not read yet.
    bool hasUnreadBytes() const;
    // The body of the last request, which the HTTP server keeps until the next one begins.
    qint64 retainedBytes() const { return m_retained ? m_held : 0; }
    // Closes an idle connection to make room for a new one.
    void closeForRoom();
    void forgetServer() { m_server = nullptr; }

private:
    enum class State { Headers, Body, WebSocket, Refused };

    void onReadyRead();
    // Consumes a request head from the front of bytes; false when the guard stops looking
    // (the connection was refused or became a WebSocket). requestStart: bytes of this read
    // that belong to requests before this one.
    bool takeHeaders(QByteArray &bytes, qsizetype requestStart);
    bool hold(qint64 bytes);
    void releaseHeld();
    void refuse(int status, const char *reason);
    void armTimer();
    void timedOut();

    QTcpSocket *m_socket;
    GuardedTcpServer *m_server;
    ConnectionLimits m_limits;
    WebSocketRelay *m_relay = nullptr;
    State m_state = State::Headers;
    QByteArray m_headers;    // the request head read so far
    qint64 m_bodyLeft = 0;   // body bytes of the current request still to come
    qint64 m_held = 0;       // bytes of the current request counted in the server's budget
    bool m_retained = false; // m_held is the body of a finished request the server still keeps
    int m_answersOwed = 0;
    qint64 m_lastActivityMs = 0;
    qint64 m_headStartMs = 0;    // the first byte of the current head
    qint64 m_bodyDeadlineMs = 0; // by when the whole body must be in, at the minimum rate
    QTimer m_timer;
};

} // namespace kestrune::devserver
