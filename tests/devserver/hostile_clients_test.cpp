// The local server under clients that hold on to it: slow or silent requests and idle
// connections are timed out, connections above the cap make room or are refused, memory
// stays bounded under a flood of large and unfinished requests, and a login among 2,000
// idle connections is answered at once. Time-outs are shortened by the server's options;
// the tests wait for what must happen, bounded.
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/devserver/form_post.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::httpPost;
using test::loginFields;
using test::makeForm;
using test::postForm;

const QString kLogin = QStringLiteral("/kvrx/User/Login.do");
const QByteArray kImageRequest = "GET /imgs/advert1.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

QJsonObject statsOf(const DevServer &server) {
    return QJsonDocument::fromJson(server.call("GET", QStringLiteral("/control/stats")))
        .object()
        .value("data")
        .toObject();
}

std::unique_ptr<QTcpSocket> connectTo(const DevServer &server) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

bool closed(const QTcpSocket &socket) {
    return socket.state() == QAbstractSocket::UnconnectedState;
}

// Reads what the server sends until it closes the connection (or 10 s pass).
QByteArray answerUntilClosed(QTcpSocket &socket) {
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return closed(socket);
        },
        10000);
    return answer + socket.readAll();
}

// Sends a whole GET and waits for its answer: the connection is then idle, between requests.
bool oneRequest(QTcpSocket &socket) {
    socket.write(kImageRequest);
    QByteArray answer;
    return QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains("\x89PNG");
        },
        10000);
}

QByteArray unfinishedPost(qint64 announced) {
    return "POST /kvrx/CarStatic/createApp.do HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "multipart/form-data; boundary=x\r\nContent-Length: " +
           QByteArray::number(announced) + "\r\n\r\n";
}

TEST(DevServerHostileClients, SlowAndSilentClientsAreTimedOut) {
    DevServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--head-timeout-ms"), QStringLiteral("400"),
                              QStringLiteral("--body-timeout-ms"), QStringLiteral("400"),
                              QStringLiteral("--idle-timeout-ms"), QStringLiteral("600")}))
        << qPrintable(server.errorText());
    struct Case {
        const char *what;
        QByteArray sent;
        const char *answerStart; // what the server answers before it closes
    };
    const Case cases[] = {
        {"half a request head", "POST /kvrx/User/Login.do HTTP/1.1\r\nHost: 12", "HTTP/1.1 408"},
        {"a body that stops", unfinishedPost(1000) + QByteArray(100, 'b'), "HTTP/1.1 408"},
        {"nothing at all", QByteArray(), ""},
        {"nothing after a request", kImageRequest, "HTTP/1.1 200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto socket = connectTo(server);
        ASSERT_TRUE(socket);
        socket->write(c.sent);
        const QByteArray answer = answerUntilClosed(*socket);
        EXPECT_TRUE(closed(*socket));
        EXPECT_TRUE(answer.startsWith(c.answerStart)) << answer.left(80).constData();
    }

    // A head sent a byte at a time keeps the connection busy, but not beyond the head's
    // time limit.
    const auto dripping = connectTo(server);
    ASSERT_TRUE(dripping);
    const QByteArray endless =
        "GET /imgs/advert1.png HTTP/1.1\r\nX-Filler: " + QByteArray(4000, 'a');
    qsizetype sent = 0;
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (sent < endless.size())
            dripping->write(endless.mid(sent++, 1));
    });
    drip.start(20);
    EXPECT_TRUE(answerUntilClosed(*dripping).startsWith("HTTP/1.1 408"));
    drip.stop();
    EXPECT_LT(sent, endless.size());

    // A client that keeps sending its requests keeps its connection.
    const auto steady = connectTo(server);
    ASSERT_TRUE(steady);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(oneRequest(*steady));
        EXPECT_FALSE(closed(*steady));
    }
}

