/*
 * Routes for a development HTTP server backed by a DataStore. The app endpoints under kApi update
 * and read a member profile, store push-binding ids, take a vehicle record with a photo, list
 * adverts and serve the department file. The content routes serve stored images and generated
 * advert pages, and the control routes switch endpoint behaviour, reset state and report records,
 * the outbox and process statistics. Every route lambda holds a reference to the server or store,
 * so both must outlive the routes registered here.
 */
#include "tools/devserver/api_routes.h"

#include <QFile>
#include <QJsonDocument>

#include "tools/devserver/api_common.h"
#include "tools/devserver/data_store.h"
#include "tools/devserver/demo_data.h"
#include "tools/devserver/dev_http_server.h"
#include "tools/devserver/outbox.h"
#include "tools/devserver/password_hash.h"
#include "tools/devserver/profile_fields.h"

namespace kestrune::devserver {
namespace {

// The 37 fields of the profile record, in the record's order.
const char *const kMemberFields[] = {"SEX",
                                     "APP_VERSION",
                                     "TEL_NUMBER",
                                     "SHOWNAME",
                                     "DEPTFULLID",
                                     "GPS_TIME",
                                     "POSITION_NAME",
                                     "IMEI",
                                     "PASSWORD",
                                     "USERNAME",
                                     "CREATED_TIME",
                                     "CARD_ID",
                                     "UPDATED_TIME",
                                     "STATUS",
                                     "ID",
                                     "BAIDU_CHANNELID",
                                     "UPDATED_BY",
                                     "IMAGEURL",
                                     "BAIDU_USERID",
                                     "DEP_CODE",
                                     "MJJH",
                                     "USER_JOB",
                                     "TUIJIANREN",
                                     "BANK_NAME",
                                     "BANKCARD_NO",
                                     "FJ",
                                     "FJNAME",
                                     "PCS",
                                     "PCSNAME",
                                     "USERTYPENAME",
                                     "USERTYPE",
                                     "JQ",
                                     "JQNAME",
                                     "ZRQNAME",
                                     "ZRQ",
                                     "DEPTNAME",
                                     "UP_TIME"};

Reply updateProfile(DataStore &store, const Request &request) {
    const QString userId = request.field(QStringLiteral("user_id"));
    // The account must exist before changes are applied; a failed write answers storeFailed.
    if (!store.accountById(userId))
        return Reply::refused(QStringLiteral("用户不存在"));
    if (!store.updateProfile(userId, profileChanges(request, store.deptDocument(), false)))
        return storeFailed();
    return Reply::ok(QJsonObject(), QStringLiteral("修改成功"));
}

Reply memberDetails(DataStore &store, const Request &request) {
    const QString userId = request.field(QStringLiteral("user_id"));
    const auto account = store.accountById(userId);
    if (!account)
        return Reply::refused(QStringLiteral("用户不存在"));
    const QJsonObject profile = account->value(QStringLiteral("profile")).toObject();
    const QJsonObject binding = store.pushBinding(userId);
    QJsonObject data;
    // QJsonObject keeps keys sorted, so this list only decides which keys are sent, not their
    // order.
    for (const char *field : kMemberFields) {
        const QString key = QString::fromLatin1(field);
        if (key == QLatin1String("PASSWORD"))
            continue; // never sent back
        // Fields absent from the stored profile are left out rather than sent empty.
        if (profile.contains(key))
            data.insert(key, profile.value(key));
    }
    // The push ids come from the binding and replace any profile values; a missing binding key
    // gives an undefined value, and inserting one removes the key.
    data.insert("BAIDU_USERID", binding.value(QStringLiteral("baidu_userid")));
    data.insert("BAIDU_CHANNELID", binding.value(QStringLiteral("baidu_channelid")));
    return Reply::ok(data);
}

Reply bindPush(DataStore &store, const Request &request) {
    const QString userId = request.field(QStringLiteral("user_id"));
    if (!store.accountById(userId))
        return Reply::refused(QStringLiteral("用户不存在"));
    if (!store.setPushBinding(
            userId, {{"baidu_userid", request.field(QStringLiteral("baidu_userid"))},
                     {"baidu_channelid", request.field(QStringLiteral("baidu_channelid"))}}))
        return storeFailed();
    return Reply::ok(QJsonObject(), QStringLiteral("绑定成功"));
}

Reply createVehicleRecord(DataStore &store, const Request &request) {
    const FormPart *photo = request.file(QStringLiteral("img1"));
    // A record needs a non-empty "img1" part, or nothing is stored.
    if (!photo || photo->body.isEmpty())
        return Reply::refused(QStringLiteral("缺少照片"));
    QJsonObject fields;
    for (const FormPart &part : request.parts) {
        // Only parts without a file name become text fields; with duplicate names the last part
        // wins.
        if (!part.fileName)
            fields.insert(part.name, QString::fromUtf8(part.body));
    }
    fields.insert("photoFileName", *photo->fileName);
    const std::optional<QString> id = store.storeRecord(fields, photo->body);
    if (!id)
        return storeFailed();
    // The id given by the store goes back in the reply data.
    return Reply::ok({{"id", *id}}, QStringLiteral("上传成功"));
}

// Only plain file names: nothing from the request may leave the folder.
bool isPlainFileName(const QString &name) {
    // A leading dot is refused, which also rules out "." and "..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        // Any other character, a slash included, refuses the name, so it can only name a file
        // directly in the folder; letters and digits of any script are let through.
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') ||
              c == QLatin1Char('-')))
            return false;
    }
    return true;
}

} // namespace

