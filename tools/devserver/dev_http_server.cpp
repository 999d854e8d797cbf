/*
 * Wraps QHttpServer so that each route handler sees a plain Request and answers with a Reply
 * through a one-shot Respond callback. dispatch is the path every routed request takes. It copies
 * the method, path, query, body and two headers, and splits multipart bodies. It then logs the
 * request and looks up the test switch for its path, falling back to "*". Finally it calls the
 * handler or sends the switch's canned reply. Paths under /control/ skip the log and the switches.
 * answerer makes each responder usable once, applies any content type and delay, and tells the
 * connection's guard when an answer is owed and when it is given.
 */
#include "tools/devserver/dev_http_server.h"

#include <memory>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace kestrune::devserver {

// Later parts win: the scan from the end returns the last non-file part of that name. Only when
// there is none does the query string answer, and a missing name there gives an empty string.
QString Request::field(const QString &name) const {
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (it->name == name && !it->fileName)
            return QString::fromUtf8(it->body);
    }
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QString Request::bodyField(const QString &name) const {
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (it->name == name && !it->fileName)
            return QString::fromUtf8(it->body);
    }
    return QString();
}

// Unlike field, this reports an empty part or query item as present, so callers can tell an empty
// value from a missing one.
bool Request::hasField(const QString &name) const {
    for (const FormPart &part : parts) {
        if (part.name == name && !part.fileName)
            return true;
    }
    return query.hasQueryItem(name);
}

// Returns the first file part of that name, whereas field takes the last. The pointer points into
// parts and is valid only while the Request lives and parts is unchanged.
const FormPart *Request::file(const QString &name) const {
    for (const FormPart &part : parts) {
        if (part.name == name && part.fileName)
            return &part;
    }
    return nullptr;
}

