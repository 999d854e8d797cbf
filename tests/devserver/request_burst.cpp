/*
 * Opens one localhost connection per raw HTTP request, then writes them all, so the requests reach
 * the server close together. Answers are read with peek, so received bytes stay in each socket's
 * buffer and can be checked repeatedly. An answer counts as whole once the bytes after the header
 * block reach the Content-Length size. answeredBeforeAProfileFetch combines these to count which
 * burst answers had arrived by the time a later profile fetch was answered.
 */
#include "tests/devserver/request_burst.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTest>

#include "tests/devserver/form_post.h"

namespace kestrune::test {
namespace {

// The JSON body of a whole HTTP answer; nothing while it is still arriving.
std::optional<QJsonObject> wholeAnswer(const QByteArray &bytes) {
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Lower-casing the head lets the header name match in any case.
    const QByteArray head = bytes.left(headEnd).toLower();
    const qsizetype length = head.indexOf("content-length:");
    if (length < 0)
        return std::nullopt;
    const qsizetype lineEnd = head.indexOf("\r\n", length);
    // 15 is the length of "content-length:". For the line "content-length: 42", the rest " 42"
    // trims to 42. When no CRLF follows, the header is the head's last line and mid takes the
    // rest.
    const qsizetype bodySize =
        head.mid(length + 15, lineEnd < 0 ? -1 : lineEnd - length - 15).trimmed().toLongLong();
    // For example, headEnd 100 and a 42-byte body need at least 146 bytes.
    if (bytes.size() < headEnd + 4 + bodySize)
        return std::nullopt;
    return QJsonDocument::fromJson(bytes.mid(headEnd + 4, bodySize)).object();
}

// Waits on the socket alone until a whole answer is there, and leaves it there.
std::optional<QJsonObject> waitForWholeAnswer(QTcpSocket &socket, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // peek leaves the bytes in the socket, so answer() can later read the same answer.
    std::optional<QJsonObject> answer = wholeAnswer(socket.peek(socket.bytesAvailable()));
    while (!answer) {
        // Only this socket is waited on, for the time left. A timeout or a closed connection ends
        // the wait with no answer.
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        answer = wholeAnswer(socket.peek(socket.bytesAvailable()));
    }
    return answer;
}

} // namespace

// All connections are made before any request is written, so connecting does not spread out when
// the requests arrive.
RequestBurst::RequestBurst(quint16 port, const QList<QByteArray> &requests) {
    for (qsizetype i = 0; i < requests.size(); ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // Once one connection fails, m_connected stays false and later sockets are no longer
        // waited on.
        m_connected = m_connected && socket->waitForConnected(5000);
        m_sockets.push_back(std::move(socket));
    }
    for (qsizetype i = 0; i < requests.size(); ++i) {
        m_sockets[size_t(i)]->write(requests[i]);
        m_sockets[size_t(i)]->flush();
    }
}

// i must be within 0 to size() - 1. The result is empty while the answer is incomplete.
std::optional<QJsonObject> RequestBurst::answer(int i) const {
    QTcpSocket &socket = *m_sockets[size_t(i)];
    return wholeAnswer(socket.peek(socket.bytesAvailable()));
}

int RequestBurst::answeredCount() const {
    int answered = 0;
    for (int i = 0; i < size(); ++i)
        answered += answer(i) ? 1 : 0;
    return answered;
}

bool RequestBurst::waitForAnswer(int i, int timeoutMs) {
    return waitForWholeAnswer(*m_sockets[size_t(i)], timeoutMs).has_value();
}

// A zero-time wait lets each socket take in bytes that have already arrived, without blocking,
// before the count.
int RequestBurst::answeredNow() {
    for (const auto &socket : m_sockets)
        socket->waitForReadyRead(0);
    return answeredCount();
}

int answeredBeforeAProfileFetch(quint16 port, const QList<QByteArray> &requests,
                                QList<QJsonObject> *answers) {
    RequestBurst burst(port, requests);
    // The profile fetch for user 17 goes on its own connection, opened after the burst's requests
    // were written.
    RequestBurst profile(port, {httpPost(QStringLiteral("/kvrx/User/useDetailsApp.do"),
                                         makeForm({{"user_id", "17"}}))});
    // Returns -1 when any connection failed, or when the fetch times out or its code is not 1.
    if (!burst.connected() || !profile.connected())
        return -1;
    // Only the fetch's socket is waited on; what the others hold at that moment is what the
    // server had sent before the fetch's answer.
    if (!profile.waitForAnswer(0, 60000) || profile.answer(0)->value("code").toInt() != 1)
        return -1;
    // Counted right after the fetch's answer, before any further waiting.
    const int answeredBefore = burst.answeredNow();
    // The event loop runs until every burst request is answered, up to 60 s.
    if (!QTest::qWaitFor([&] { return burst.answeredCount() == burst.size(); }, 60000))
        return -1;
    // Answers are appended in request order, and only when the caller passed a list.
    for (int i = 0; answers && i < burst.size(); ++i)
        answers->append(*burst.answer(i));
    return answeredBefore;
}

} // namespace kestrune::test