TEST(DevServerHostileClients, ConnectionsAboveTheCapMakeRoomOrAreRefused) {
    DevServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--max-connections"), QStringLiteral("3")}))
        << qPrintable(server.errorText());
    EXPECT_EQ(statsOf(server).value("maxConnections").toInt(), 3);

    // Three clients idle between requests: a new one takes the place of the oldest.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(connectTo(server));
        ASSERT_TRUE(clients.back() && oneRequest(*clients.back()));
    }
    EXPECT_EQ(postForm(server, kLogin,
                       loginFields(QStringLiteral("13800138000"), QStringLiteral("kestrune")))
                  .value("code")
                  .toInt(),
              1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed(*clients.front()); }, 10000));
    EXPECT_FALSE(closed(*clients.at(1)));
    EXPECT_FALSE(closed(*clients.at(2)));

    // Three clients that hold their connections (WebSockets, which the server has
    // answered, so it has read them): a new one is refused.
    clients.clear();
    for (int i = 0; i < 3; ++i) {
        clients.push_back(connectTo(server));
        ASSERT_TRUE(clients.back());
        clients.back()->write(
            "GET /push/ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
        QByteArray answer;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                answer += clients.back()->readAll();
                return answer.contains("\r\n\r\n");
            },
            10000));
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 101")) << answer.constData();
    }
    const auto refused = connectTo(server);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(answerUntilClosed(*refused).startsWith("HTTP/1.1 503"));
    for (const auto &client : clients)
        EXPECT_FALSE(closed(*client));
}

// Sets this process's soft limit of open files (a server started now inherits it); false
// when the hard limit does not allow that many.
bool setOpenFileLimit(rlim_t wanted) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

class OpenFileLimit {
public:
    OpenFileLimit() { m_ok = ::getrlimit(RLIMIT_NOFILE, &m_saved) == 0; }
    ~OpenFileLimit() {
        if (m_ok)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    struct rlimit m_saved {};
    bool m_ok = false;
};

TEST(DevServerHostileClients, ALoginAmongTwoThousandIdleConnectionsIsAnsweredAtOnce) {
    constexpr int kIdle = 2000;
    const OpenFileLimit restore;
    // The server runs with the usual limit of 1,024 open files; this test needs more.
    DevServer server;
    if (!setOpenFileLimit(1024) || !setOpenFileLimit(kIdle + 512))
        GTEST_SKIP() << "the open-file limit does not allow " << kIdle << " connections";
    ASSERT_TRUE(setOpenFileLimit(1024));
    const bool started = server.start();
    ASSERT_TRUE(setOpenFileLimit(kIdle + 512));
    ASSERT_TRUE(started) << qPrintable(server.errorText());
    const int cap = statsOf(server).value("maxConnections").toInt();
    EXPECT_GT(cap, 100);
    EXPECT_LT(cap, 1024 / 2);

    // Half of them send nothing, half send half a request head and stop.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(), [](const auto &socket) {
                return socket->state() != QAbstractSocket::ConnectingState &&
                       socket->state() != QAbstractSocket::HostLookupState;
            });
        },
        30000));
    for (int i = 0; i < kIdle; i += 2) {
        idle[i]->write("POST /kvrx/User/Login.do HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-");
        idle[i]->flush();
    }

    // The server has taken in every connection once it answers one more.
    const int open = statsOf(server).value("openConnections").toInt();
    EXPECT_GT(open, cap / 2);
    EXPECT_LE(open, cap);

    QElapsedTimer clock;
    clock.start();
    const QJsonObject login = postForm(
        server, kLogin, loginFields(QStringLiteral("13800138000"), QStringLiteral("kestrune")));
    const qint64 elapsedMs = clock.elapsed();
    RecordProperty("loginMilliseconds", int(elapsedMs));
    EXPECT_EQ(login.value("code").toInt(), 1);
    EXPECT_LT(elapsedMs, 1000);
    EXPECT_LE(statsOf(server).value("openConnections").toInt(), cap);
}

// The server's resident memory at its peak, and above what it takes when idle (about
// 45 MB; a sanitized build takes about 85 MB idle and some more for the same work, so only
// the growth is checked there).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr qint64 kMaxResident = 200LL * 1024 * 1024;
constexpr qint64 kMaxGrowth = 150LL * 1024 * 1024;

