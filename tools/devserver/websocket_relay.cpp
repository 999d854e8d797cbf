#include "tools/devserver/websocket_relay.h"

#include <QTcpSocket>

#include "tools/devserver/connection_guard.h"

namespace kestrune::devserver {
namespace {

// A close frame from the server (unmasked) with close code 1002, protocol error.
const QByteArray &protocolErrorCloseFrame() {
    static const QByteArray frame("\x88\x02\x03\xea", 4);
    return frame;
}

} // namespace

WebSocketRelay::WebSocketRelay(QTcpSocket *client, GuardedTcpServer *server,
                               const QByteArray &upgradeRequest, QObject *parent)
    : QObject(parent), m_client(client), m_inner(new QTcpSocket(this)), m_server(server) {
    const QHostAddress address = server->relayAddress();
    // Bound first so that the server knows the inner connection by its port when it
    // arrives, and lets it through without a second relay.
    if (!m_inner->bind(address, 0)) {
        m_closed = true;
        m_client->abort();
        return;
    }
    m_innerPort = m_inner->localPort();
    server->expectRelay(m_innerPort);
    m_notYetSent = upgradeRequest;
    connect(m_inner, &QTcpSocket::connected, this, [this] {
        m_inner->write(m_notYetSent);
        m_notYetSent.clear();
    });
    connect(m_inner, &QTcpSocket::readyRead, this, &WebSocketRelay::fromServer);
    connect(m_inner, &QTcpSocket::disconnected, this, [this] {
        m_closed = true;
        m_client->disconnectFromHost();
    });
    connect(m_inner, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_inner->state() != QAbstractSocket::ConnectedState && !m_closed) {
            m_closed = true;
            m_client->abort();
        }
    });
    connect(m_client, &QTcpSocket::disconnected, this, [this] {
        m_closed = true;
        m_inner->disconnectFromHost();
    });
    m_inner->connectToHost(address, server->serverPort());
}

WebSocketRelay::~WebSocketRelay() {
    if (m_innerPort != 0)
        m_server->forgetRelay(m_innerPort);
}

void WebSocketRelay::fromClient(const QByteArray &bytes) {
    if (m_closed || bytes.isEmpty())
        return;
    if (m_clientFrames.scan(bytes) != WebSocketFrameScanner::Result::Ok) {
        refuseClient();
        return;
    }
    sendToServer(bytes);
}

void WebSocketRelay::sendToServer(const QByteArray &bytes) {
    if (m_inner->state() == QAbstractSocket::ConnectedState && m_notYetSent.isEmpty())
        m_inner->write(bytes);
    else
        m_notYetSent += bytes;
}

void WebSocketRelay::fromServer() {
    const QByteArray bytes = m_inner->readAll();
    if (m_closed)
        return;
    QByteArray frames = bytes;
    if (!m_responseDone) {
        m_responseHead += bytes;
        const qsizetype end = m_responseHead.indexOf("\r\n\r\n");
        if (end < 0) {
            m_client->write(bytes);
            return;
        }
        m_responseDone = true;
        frames = m_responseHead.mid(end + 4);
        m_responseHead.clear();
    }
    // Server frames are only followed, so that a close frame of the relay's own never
    // lands in the middle of one.
    m_serverFrames.scan(frames);
    m_client->write(bytes);
}

void WebSocketRelay::refuseClient() {
    m_closed = true;
    if (m_responseDone && m_serverFrames.atFrameBoundary())
        m_client->write(protocolErrorCloseFrame());
    m_client->disconnectFromHost();
    m_inner->abort();
}

} // namespace kestrune::devserver
