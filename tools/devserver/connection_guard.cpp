#include "tools/devserver/connection_guard.h"

#include <QList>
#include <QTcpSocket>
#include <QTimer>

#include "tools/devserver/websocket_relay.h"

namespace kestrune::devserver {
namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr int kLingerMs = 1000;

QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name) {
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const bool isRelay =
        socket->peerAddress() == relayAddress() && m_relayPorts.remove(socket->peerPort());
    // Connected before the HTTP server connects its own reader, so it looks first.
    if (!isRelay)
        new ConnectionGuard(socket, this, m_limits);
    addPendingConnection(socket);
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
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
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
            m_bodyLeft -= taken;
            bytes.remove(0, taken);
            if (m_bodyLeft == 0)
                m_state = State::Headers;
            break;
        }
        case State::WebSocket:
        case State::Refused:
            return;
        }
    }
}

bool ConnectionGuard::takeHeaders(QByteArray &bytes, qsizetype requestStart) {
    m_headers += bytes;
    const qsizetype end = m_headers.indexOf("\r\n\r\n");
    if (end < 0) {
        bytes.clear();
        if (m_headers.size() > kMaxHeaderBytes) {
            refuse(431, "Request Header Fields Too Large");
            return false;
        }
        return true;
    }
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
    return true;
}

void ConnectionGuard::refuse(int status, const char *reason) {
    m_state = State::Refused;
    const QByteArray body = QByteArrayLiteral("{\"code\":") + QByteArray::number(status) +
                            QByteArrayLiteral(",\"msg\":\"") + reason + QByteArrayLiteral("\"}");
    m_socket->readAll();
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closing while the client still sends would reset the connection, and the client
    // could lose the answer: what it sends is read and dropped for a moment first.
    QTimer::singleShot(kLingerMs, m_socket, [socket = m_socket] { socket->disconnectFromHost(); });
}

} // namespace kestrune::devserver
