#pragma once

// Carries one WebSocket connection from a client to the HTTP server over a second, inner
// loopback connection, looking at every frame the client sends on the way. The WebSocket
// implementation behind the server takes unmasked client frames, which a server must
// refuse: the relay closes such a connection with close code 1002 (protocol error) before
// the frame reaches the push gateway. Frames from the server pass unchanged.

#include <QByteArray>
#include <QObject>

#include "tools/devserver/websocket_frame_scanner.h"

class QTcpSocket;

namespace kestrune::devserver {

class GuardedTcpServer;

class WebSocketRelay : public QObject {
    Q_OBJECT
public:
    // client: the connection from outside, whose bytes the caller keeps handing over
    // (through fromClient); upgradeRequest: the client's upgrade request head.
    WebSocketRelay(QTcpSocket *client, GuardedTcpServer *server, const QByteArray &upgradeRequest,
                   QObject *parent);
    ~WebSocketRelay() override;

    // The next bytes the client sent, after the upgrade request.
    void fromClient(const QByteArray &bytes);

private:
    void fromServer();
    void refuseClient();
    void sendToServer(const QByteArray &bytes);

    QTcpSocket *m_client;
    QTcpSocket *m_inner;
    GuardedTcpServer *m_server;
    quint16 m_innerPort = 0;
    QByteArray m_notYetSent;   // bytes for the server before the inner connection stands
    QByteArray m_responseHead; // the server's upgrade response read so far
    bool m_responseDone = false;
    bool m_closed = false;
    WebSocketFrameScanner m_clientFrames{WebSocketFrameScanner::Masking::Required};
    WebSocketFrameScanner m_serverFrames{WebSocketFrameScanner::Masking::Ignored};
};

} // namespace kestrune::devserver
