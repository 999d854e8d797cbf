// Every request ends: a server that never answers, a reply larger than the limit, a server
// that is not there. Each ends with a Chinese tip; Qt's own text goes only to the log.
#include "net/qv_net_api_client.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "net/transport_error_text.h"
#include "net/user_feedback.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/hand_answering_server.h"

namespace kestrune::test {
namespace {

// Answers every request with an endless JSON body, with a false declared length or none:
// the kind of reply the local server cannot give.
class FloodServer : public HandAnsweringServer {
public:
    explicit FloodServer(bool declareLength) : m_declareLength(declareLength) {}
    qint64 sent() const { return m_sent; }

private:
    void answer(QTcpSocket *socket) override {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (m_declareLength)
            head += "Content-Length: 314572800\r\n";
        head += "Connection: close\r\n\r\n[";
        socket->write(head);
        const auto more = [this, socket] {
            // Keeps a little in flight: the flood only goes on as fast as it is read.
            if (socket->state() != QAbstractSocket::ConnectedState || m_sent > kFloodBytes ||
                socket->bytesToWrite() > 256 * 1024)
                return;
            m_sent += socket->write(QByteArray(64 * 1024, ' '));
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }
    static constexpr qint64 kFloodBytes = 300LL * 1024 * 1024;
    bool m_declareLength;
    qint64 m_sent = 0;
};

QString tipOf(const Outcome &outcome) {
    return outcome.error ? tipFromError(outcome.error).value_or(QString()) : QString();
}

class RequestEnd : public DevServerTest {
protected:
    QUrl serverBase() { return QUrl(QStringLiteral("http://%1/kvrx/").arg(server().address())); }
};

TEST_F(RequestEnd, AServerThatNeverAnswersEndsInATimeOutTip) {
    DevServer::Switch silent;
    silent.delayMs = 60000; // far beyond the time-out: to the client it never answers
    ASSERT_TRUE(server().setSwitch(QStringLiteral("*"), silent));
    QVNetAPIClient client(serverBase());
    client.setReplyLimits({300, 1024 * 1024});
    resetUserFeedback();

    Outcome login;
    client.requestJsonDataWithPath(QStringLiteral("User/Login.do"),
                                   {{QStringLiteral("username"), QStringLiteral("13800138000")}}, 1,
                                   login.recorder());
    Outcome upload;
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    client.uploadImage(photo, QStringLiteral("CarStatic/createApp.do"), QStringLiteral("img1"), {},
                       upload.recorder());
    ASSERT_TRUE(login.wait(10000));
    ASSERT_TRUE(upload.wait(10000));
    for (const Outcome *outcome : {&login, &upload}) {
        EXPECT_FALSE(outcome->reply);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code, QNetworkReply::TimeoutError);
        EXPECT_EQ(tipOf(*outcome), QStringLiteral("网络超时，请稍后再试"));
    }
    // The JSON request shows its failure itself; the upload leaves that to its caller.
    EXPECT_TRUE(visibleHudTips().contains(QStringLiteral("网络超时，请稍后再试")));
    EXPECT_EQ(login.calls, 1);
    EXPECT_EQ(upload.calls, 1);
}

TEST_F(RequestEnd, AReplyLargerThanTheLimitIsRefused) {
    const QString adverts = QStringLiteral("Advertising/getAdvertisingApp.do");
    QVNetAPIClient client(serverBase());
    client.setReplyLimits({30000, 64}); // the advert list is several hundred bytes
    Outcome outcome;
    client.requestJsonDataWithPath(adverts, {}, 1, false, outcome.recorder());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.reply);
    EXPECT_EQ(tipOf(outcome), replyTooLargeText());

    client.setReplyLimits({30000, 1024 * 1024});
    Outcome fits;
    client.requestJsonDataWithPath(adverts, {}, 1, false, fits.recorder());
    ASSERT_TRUE(fits.wait());
    EXPECT_TRUE(fits.reply);
    EXPECT_FALSE(fits.error);
}

TEST(RequestEndFlood, AnEndlessReplyIsAbortedAsItArrives) {
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "false declared length" : "no length");
        FloodServer server(declared);
        ASSERT_TRUE(server.isListening());
        QVNetAPIClient client(server.base());
        const qint64 limit = 1024 * 1024;
        client.setReplyLimits({30000, limit});
        Outcome outcome;
        client.requestJsonDataWithPath(QStringLiteral("Advertising/getAdvertisingApp.do"), {}, 1,
                                       false, outcome.recorder());
        ASSERT_TRUE(outcome.wait(60000));
        EXPECT_FALSE(outcome.reply);
        EXPECT_EQ(tipOf(outcome), replyTooLargeText());
        // Stopped near the limit, not after the whole 300 MB.
        EXPECT_LT(server.sent(), 16 * limit);
    }
}

TEST(RequestEndRefused, ARefusedConnectionIsToldInChinese) {
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    QVNetAPIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/kvrx/").arg(port)));
    Outcome outcome;
    client.requestJsonDataWithPath(QStringLiteral("User/Login.do"), {}, 1, false,
                                   outcome.recorder());
    ASSERT_TRUE(outcome.wait(10000));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(tipOf(outcome), QStringLiteral("无法连接服务器，请检查网络设置"));
}

// Every error Qt names has a Chinese text of our own, without Qt's English words.
TEST(TransportErrorText, EveryQtNetworkErrorHasAChineseText) {
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = QNetworkReply::NetworkError(errors.value(i));
        const QString text = transportErrorText(error);
        SCOPED_TRACE(errors.key(i));
        if (error == QNetworkReply::NoError) {
            EXPECT_TRUE(text.isEmpty());
            continue;
        }
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << text.toStdString();
    }
    EXPECT_EQ(transportErrorText(QNetworkReply::NetworkError(12345)),
              QStringLiteral("网络错误，请稍后再试"));
}

} // namespace
} // namespace kestrune::test
