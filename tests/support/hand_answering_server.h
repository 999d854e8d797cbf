#pragma once

// Loopback HTTP servers whose answer is written by hand, for replies the local server
// cannot give (an endless body, a body that drips, none at all): each connection's first
// request is read and handed to answer() once; every byte received is kept (received()).

#include <algorithm>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace kestrune::test {

class HandAnsweringServer : public QTcpServer {
public:
    HandAnsweringServer() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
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

    // Every byte received so far, of every connection.
    const QByteArray &received() const { return m_received; }

protected:
    virtual void answer(QTcpSocket *socket) = 0;

private:
    QByteArray m_received;
};

// Answers every request with its head at once and then one byte of body per interval,
// for a minute: never silent for long, never done.
class DripServer : public HandAnsweringServer {
public:
    explicit DripServer(int intervalMs) : m_intervalMs(intervalMs) {}

private:
    void answer(QTcpSocket *socket) override {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\n\r\n{");
        auto *drip = new QTimer(socket);
        drip->setInterval(m_intervalMs);
        QObject::connect(drip, &QTimer::timeout, socket, [socket, drip] {
            if (socket->state() != QAbstractSocket::ConnectedState ||
                drip->property("sent").toInt() > 60000 / std::max(1, drip->interval())) {
                drip->stop();
                return;
            }
            drip->setProperty("sent", drip->property("sent").toInt() + 1);
            socket->write(" ");
        });
        drip->start();
    }
    int m_intervalMs;
};

} // namespace kestrune::test
