// Size limits of the local server: bodies refused with 413 before they are read, parts of
// forms, chunked bodies; the request log stays bounded.
#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/devserver/form_post.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::FormFile;
using test::loginFields;
using test::postForm;

// Sends raw bytes and returns what the server answered before closing (or 10 s passed).
QByteArray exchange(quint16 port, const QByteArray &head, qint64 bodyBytesToSend) {
    // Raw sockets let the test announce a body it never fully sends and read answers that come
    // before the body.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return QByteArray();
    socket.write(head);
    // The body goes out in 64 KiB pieces of filler. For example, 1 MiB is 16 writes, and the loop
    // stops early once the server closes the connection.
    const QByteArray chunk(64 * 1024, 'x');
    for (qint64 sent = 0;
         sent < bodyBytesToSend && socket.state() == QAbstractSocket::ConnectedState;
         sent += chunk.size()) {
        socket.write(chunk);
        // Waiting up to a second per piece paces the writes, so a server that has already answered
        // and closed is noticed between pieces.
        socket.waitForBytesWritten(1000);
    }
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            // Bytes gather until the blank line that ends the answer's headers, or until the
            // server disconnects. A partial answer is still returned after 10 s.
            answer += socket.readAll();
            return answer.contains("\r\n\r\n") ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    return answer;
}

// Every test here runs against a server whose body limit is 100000 bytes and whose form-part limit
// is 20000 bytes.
class DevServerLimits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.start({QStringLiteral("--max-body-bytes"), QStringLiteral("100000"),
                                    QStringLiteral("--max-part-bytes"), QStringLiteral("20000")}))
            << qPrintable(m_server.errorText());
    }
    DevServer m_server;
};

// The first request announces 200000000 bytes but sends only 1 MiB. It should get 413 right after
// its headers.
TEST_F(DevServerLimits, LargeBodiesAreRefusedBeforeTheyAreRead) {
    // 200 MB announced: the answer comes after the headers, and the body is never taken in.
    const QByteArray huge = exchange(m_server.port(),
                                     "POST /kvrx/User/Login.do HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Content-Type: multipart/form-data; boundary=x\r\n"
                                     "Content-Length: 200000000\r\n\r\n",
                                     1024 * 1024);
    EXPECT_TRUE(huge.startsWith("HTTP/1.1 413")) << huge.constData();
    // A chunked body with no Content-Length is refused with 411.
    const QByteArray chunked = exchange(m_server.port(),
                                        "POST /kvrx/User/Login.do HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                        "Transfer-Encoding: chunked\r\n\r\n",
                                        0);
    EXPECT_TRUE(chunked.startsWith("HTTP/1.1 411")) << chunked.constData();
    // An 80 KiB header line is refused with 431 before any path lookup.
    const QByteArray hugeHead = exchange(
        m_server.port(),
        "GET /imgs/advert1.png HTTP/1.1\r\nX-Filler: " + QByteArray(80 * 1024, 'a') + "\r\n\r\n",
        0);
    EXPECT_TRUE(hugeHead.startsWith("HTTP/1.1 431")) << hugeHead.left(200).constData();

    // The server goes on answering, also several requests on one connection.
    for (int i = 0; i < 3; ++i) {
        // After the refused connections, normal logins with the demo account still succeed.
        EXPECT_EQ(postForm(m_server, QStringLiteral("/kvrx/User/Login.do"),
                           loginFields(QStringLiteral("13800138000"), QStringLiteral("kestrune")))
                      .value("code")
                      .toInt(),
                  1);
    }
    int status = 0;
    // 120000 bytes is over the 100000-byte limit even when the length is sent honestly, so the
    // answer is 413.
    const QByteArray body(120000, 'y');
    m_server.call("POST", QStringLiteral("/kvrx/User/Login.do"), body, &status);
    EXPECT_EQ(status, 413);
}

TEST_F(DevServerLimits, LargePartsAreRefused) {
    int status = 0;
    // A 30000-byte photo is over the 20000-byte part limit. The refusal carries 413 both as the
    // HTTP status and as the JSON code.
    const QJsonObject answer = postForm(
        m_server, QStringLiteral("/kvrx/CarStatic/createApp.do"), {{"carCode", "粤B00002"}},
        {FormFile{QStringLiteral("img1"), QStringLiteral("p.jpg"), QByteArray(30000, 'z')}},
        &status);
    EXPECT_EQ(status, 413);
    EXPECT_EQ(answer.value("code").toInt(), 413);
    // A 10000-byte photo is under the part limit and is stored.
    postForm(m_server, QStringLiteral("/kvrx/CarStatic/createApp.do"), {{"carCode", "粤B00003"}},
             {FormFile{QStringLiteral("img1"), QStringLiteral("p.jpg"), QByteArray(10000, 'z')}},
             &status);
    EXPECT_EQ(status, 200);
    // Only the second upload left a record, so the refused one stored nothing.
    EXPECT_EQ(m_server.records().size(), 1);
}

TEST_F(DevServerLimits, RequestLogIsBounded) {
    // 520 requests, 20 more than the log keeps.
    for (int i = 0; i < 520; ++i)
        m_server.call("GET", QStringLiteral("/imgs/none%1.png").arg(i));
    const QJsonArray received = m_server.received();
    // The log keeps the latest 500. The oldest 20 are dropped, and the newest, none519, is last.
    EXPECT_EQ(received.size(), 500);
    EXPECT_EQ(received.last().toObject().value("path").toString(),
              QStringLiteral("/imgs/none519.png"));
}

} // namespace
} // namespace kestrune::test
