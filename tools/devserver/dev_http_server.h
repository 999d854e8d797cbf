#pragma once

// The HTTP side of the local server: a route table, per-endpoint test switches applied to
// every reply, and a log of what it received for tests to read back.

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include "tools/devserver/connection_guard.h"
#include "tools/devserver/multipart.h"
#include "tools/devserver/request_log.h"

namespace kestrune::devserver {

struct Request {
    QByteArray method; // "GET", "POST", ...
    QString path;      // "/kvrx/User/Login.do"
    QUrlQuery query;
    QByteArray contentType;
    QByteArray body;
    QByteArray host;       // the Host header, for absolute links back to this server
    QString remoteAddress; // the peer's address
    QList<FormPart> parts;

    // The text of the last part of that name, or the query item; empty when missing.
    QString field(const QString &name) const;
    // The text of the last form part of that name only (credentials never come from the
    // query string, which logs and proxies keep).
    QString bodyField(const QString &name) const;
    bool hasField(const QString &name) const;
    const FormPart *file(const QString &name) const;
};

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;

    static Reply json(const QJsonObject &object, int status = 200);
    static Reply ok(const QJsonObject &data = QJsonObject(), const QString &msg = QString());
    static Reply okData(const QJsonValue &data, const QString &msg = QString());
    static Reply refused(const QString &msg, int code = 2);
    // An HTTP error status with a JSON body carrying the same code.
    static Reply error(int status, const QString &msg);
};

// What a test asked an endpoint to do instead of its normal reply: "normal", "bare" (a
// passing reply with nothing but "code" and "msg"), "refuse" (code 2 with "msg"),
// "http500", "notjson" (an HTML body) or "empty" (no body); optionally another content
// type and a delay.
struct Switch {
    enum class Mode { Normal, Bare, Refuse, Http500, NotJson, Empty, Drop };
    Mode mode = Mode::Normal;
    QString msg;            // refusal message
    QByteArray contentType; // replaces the reply's content type when set
    int delayMs = 0;        // waits this long before answering

    static std::optional<Switch> fromJson(const QJsonObject &object);
};

using Handler = std::function<Reply(const Request &)>;
// Answers a request, once; it may be called later, from the server's thread. An answer for
// a client that has gone is dropped.
using Respond = std::function<void(const Reply &)>;
using AsyncHandler = std::function<void(const Request &, const Respond &)>;

// What a client may take of the server: the limits of each connection (sizes, time-outs,
// their number; see connection_guard.h) and the size above which a part of a form is
// refused with 413.
struct RequestLimits {
    ConnectionLimits connection;
    qint64 maxPartBytes = 12 * 1024 * 1024;
};

class DevHttpServer : public QObject {
    Q_OBJECT
public:
    explicit DevHttpServer(const RequestLimits &limits = RequestLimits(),
                           QObject *parent = nullptr);

    // The underlying server, for parts that register routes of their own (push gateway).
    QHttpServer *httpServer() { return &m_http; }
    quint16 listen(const QHostAddress &address, quint16 port);
    // Connections open now (the listening socket's guarded ones), and how many may be.
    int openConnections() const;
    int maxConnections() const;
    // Bytes of unfinished requests held now.
    qint64 pendingBytes() const;

    // Exact path (e.g. "/kvrx/User/Login.do") or, when it ends with "/", that folder's
    // files ("/imgs/" serves "/imgs/advert1.png").
    void route(const QByteArray &method, const QString &path, Handler handler);
    // The same for a handler that answers later (work done on other threads).
    void routeAsync(const QByteArray &method, const QString &path, AsyncHandler handler);

    // Switches are keyed by the path below "/kvrx/" ("User/Login.do", "data/dept.json"),
    // or by the whole path for other routes; "*" applies to every endpoint.
    void setSwitch(const QString &key, const Switch &value);
    void clearSwitches();
    // The log of received requests is kept only once enabled (for tests).
    void enableRequestLog();
    QJsonArray received() const;
    void clearReceived();
    qsizetype requestLogBytes() const;
    // Run by the test reset (/control/reset), for state kept elsewhere (login throttle).
    void addResetHook(std::function<void()> hook) { m_resetHooks.append(std::move(hook)); }
    void runResetHooks() const;

private:
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder,
                  const AsyncHandler &handler);
    static QString switchKey(const QString &path);
    void remember(const Request &request);
    void respond(QHttpServerResponder &&responder, const Reply &reply, int delayMs);
    // A one-time answer for a handler; contentType (when set) replaces the reply's.
    Respond answerer(QHttpServerResponder &&responder, const QByteArray &contentType, int delayMs);

    RequestLimits m_limits;
    QHttpServer m_http;
    GuardedTcpServer *m_tcp = nullptr;
    QHash<QString, Switch> m_switches;
    std::unique_ptr<RequestLog> m_log;
    QList<std::function<void()>> m_resetHooks;
};

} // namespace kestrune::devserver
