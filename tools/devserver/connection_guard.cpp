#include "tools/devserver/connection_guard.h"

#include <sys/ioctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>

#include <QList>
#include <QTcpSocket>

#include "tools/devserver/websocket_relay.h"

namespace kestrune::devserver {
namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr int kLingerMs = 1000;
// Descriptors kept for the store, the listening socket and the rest of the process.
constexpr rlim_t kReservedDescriptors = 64;
// Descriptors one connection may take: a WebSocket's client and both ends of its relay.
constexpr rlim_t kDescriptorsPerConnection = 3;
constexpr int kLargestCap = 10000;
// Idle connections looked at for unread bytes when one must make room.
constexpr qsizetype kQuietCandidates = 16;
// After the process ran out of descriptors, accepting starts again this much later.
constexpr int kAcceptRetryMs = 100;

qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name) {
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

QByteArray statusResponse(int status, const char *reason) {
    const QByteArray body = QByteArrayLiteral("{\"code\":") + QByteArray::number(status) +
                            QByteArrayLiteral(",\"msg\":\"") + reason + QByteArrayLiteral("\"}");
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Closing while the client still sends would reset the connection, and the client could
// lose the answer: what it sends is read and dropped for a moment first.
void answerAndClose(QTcpSocket *socket, int status, const char *reason) {
    socket->readAll();
    socket->write(statusResponse(status, reason));
    QTimer::singleShot(kLingerMs, socket, [socket] { socket->disconnectFromHost(); });
}

// The idle connections that also pass the test, the one idle longest first.
template <typename Test>
QList<ConnectionGuard *> idleLongestFirst(const QSet<ConnectionGuard *> &guards, Test test) {
    QList<ConnectionGuard *> idle;
    for (ConnectionGuard *guard : guards) {
        if (guard->isIdle() && test(guard))
            idle.append(guard);
    }
    std::sort(idle.begin(), idle.end(), [](const ConnectionGuard *a, const ConnectionGuard *b) {
        return a->lastActivityMs() < b->lastActivityMs();
    });
    return idle;
}

} // namespace

int connectionCap(int wanted) {
    struct rlimit limit {};
    rlim_t descriptors = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        descriptors = limit.rlim_cur;
    const rlim_t safe = descriptors > kReservedDescriptors
                            ? (descriptors - kReservedDescriptors) / kDescriptorsPerConnection
                            : 1;
    const int cap = int(std::min<rlim_t>(safe, kLargestCap));
    return std::max(1, wanted > 0 ? std::min(wanted, cap) : cap);
}

GuardedTcpServer::GuardedTcpServer(const ConnectionLimits &limits, QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_cap(connectionCap(limits.maxConnections)) {
    // Out of descriptors, the server stops accepting; it tries again shortly.
    connect(this, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(kAcceptRetryMs, this, [this] { resumeAccepting(); }); });
}

GuardedTcpServer::~GuardedTcpServer() {
    for (ConnectionGuard *guard : std::as_const(m_guards))
        guard->forgetServer();
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const bool isRelay =
        socket->peerAddress() == relayAddress() && m_relayPorts.remove(socket->peerPort());
    if (!isRelay && m_guards.size() >= m_cap && !makeRoom()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        answerAndClose(socket, 503, "Service Unavailable");
        return;
    }
    // Connected before the HTTP server connects its own reader, so it looks first.
    if (!isRelay)
        m_guards.insert(new ConnectionGuard(socket, this, m_limits));
    addPendingConnection(socket);
}

bool GuardedTcpServer::makeRoom() {
    const QList<ConnectionGuard *> idle =
        idleLongestFirst(m_guards, [](const ConnectionGuard *) { return true; });
    if (idle.isEmpty())
        return false;
    // Bytes that arrived but were not read yet may be a request on its way: of the few
    // idle longest, one without them goes first (looking costs a system call each).
    const auto looked = idle.cbegin() + std::min<qsizetype>(idle.size(), kQuietCandidates);
    const auto quiet = std::find_if(idle.cbegin(), looked, [](const ConnectionGuard *guard) {
        return !guard->hasUnreadBytes();
    });
    ConnectionGuard *chosen = quiet != looked ? *quiet : idle.first();
    forgetGuard(chosen);
    chosen->closeForRoom();
    return true;
}

bool GuardedTcpServer::holdPending(qint64 bytes) {
    if (m_pendingBytes + bytes > m_limits.maxPendingBytes) {
        // Connections that sit idle on the body of their last request give it back first,
        // the one idle longest first.
        const QList<ConnectionGuard *> retaining =
            idleLongestFirst(m_guards, [](const ConnectionGuard *guard) {
                return guard->retainedBytes() > 0 && !guard->hasUnreadBytes();
            });
        for (ConnectionGuard *guard : retaining) {
            if (m_pendingBytes + bytes <= m_limits.maxPendingBytes)
                break;
            forgetGuard(guard);
            guard->closeForRoom();
        }
        if (m_pendingBytes + bytes > m_limits.maxPendingBytes)
            return false;
    }
    m_pendingBytes += bytes;
    return true;
}

QHostAddress GuardedTcpServer::relayAddress() const {
    const QHostAddress listening = serverAddress();
    if (listening == QHostAddress::AnyIPv6)
        return QHostAddress(QHostAddress::LocalHostIPv6);
    if (listening == QHostAddress::Any || listening == QHostAddress::AnyIPv4)
        return QHostAddress(QHostAddress::LocalHost);
    return listening;
}

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, GuardedTcpServer *server,
                                 const ConnectionLimits &limits)
    : QObject(socket), m_socket(socket), m_server(server), m_limits(limits) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionGuard::timedOut);
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    // Runs after the HTTP server has read: it reads in a transaction, which keeps every byte
    // of a request until the request is complete, beside the copy its parser made. What it
    // has read of a body is not needed twice.
    connect(
        socket, &QTcpSocket::readyRead, this,
        [this] {
            if (m_state == State::Body && m_socket->isTransactionStarted())
                m_socket->commitTransaction();
        },
        Qt::QueuedConnection);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        m_lastActivityMs = nowMs();
        armTimer();
    });
    m_lastActivityMs = nowMs();
    armTimer();
}

