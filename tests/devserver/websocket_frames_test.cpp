// Client frames reach the push gateway only when masked: the scanner that follows frame
// boundaries, and the server closing a connection that sends an unmasked frame.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "net/app_settings.h"
#include "tests/support/dev_server.h"
#include "tools/devserver/websocket_frame_scanner.h"

namespace kestrune::test {
namespace {

using devserver::WebSocketFrameScanner;
using Result = WebSocketFrameScanner::Result;

// A client text frame with the given payload; masked with a fixed key unless told not to.
QByteArray clientFrame(const QByteArray &payload, bool masked = true) {
    // The first byte 0x81 sets FIN and the text opcode, so each call yields one complete text
    // frame.
    QByteArray frame("\x81", 1);
    const quint8 maskBit = masked ? 0x80 : 0x00;
    const qsizetype size = payload.size();
    // The length takes one of three forms: 7 bits in the second byte, 126 followed by 16 bits, or
    // 127 followed by 64 bits, all big-endian. For example, a 300-byte payload gives 0xFE (the
    // mask bit plus 126), then 0x01, 0x2C.
    if (size < 126) {
        frame.append(char(maskBit | size));
    } else if (size <= 0xffff) {
        frame.append(char(maskBit | 126));
        frame.append(char(size >> 8)).append(char(size & 0xff));
    } else {
        frame.append(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(size) >> shift) & 0xff));
    }
    // An unmasked frame carries no key, and its payload follows the header unchanged.
    if (!masked)
        return frame + payload;
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    frame.append(key, 4);
    // Each payload byte is XORed with key byte i % 4, so byte 5 uses 0x22.
    for (qsizetype i = 0; i < size; ++i)
        frame.append(char(payload.at(i) ^ key[i % 4]));
    return frame;
}

// The stream covers the 7-bit, 16-bit and 64-bit length forms plus an empty payload. It is fed in
// pieces of 1, 3 and 1000 bytes, and then whole, so headers, keys and payloads get split across
// scan calls.
TEST(WebSocketFrameScanner, FollowsFramesOfEveryLengthFormInPieces) {
    const QByteArray stream = clientFrame("bind") + clientFrame(QByteArray(300, 'a')) +
                              clientFrame(QByteArray(70000, 'b')) + clientFrame(QByteArray());
    // Every piece must return Ok, not just the last one.
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(1000), stream.size()}) {
        WebSocketFrameScanner scanner(WebSocketFrameScanner::Masking::Required);
        for (qsizetype at = 0; at < stream.size(); at += piece)
            ASSERT_EQ(scanner.scan(stream.mid(at, piece)), Result::Ok) << "piece " << piece;
        EXPECT_TRUE(scanner.atFrameBoundary()) << "piece " << piece;
    }
}

TEST(WebSocketFrameScanner, FindsTheFirstBrokenFrame) {
    struct Case {
        const char *name;
        QByteArray stream;
        Result expected;
    };
    // 0xFF is the mask bit plus 127. The 8-byte length that follows starts with 0x80, which sets
    // its top bit, and "keys" supplies the four mask bytes.
    QByteArray badLength("\x81\xff", 2);
    badLength.append(QByteArray("\x80\0\0\0\0\0\0\0", 8)).append("keys");
    const Case cases[] = {
        {"unmasked first frame", clientFrame("bind", false), Result::UnmaskedFrame},
        {"unmasked after a masked one", clientFrame("ok") + clientFrame("bind", false),
         Result::UnmaskedFrame},
        // A payload that looks like an unmasked header is only payload.
        {"header-like payload", clientFrame(QByteArray("\x81\x04", 2)), Result::Ok},
        {"64-bit length with its top bit set", badLength, Result::BadLength},
    };
    // Each case gets a fresh scanner, so one stream's partial state cannot affect the next.
    for (const Case &c : cases) {
        WebSocketFrameScanner scanner(WebSocketFrameScanner::Masking::Required);
        EXPECT_EQ(scanner.scan(c.stream), c.expected) << c.name;
    }
    // With Masking::Ignored, an unmasked frame passes and the scanner still ends on its boundary.
    WebSocketFrameScanner serverSide(WebSocketFrameScanner::Masking::Ignored);
    EXPECT_EQ(serverSide.scan(clientFrame("from the server", false)), Result::Ok);
    EXPECT_TRUE(serverSide.atFrameBoundary());
}

// A WebSocket opened by hand over TCP, for frames a real client never sends.
class RawPushChannel {
public:
    bool open(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            return false;
        // Only the 101 status line is checked later; the Sec-WebSocket-Accept value is never
        // verified.
        m_socket.write("GET /push/ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                       "Sec-WebSocket-Version: 13\r\n\r\n");
        if (!QTest::qWaitFor([&] { return read().contains("\r\n\r\n"); }, 5000))
            return false;
        // Whatever arrived after the blank line is kept in m_received, so frames sent together
        // with the handshake response are not lost.
        const bool upgraded = m_received.startsWith("HTTP/1.1 101");
        m_received = m_received.mid(m_received.indexOf("\r\n\r\n") + 4);
        return upgraded;
    }
    void send(const QByteArray &frame) { m_socket.write(frame); }
    // Waits until the server closed the connection; what it sent meanwhile is kept.
    bool closedByServer() {
        // read() runs on every poll, so bytes sent just before the close are still captured.
        return QTest::qWaitFor(
            [&] {
                read();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            10000);
    }
    bool receivedText(const char *text) {
        return QTest::qWaitFor([&] { return read().contains(text); }, 5000);
    }
    const QByteArray &received() const { return m_received; }

private:
    // Data is appended rather than replaced, so callers match against everything received so far.
    const QByteArray &read() {
        m_received += m_socket.readAll();
        return m_received;
    }
    QTcpSocket m_socket;
    QByteArray m_received;
};

// Builds a bind request with the default push API key and a fixed device token, as compact JSON.
QByteArray bindMessage() {
    return QJsonDocument(QJsonObject{{"type", "bind"},
                                     {"apiKey", QString::fromLatin1(kDefaultPushApiKey)},
                                     {"deviceToken", "00112233445566778899aabbccddeeff"}})
        .toJson(QJsonDocument::Compact);
}

TEST(DevServerWebSocket, AnUnmaskedClientFrameClosesTheConnectionUnread) {
    DevServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorText());

    RawPushChannel masked;
    ASSERT_TRUE(masked.open(server.port()));
    // The masked bind must be answered with a channel_id first, which shows the server accepts a
    // well-formed frame before the unmasked case is tested.
    masked.send(clientFrame(bindMessage()));
    EXPECT_TRUE(masked.receivedText("channel_id")) << masked.received().constData();

    RawPushChannel unmasked;
    ASSERT_TRUE(unmasked.open(server.port()));
    unmasked.send(clientFrame(bindMessage(), false));
    ASSERT_TRUE(unmasked.closedByServer());
    // A close frame with code 1002 (protocol error), and no answer to the bind.
    EXPECT_EQ(unmasked.received(), QByteArray("\x88\x02\x03\xea", 4));

    // Ordinary requests go on being answered.
    int status = 0;
    // This request checks that closing one bad connection leaves the server serving other
    // requests.
    server.call("GET", QStringLiteral("/kvrx/data/dept.json"), {}, &status);
    EXPECT_EQ(status, 200);
}

} // namespace
} // namespace kestrune::test
