#pragma once

// A loopback HTTP server whose answer is written by hand, for replies the local server
// cannot give (an endless body, a body that drips): each connection's first request is
// read and handed to answer() once.

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kestrune::test {

class HandAnsweringServer : public QTcpServer {
public:
    HandAnsweringServer() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (socket->property("answering").toBool())
                        return;
                    socket->setProperty("answering", true);
                    answer(socket);
                });
        });
    }
    // The application server's base URL on this server.
    QUrl base() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/kvrx/").arg(serverPort()));
    }

protected:
    virtual void answer(QTcpSocket *socket) = 0;
};

} // namespace kestrune::test