ConnectionGuard::~ConnectionGuard() {
    releaseHeld();
    if (m_server)
        m_server->forgetGuard(this);
}

ConnectionGuard *ConnectionGuard::of(QTcpSocket *socket) {
    return socket ? socket->findChild<ConnectionGuard *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ConnectionGuard::answerOwed() {
    ++m_answersOwed;
    armTimer();
}

void ConnectionGuard::answerGiven() {
    m_answersOwed = std::max(0, m_answersOwed - 1);
    m_lastActivityMs = nowMs();
    armTimer();
}

bool ConnectionGuard::isIdle() const {
    return m_state == State::Headers && m_answersOwed == 0 && m_socket->bytesToWrite() == 0;
}

bool ConnectionGuard::hasUnreadBytes() const {
    int unread = 0;
    return m_socket->bytesAvailable() > 0 ||
           (::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &unread) == 0 && unread > 0);
}

void ConnectionGuard::closeForRoom() {
    releaseHeld(); // the HTTP server lets go of it with the connection, in a moment
    m_server = nullptr;
    m_state = State::Refused;
    m_timer.stop();
    m_socket->abort();
}

bool ConnectionGuard::hold(qint64 bytes) {
    if (!m_server || !m_server->holdPending(bytes))
        return false;
    m_held += bytes;
    return true;
}

void ConnectionGuard::releaseHeld() {
    if (m_server)
        m_server->releasePending(m_held);
    m_held = 0;
    m_retained = false;
}

void ConnectionGuard::armTimer() {
    const qint64 now = nowMs();
    qint64 deadline = -1;
    if (m_answersOwed == 0) {
        switch (m_state) {
        case State::Headers:
            deadline = m_headers.isEmpty() ? m_lastActivityMs + m_limits.idleTimeoutMs
                                           : m_headStartMs + m_limits.headTimeoutMs;
            break;
        case State::Body:
            deadline = std::min(m_lastActivityMs + m_limits.bodySilenceMs, m_bodyDeadlineMs);
            break;
        case State::WebSocket:
        case State::Refused:
            break;
        }
    }
    if (deadline < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::clamp<qint64>(deadline - now, 0, 24LL * 3600 * 1000)));
}

void ConnectionGuard::timedOut() {
    if (m_answersOwed > 0)
        return;
    switch (m_state) {
    case State::Headers:
        if (m_headers.isEmpty()) {
            m_state = State::Refused;
            m_socket->disconnectFromHost(); // idle: nothing to answer
        } else {
            refuse(408, "Request Timeout");
        }
        break;
    case State::Body:
        refuse(408, "Request Timeout");
        break;
    case State::WebSocket:
    case State::Refused:
        break;
    }
}