// The body is compact JSON; the content type stays the Reply default.
Reply Reply::json(const QJsonObject &object, int status) {
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

// Success carries code 1. An empty data object is left out rather than sent as {}, and an empty
// msg becomes the default success text.
Reply Reply::ok(const QJsonObject &data, const QString &msg) {
    QJsonObject object{{"code", 1}, {"msg", msg.isEmpty() ? QStringLiteral("操作成功") : msg}};
    if (!data.isEmpty())
        object.insert("data", data);
    return json(object);
}

// Unlike ok, data is always sent, even when null or empty, and may be any JSON value, such as an
// array.
Reply Reply::okData(const QJsonValue &data, const QString &msg) {
    return json(
        {{"code", 1}, {"msg", msg.isEmpty() ? QStringLiteral("操作成功") : msg}, {"data", data}});
}

// A refusal keeps HTTP 200 and signals failure only through code, which is 2 by default.
Reply Reply::refused(const QString &msg, int code) {
    return json({{"code", code}, {"msg", msg}});
}

// The HTTP status and the JSON code are the same number: error(404, ...) gives status 404 with
// {"code":404,...}.
Reply Reply::error(int status, const QString &msg) {
    Reply reply = json({{"code", status}, {"msg", msg}});
    reply.status = status;
    return reply;
}

std::optional<Switch> Switch::fromJson(const QJsonObject &object) {
    Switch result;
    // A missing mode means normal and matching ignores case. An unknown mode makes the whole
    // switch invalid (nullopt) instead of falling back.
    const QString mode = object.value("mode").toString(QStringLiteral("normal")).toLower();
    if (mode == QLatin1String("normal"))
        result.mode = Mode::Normal;
    else if (mode == QLatin1String("bare"))
        result.mode = Mode::Bare;
    else if (mode == QLatin1String("refuse"))
        result.mode = Mode::Refuse;
    else if (mode == QLatin1String("http500"))
        result.mode = Mode::Http500;
    else if (mode == QLatin1String("notjson"))
        result.mode = Mode::NotJson;
    else if (mode == QLatin1String("empty"))
        result.mode = Mode::Empty;
    else if (mode == QLatin1String("drop"))
        result.mode = Mode::Drop;
    else
        return std::nullopt;
    result.msg = object.value("msg").toString(QStringLiteral("服务器拒绝了请求"));
    result.contentType = object.value("contentType").toString().toUtf8();
    // Clamped to 0..60000, so a negative delay means none and anything above a minute waits one
    // minute. A missing or non-numeric value reads as 0.
    result.delayMs = qBound(0, object.value("delayMs").toInt(), 60000);
    return result;
}

DevHttpServer::DevHttpServer(const RequestLimits &limits, QObject *parent)
    : QObject(parent), m_limits(limits) {
    // Unmatched paths get a JSON 404 at once without going through dispatch, so they are neither
    // logged nor affected by switches.
    m_http.setMissingHandler([this](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        respond(std::move(responder), Reply::error(404, QStringLiteral("没有这个接口")), 0);
    });
}

// Returns the bound port, which matters when port 0 lets the system choose, or 0 on failure. The
// TCP server is handed to m_http only after listen succeeds.
quint16 DevHttpServer::listen(const QHostAddress &address, quint16 port) {
    auto *tcp = new GuardedTcpServer(m_limits.connection, this);
    // Many clients connecting at once wait in the queue rather than being turned away.
    tcp->setListenBacklogSize(1024);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    m_http.bind(tcp);
    m_tcp = tcp;
    return tcp->serverPort();
}

// This and the two counters below read 0 until listen has succeeded.
int DevHttpServer::openConnections() const {
    return m_tcp ? m_tcp->openConnections() : 0;
}

int DevHttpServer::maxConnections() const {
    return m_tcp ? m_tcp->maxConnections() : 0;
}

qint64 DevHttpServer::pendingBytes() const {
    return m_tcp ? m_tcp->pendingBytes() : 0;
}

// A synchronous handler becomes an async one that answers at once with its return value.
void DevHttpServer::route(const QByteArray &method, const QString &path, Handler handler) {
    routeAsync(method, path,
               [handler = std::move(handler)](const Request &request, const Respond &respond) {
                   respond(handler(request));
               });
}

void DevHttpServer::routeAsync(const QByteArray &method, const QString &path,
                               AsyncHandler handler) {
    // Any method other than "GET" is registered as POST.
    const QHttpServerRequest::Method verb =
        method == "GET" ? QHttpServerRequest::Method::Get : QHttpServerRequest::Method::Post;
    // The <arg> placeholder sends every name below the folder to the same handler. The matched
    // name is discarded here, and handlers read it from request.path.
    if (path.endsWith(QLatin1Char('/'))) {
        m_http.route(path + QStringLiteral("<arg>"), verb,
                     [this, handler](const QString &, const QHttpServerRequest &request,
                                     QHttpServerResponder &&responder) {
                         dispatch(request, std::move(responder), handler);
                     });
    } else {
        m_http.route(
            path, verb,
            [this, handler](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                dispatch(request, std::move(responder), handler);
            });
    }
}

void DevHttpServer::setSwitch(const QString &key, const Switch &value) {
    // A switch that changes nothing is removed rather than stored, so it does not hide a "*"
    // switch for that key.
    if (value.mode == Switch::Mode::Normal && value.contentType.isEmpty() && value.delayMs == 0)
        m_switches.remove(key);
    else
        m_switches.insert(key, value);
}

void DevHttpServer::clearSwitches() {
    m_switches.clear();
}

void DevHttpServer::runResetHooks() const {
    // Hooks run in the order they were added.
    for (const auto &hook : m_resetHooks)
        hook();
}

// For example, "/kvrx/User/Login.do" becomes "User/Login.do"; any other path is its own key.
QString DevHttpServer::switchKey(const QString &path) {
    static const QString api = QStringLiteral("/kvrx/");
    return path.startsWith(api) ? path.mid(api.size()) : path;
}

void DevHttpServer::enableRequestLog() {
    if (!m_log)
        m_log = std::make_unique<RequestLog>();
}

QJsonArray DevHttpServer::received() const {
    return m_log ? m_log->entries() : QJsonArray();
}

void DevHttpServer::clearReceived() {
    if (m_log)
        m_log->clear();
}

qsizetype DevHttpServer::requestLogBytes() const {
    return m_log ? m_log->bytes() : 0;
}

void DevHttpServer::remember(const Request &request) {
    // Log entries are keyed by the same name as the switches.
    if (m_log)
        m_log->add(request, switchKey(request.path));
}

void DevHttpServer::dispatch(const QHttpServerRequest &httpRequest,
                             QHttpServerResponder &&responder, const AsyncHandler &handler) {
    Request request;
    // The method name comes from the enum key, so Post becomes "POST".
    request.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                    int(httpRequest.method())))
                         .toUpper();
    request.path = httpRequest.url().path();
    request.query = QUrlQuery(httpRequest.url());
    request.body = httpRequest.body();
    request.remoteAddress = httpRequest.remoteAddress().toString();
    // Header names are lower-cased before comparing. When a header repeats, the last one wins.
    for (const auto &header : httpRequest.headers()) {
        const QByteArray name = header.first.toLower();
        if (name == "content-type")
            request.contentType = header.second;
        else if (name == "host")
            request.host = header.second;
    }

    const bool control = request.path.startsWith(QStringLiteral("/control/"));
    // Only a content type carrying a boundary gets its body split into parts; other bodies stay
    // raw in request.body.
    const QByteArray boundary = boundaryOf(request.contentType);
    if (!boundary.isEmpty()) {
        const auto parts = parseMultipart(request.body, boundary);
        if (!parts) {
            // Malformed forms on non-control paths are still logged so tests can see what was
            // rejected. The 400 goes out at once, ignoring any switch.
            if (!control)
                remember(request);
            respond(std::move(responder), Reply::error(400, QStringLiteral("表单格式错误")), 0);
            return;
        }
        request.parts = *parts;
        for (const FormPart &part : request.parts) {
            // One part over maxPartBytes rejects the whole request with 413.
            if (part.body.size() > m_limits.maxPartBytes) {
                if (!control)
                    remember(request);
                respond(std::move(responder), Reply::error(413, QStringLiteral("表单内容过大")), 0);
                return;
            }
        }
    }
    // Control requests are not logged and never affected by switches, so tests can still reset the
    // server while a "*" switch is set.
    if (control) {
        handler(request, answerer(std::move(responder), QByteArray(), 0));
        return;
    }

    remember(request);
    const QString key = switchKey(request.path);
    // A switch on the exact key wins over "*". With neither, the default Switch is Normal.
    const Switch active = m_switches.value(key, m_switches.value(QStringLiteral("*")));
    if (active.mode == Switch::Mode::Drop) {
        // As a lost connection: the client sees no reply at all.
        if (QTcpSocket *socket = responder.socket())
            socket->abort();
        return;
    }
    // The switch's content type and delay apply to the handler's answer and to a canned one.
    const Respond answer = answerer(std::move(responder), active.contentType, active.delayMs);
    // Each canned reply starts from a default Reply: status 200, the JSON content type and an
    // empty body unless set below.
    Reply reply;
    switch (active.mode) {
    case Switch::Mode::Normal:
        handler(request, answer);
        return;
    case Switch::Mode::Bare:
        reply = Reply::ok();
        break;
    case Switch::Mode::Refuse:
        reply = Reply::refused(active.msg);
        break;
    case Switch::Mode::Http500:
        reply.status = 500;
        reply.body = QByteArrayLiteral("{\"code\":500,\"msg\":\"Internal Server Error\"}");
        break;
    case Switch::Mode::NotJson:
        reply.contentType = "text/html; charset=utf-8";
        reply.body = QByteArrayLiteral("<html><body>Not JSON</body></html>");
        break;
    case Switch::Mode::Empty:
        // Empty keeps status 200 and the JSON content type but sends no body.
        reply.body.clear();
        break;
    case Switch::Mode::Drop:
        break;
    }
    answer(reply);
}

