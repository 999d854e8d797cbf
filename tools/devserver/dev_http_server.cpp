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

QString Request::field(const QString &name) const {
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (it->name == name && !it->fileName)
            return QString::fromUtf8(it->body);
    }
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

bool Request::hasField(const QString &name) const {
    for (const FormPart &part : parts) {
        if (part.name == name && !part.fileName)
            return true;
    }
    return query.hasQueryItem(name);
}

const FormPart *Request::file(const QString &name) const {
    for (const FormPart &part : parts) {
        if (part.name == name && part.fileName)
            return &part;
    }
    return nullptr;
}

Reply Reply::json(const QJsonObject &object, int status) {
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

Reply Reply::ok(const QJsonObject &data, const QString &msg) {
    QJsonObject object{{"code", 1}, {"msg", msg.isEmpty() ? QStringLiteral("操作成功") : msg}};
    if (!data.isEmpty())
        object.insert("data", data);
    return json(object);
}

Reply Reply::okData(const QJsonValue &data, const QString &msg) {
    return json(
        {{"code", 1}, {"msg", msg.isEmpty() ? QStringLiteral("操作成功") : msg}, {"data", data}});
}

Reply Reply::refused(const QString &msg, int code) {
    return json({{"code", code}, {"msg", msg}});
}

Reply Reply::error(int status, const QString &msg) {
    Reply reply = json({{"code", status}, {"msg", msg}});
    reply.status = status;
    return reply;
}

std::optional<Switch> Switch::fromJson(const QJsonObject &object) {
    Switch result;
    const QString mode = object.value("mode").toString(QStringLiteral("normal")).toLower();
    if (mode == QLatin1String("normal"))
        result.mode = Mode::Normal;
    else if (mode == QLatin1String("refuse"))
        result.mode = Mode::Refuse;
    else if (mode == QLatin1String("http500"))
        result.mode = Mode::Http500;
    else if (mode == QLatin1String("notjson"))
        result.mode = Mode::NotJson;
    else if (mode == QLatin1String("empty"))
        result.mode = Mode::Empty;
    else
        return std::nullopt;
    result.msg = object.value("msg").toString(QStringLiteral("服务器拒绝了请求"));
    result.contentType = object.value("contentType").toString().toUtf8();
    result.delayMs = qBound(0, object.value("delayMs").toInt(), 60000);
    return result;
}

DevHttpServer::DevHttpServer(QObject *parent) : QAbstractHttpServer(parent) {}

void DevHttpServer::route(const QByteArray &method, const QString &path, Handler handler) {
    m_routes.append({method, path, std::move(handler)});
}

void DevHttpServer::setSwitch(const QString &key, const Switch &value) {
    if (value.mode == Switch::Mode::Normal && value.contentType.isEmpty() && value.delayMs == 0)
        m_switches.remove(key);
    else
        m_switches.insert(key, value);
}

void DevHttpServer::clearSwitches() {
    m_switches.clear();
}

const DevHttpServer::Route *DevHttpServer::findRoute(const QByteArray &method,
                                                     const QString &path) const {
    for (const Route &route : m_routes) {
        if (route.method != method)
            continue;
        const bool prefix = route.path.endsWith(QLatin1Char('/'));
        if (prefix ? path.startsWith(route.path) : path == route.path)
            return &route;
    }
    return nullptr;
}

QString DevHttpServer::switchKey(const QString &path) {
    static const QString api = QStringLiteral("/kvrx/");
    return path.startsWith(api) ? path.mid(api.size()) : path;
}

void DevHttpServer::remember(const Request &request) {
    QJsonObject fields;
    QJsonArray parts;
    for (const FormPart &part : request.parts) {
        QJsonObject entry{{"name", part.name}, {"size", part.body.size()}};
        if (part.fileName) {
            entry.insert("fileName", *part.fileName);
            entry.insert("contentType", QString::fromLatin1(part.contentType));
        } else {
            entry.insert("value", QString::fromUtf8(part.body));
            fields.insert(part.name, QString::fromUtf8(part.body));
        }
        parts.append(entry);
    }
    QJsonObject query;
    for (const auto &item : request.query.queryItems(QUrl::FullyDecoded))
        query.insert(item.first, item.second);
    m_received.append(QJsonObject{{"method", QString::fromLatin1(request.method)},
                                  {"path", request.path},
                                  {"endpoint", switchKey(request.path)},
                                  {"contentType", QString::fromLatin1(request.contentType)},
                                  {"bodySize", request.body.size()},
                                  {"query", query},
                                  {"fields", fields},
                                  {"parts", parts}});
}

bool DevHttpServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket) {
    Request request;
    request.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                    int(httpRequest.method())))
                         .toUpper();
    request.path = httpRequest.url().path();
    request.query = QUrlQuery(httpRequest.url());
    request.body = httpRequest.body();
    for (const auto &header : httpRequest.headers()) {
        const QByteArray name = header.first.toLower();
        if (name == "content-type")
            request.contentType = header.second;
        else if (name == "host")
            request.host = header.second;
    }

    const Route *route = findRoute(request.method, request.path);
    if (!route)
        return false;

    const bool control = request.path.startsWith(QStringLiteral("/control/"));
    const QByteArray boundary = boundaryOf(request.contentType);
    if (!boundary.isEmpty()) {
        const auto parts = parseMultipart(request.body, boundary);
        if (!parts) {
            if (!control)
                remember(request);
            respond(httpRequest, socket, Reply::error(400, QStringLiteral("表单格式错误")), 0);
            return true;
        }
        request.parts = *parts;
    }
    if (control) {
        respond(httpRequest, socket, route->handler(request), 0);
        return true;
    }

    remember(request);
    const QString key = switchKey(request.path);
    const Switch active = m_switches.value(key, m_switches.value(QStringLiteral("*")));
    Reply reply;
    switch (active.mode) {
    case Switch::Mode::Normal:
        reply = route->handler(request);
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
        reply.body.clear();
        break;
    }
    if (!active.contentType.isEmpty())
        reply.contentType = active.contentType;
    respond(httpRequest, socket, reply, active.delayMs);
    return true;
}

void DevHttpServer::respond(const QHttpServerRequest &request, QTcpSocket *socket, Reply reply,
                            int delayMs) {
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    if (delayMs <= 0) {
        makeResponder(request, socket).write(reply.body, reply.contentType, status);
        return;
    }
    // Answer later without holding up other connections.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(delayMs, this, [responder, alive, reply, status] {
        if (alive)
            responder->write(reply.body, reply.contentType, status);
    });
}

void DevHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    respond(request, socket, Reply::error(404, QStringLiteral("没有这个接口")), 0);
}

} // namespace kestrune::devserver