void ConnectionGuard::onReadyRead() {
    if (m_state == State::Refused) {
        m_socket->readAll(); // nothing more reaches the HTTP server
        return;
    }
    if (m_state == State::WebSocket) {
        m_relay->fromClient(m_socket->readAll());
        return;
    }
    m_lastActivityMs = nowMs();
    if (m_retained && m_state == State::Headers) {
        // The HTTP server lets go of the last request as it reads the next one.
        m_retained = false;
        releaseHeld();
    }
    const qint64 available = m_socket->bytesAvailable();
    QByteArray bytes = m_socket->peek(available);
    while (!bytes.isEmpty()) {
        switch (m_state) {
        case State::Headers:
            if (!takeHeaders(bytes, available - bytes.size()))
                return;
            break;
        case State::Body: {
            const qint64 taken = std::min<qint64>(m_bodyLeft, bytes.size());
            if (!hold(taken)) {
                refuse(503, "Service Unavailable");
                return;
            }
            m_bodyLeft -= taken;
            bytes.remove(0, taken);
            if (m_bodyLeft == 0) {
                // The HTTP server takes the request in as soon as this guard returns, and
                // keeps its body until the next request begins: it stays counted.
                m_retained = true;
                m_state = State::Headers;
            }
            break;
        }
        case State::WebSocket:
        case State::Refused:
            return;
        }
    }
    armTimer();
}

bool ConnectionGuard::takeHeaders(QByteArray &bytes, qsizetype requestStart) {
    if (m_headers.isEmpty())
        m_headStartMs = nowMs();
    m_headers += bytes;
    const qsizetype end = m_headers.indexOf("\r\n\r\n");
    if (end < 0) {
        if (!hold(bytes.size())) {
            refuse(503, "Service Unavailable");
            return false;
        }
        bytes.clear();
        if (m_headers.size() > kMaxHeaderBytes) {
            refuse(431, "Request Header Fields Too Large");
            return false;
        }
        return true;
    }
    releaseHeld();
    if (end > kMaxHeaderBytes) {
        refuse(431, "Request Header Fields Too Large");
        return false;
    }
    // What follows the head belongs to the body (or to the WebSocket).
    bytes = m_headers.mid(end + 4);
    const QByteArray head = m_headers.left(end);
    const QList<QByteArray> lines = head.split('\n');
    m_headers.clear();
    if (!headerValue(lines, "transfer-encoding").isEmpty()) {
        refuse(411, "Length Required");
        return false;
    }
    if (headerValue(lines, "upgrade").toLower() == "websocket") {
        // The upgrade and everything after it go through the relay; the HTTP server never
        // reads them from this connection. A request before it in the same read would be
        // taken with it, so such a pipelined upgrade is refused.
        if (requestStart > 0) {
            refuse(400, "Bad Request");
            return false;
        }
        m_state = State::WebSocket;
        m_timer.stop();
        m_socket->readAll();
        m_relay = new WebSocketRelay(m_socket, m_server, head + "\r\n\r\n", this);
        m_relay->fromClient(bytes);
        return false;
    }
    bool ok = true;
    const QByteArray length = headerValue(lines, "content-length");
    const qint64 bodySize = length.isEmpty() ? 0 : length.toLongLong(&ok);
    if (!ok || bodySize < 0) {
        refuse(400, "Bad Request");
        return false;
    }
    if (bodySize > m_limits.maxBodyBytes) {
        refuse(413, "Payload Too Large");
        return false;
    }
    m_bodyLeft = bodySize;
    m_state = bodySize > 0 ? State::Body : State::Headers;
    const qint64 rate = std::max<qint64>(1, m_limits.minBodyBytesPerSecond);
    m_bodyDeadlineMs = nowMs() + m_limits.bodySilenceMs + bodySize * 1000 / rate;
    return true;
}

void ConnectionGuard::refuse(int status, const char *reason) {
    m_state = State::Refused;
    m_timer.stop();
    // What the request held stays counted until the connection is gone: the HTTP server
    // keeps its part of the body until then.
    // The HTTP server reads no more of this connection, and lets go of what it kept of the
    // unfinished request (it reads in a transaction, which keeps every byte until the
    // request is complete); what the client still sends is dropped as it arrives.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(m_socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    answerAndClose(m_socket, status, reason);
}

} // namespace kestrune::devserver