// Fields of ~4 KB up to a body just under the 16 MB limit.
QByteArray manyFieldsBody(QByteArray *contentType) {
    QList<QPair<QString, QString>> fields;
    const QString value(4096, QLatin1Char('v'));
    for (int i = 0; i < 3900; ++i)
        fields.append({QStringLiteral("f%1").arg(i), value});
    const Form form = makeForm(fields);
    *contentType = form.contentType;
    return form.body;
}

TEST(DevServerHostileClients, MemoryStaysBoundedUnderAFloodOfLargeAndUnfinishedRequests) {
    // The sanitizer's quarantine would keep every freed buffer resident for a while.
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asanOptions + ":quarantine_size_mb=16");
    DevServer server;
    const bool started =
        server.start({QStringLiteral("--body-timeout-ms"), QStringLiteral("1000")});
    qputenv("ASAN_OPTIONS", asanOptions);
    ASSERT_TRUE(started) << qPrintable(server.errorText());
    const qint64 idleResident = statsOf(server).value("residentBytes").toInteger();
    ASSERT_GT(idleResident, 0);

    // Whole requests of 3,900 fields, just under the body limit, two at a time, each on a
    // connection that then stays open (the server keeps a request's body until the next).
    QByteArray contentType;
    const QByteArray body = manyFieldsBody(&contentType);
    const QByteArray request = httpPost(kLogin, Form{contentType, body});
    std::vector<std::unique_ptr<QTcpSocket>> senders;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 2; ++i) {
            senders.push_back(connectTo(server));
            ASSERT_TRUE(senders.back());
            senders.back()->write(request);
        }
        for (size_t i = senders.size() - 2; i < senders.size(); ++i) {
            QByteArray answer;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    answer += senders[i]->readAll();
                    return answer.contains("\r\n\r\n");
                },
                30000));
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(80).constData();
        }
    }
    // Twenty bodies of 15 MB that stop after 12 MB: each is refused (the budget of unfinished
    // requests is spent) or timed out.
    constexpr qint64 kAnnounced = 15'000'000;
    constexpr qint64 kSent = 12'000'000;
    const QByteArray chunk(256 * 1024, 'u');
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    std::vector<qint64> sent;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(connectTo(server));
        ASSERT_TRUE(flood.back());
        flood.back()->write(unfinishedPost(kAnnounced));
        sent.push_back(0);
    }
    const bool allClosed = QTest::qWaitFor(
        [&] {
            bool all = true;
            for (size_t i = 0; i < flood.size(); ++i) {
                QTcpSocket &socket = *flood[i];
                socket.readAll();
                if (closed(socket))
                    continue;
                all = false;
                if (sent[i] < kSent && socket.bytesToWrite() < chunk.size()) {
                    socket.write(chunk);
                    sent[i] += chunk.size();
                }
            }
            return all;
        },
        60000);
    EXPECT_TRUE(allClosed);

    const QJsonObject stats = statsOf(server);
    const qint64 peak = stats.value("peakResidentBytes").toInteger();
    RecordProperty("peakResidentMegabytes", int(peak >> 20));
    RecordProperty("idleResidentMegabytes", int(idleResident >> 20));
    EXPECT_LT(peak - idleResident, kMaxGrowth) << "peak " << peak << ", idle " << idleResident;
    if (!kSanitized) {
        EXPECT_LT(peak, kMaxResident);
    }
    EXPECT_LE(stats.value("requestLogBytes").toInteger(), 4LL * 1024 * 1024);
    EXPECT_EQ(stats.value("pendingBytes").toInteger(), 0);

    // The log keeps the first bytes of each value, and still answers.
    const QJsonArray received = server.received();
    ASSERT_FALSE(received.isEmpty());
    const QJsonObject last = received.last().toObject();
    EXPECT_EQ(last.value("partCount").toInt(), 3900);
    EXPECT_LE(last.value("fields").toObject().value("f0").toString().size(), 1024);
    EXPECT_LE(last.value("parts").toArray().size(), 64);
}

} // namespace
} // namespace kestrune::test