Respond DevHttpServer::answerer(QHttpServerResponder &&responder, const QByteArray &contentType,
                                int delayMs) {
    // The responder sits in a shared optional so the returned callback can be copied freely yet
    // answer only once. The first call moves it out and resets the optional, and later calls
    // return early.
    auto held = std::make_shared<std::optional<QHttpServerResponder>>(std::move(responder));
    // Until the answer is written, the connection is neither idle nor timed out.
    QPointer<ConnectionGuard> guard(ConnectionGuard::of((*held)->socket()));
    if (guard)
        guard->answerOwed();
    // QPointer lets a late answer notice that the socket was deleted after the client went away.
    QPointer<QTcpSocket> alive((*held)->socket());
    return [this, held, alive, guard, contentType, delayMs](const Reply &reply) {
        if (!held->has_value())
            return; // answered already
        QHttpServerResponder responder = std::move(**held);
        held->reset();
        Reply changed = reply;
        // The switch's content type overrides whatever the handler set.
        if (!contentType.isEmpty())
            changed.contentType = contentType;
        const auto status = static_cast<QHttpServerResponder::StatusCode>(changed.status);
        // Answered later without holding up other connections; skipped if the client left.
        auto write = [alive, guard, changed, status](QHttpServerResponder &later) {
            if (alive)
                later.write(changed.body, changed.contentType, status);
            // answerGiven runs even when the client has left, balancing the earlier answerOwed.
            if (guard)
                guard->answerGiven();
        };
        if (delayMs <= 0) {
            write(responder);
            return;
        }
        // For a delayed answer, the timer lambda owns the responder through a shared pointer. The
        // timer is tied to this object, so the answer is dropped if the server is destroyed first.
        auto later = std::make_shared<QHttpServerResponder>(std::move(responder));
        QTimer::singleShot(delayMs, this, [later, write] { write(*later); });
    };
}

// Sends fixed replies outside the switches. The empty content type keeps the reply's own.
void DevHttpServer::respond(QHttpServerResponder &&responder, const Reply &reply, int delayMs) {
    answerer(std::move(responder), QByteArray(), delayMs)(reply);
}

} // namespace kestrune::devserver