void registerApiRoutes(DevHttpServer &server, DataStore &store) {
    // Wraps a plain handler so each route calls it with the same store.
    const auto post = [&server, &store](const char *path,
                                        Reply (*handler)(DataStore &, const Request &)) {
        server.route("POST", kApi + QString::fromLatin1(path),
                     [&store, handler](const Request &request) { return handler(store, request); });
    };
    post("UserDo/updateUserInfoApp.do", updateProfile);
    post("User/useDetailsApp.do", memberDetails);
    post("User/updateMsgPushInfo.do", bindPush);
    post("CarStatic/createApp.do", createVehicleRecord);
    server.route("POST", kApi + QStringLiteral("Advertising/getAdvertisingApp.do"),
                 [](const Request &request) {
                     // The adverts are built from the host the client addressed.
                     return Reply::okData(demoAdverts(QString::fromLatin1(request.host)));
                 });
    server.route("GET", kApi + QStringLiteral("data/dept.json"), [&store](const Request &) {
        QFile file(store.deptPath());
        // A missing or unreadable file answers 404.
        if (!file.open(QIODevice::ReadOnly))
            return Reply::error(404, QStringLiteral("没有部门数据"));
        Reply reply;
        reply.body = file.readAll();
        return reply;
    });
}

void registerContentRoutes(DevHttpServer &server, DataStore &store) {
    server.route("GET", QStringLiteral("/imgs/"), [&store](const Request &request) {
        // The name is whatever follows "/imgs/" in the path.
        const QString name = request.path.mid(QStringLiteral("/imgs/").size());
        QFile file(QDir(store.imagesFolder()).filePath(name));
        // The name is checked before the open is tried, so a refused name never touches the file
        // system.
        if (!isPlainFileName(name) || !file.open(QIODevice::ReadOnly))
            return Reply::error(404, QStringLiteral("没有这张图片"));
        Reply reply;
        // ".png" is served as PNG, any other name as JPEG.
        reply.contentType = name.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg";
        reply.body = file.readAll();
        return reply;
    });
    server.route("GET", QStringLiteral("/pages/"), [](const Request &request) {
        const QString name = request.path.mid(QStringLiteral("/pages/").size());
        const QByteArray page =
            name.startsWith(QLatin1String("advert")) && name.endsWith(QLatin1String(".html"))
                ? advertPage(name.mid(6, name.size() - 11).toInt())
                : QByteArray();
        // An empty page, from a bad name or advertPage, answers 404.
        if (page.isEmpty())
            return Reply::error(404, QStringLiteral("没有这个页面"));
        Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.body = page;
        return reply;
    });
}

namespace {

// A "VmRSS:   1234 kB" line of /proc/self/status, in bytes; 0 when not found.
qint64 statusBytes(const QByteArray &status, const QByteArray &key) {
    // Matching key plus ':' keeps "VmRSS" from matching a longer key.
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QJsonObject serverStats(const DevHttpServer &server) {
    QFile file(QStringLiteral("/proc/self/status"));
    // Where the file cannot be opened, both memory figures come out 0.
    const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return {{"passwordHashes", argon2idRuns()},
            {"passwordHashesRunning", argon2idRunning()},
            {"residentBytes", statusBytes(status, "VmRSS")},
            {"peakResidentBytes", statusBytes(status, "VmHWM")},
            {"openConnections", server.openConnections()},
            {"maxConnections", server.maxConnections()},
            {"pendingBytes", server.pendingBytes()},
            {"requestLogBytes", server.requestLogBytes()}};
}

} // namespace

void registerControlRoutes(DevHttpServer &server, DataStore &store) {
    // Logging is turned on before any control route exists.
    server.enableRequestLog();
    server.route("POST", QStringLiteral("/control/switch"), [&server](const Request &request) {
        // Invalid JSON gives an empty object, so endpoint is empty and the reply is 400.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString endpoint = body.value("endpoint").toString();
        const auto value = Switch::fromJson(body);
        if (endpoint.isEmpty() || !value)
            return Reply::error(400, QStringLiteral("需要 endpoint 和有效的 mode"));
        server.setSwitch(endpoint, *value);
        return Reply::ok();
    });
    server.route("POST", QStringLiteral("/control/reset"), [&server](const Request &) {
        // Switches and received requests are cleared before the reset hooks run.
        server.clearSwitches();
        server.clearReceived();
        server.runResetHooks();
        return Reply::ok();
    });
    server.route("GET", QStringLiteral("/control/stats"),
                 [&server](const Request &) { return Reply::ok(serverStats(server)); });
    server.route("GET", QStringLiteral("/control/received"),
                 [&server](const Request &) { return Reply::okData(server.received()); });
    server.route("GET", QStringLiteral("/control/records"),
                 [&store](const Request &) { return Reply::okData(store.records()); });
    server.route("GET", QStringLiteral("/control/outbox"), [&store](const Request &) {
        return Reply::okData(readOutbox(store.outboxPath()));
    });
}

} // namespace kestrune::devserver
