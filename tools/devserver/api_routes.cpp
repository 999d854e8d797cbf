#include "tools/devserver/api_routes.h"

#include <memory>

#include <QFile>
#include <QJsonDocument>

#include "tools/devserver/data_store.h"
#include "tools/devserver/demo_data.h"
#include "tools/devserver/dev_http_server.h"
#include "tools/devserver/login_throttle.h"
#include "tools/devserver/outbox.h"
#include "tools/devserver/password_hash.h"
#include "tools/devserver/password_workers.h"
#include "ui/string_valid.h"

namespace kestrune::devserver {
namespace {

const QString kApi = QStringLiteral("/kvrx/");

// A change the store could not keep (a full disk, a broken database): code 0, never a
// success.
Reply storeFailed() {
    return Reply::refused(QStringLiteral("服务器保存数据失败，请稍后再试"), 0);
}

QString userIdOf(const QJsonObject &account) {
    return QString::number(account.value(QStringLiteral("userid")).toInteger());
}

bool passwordMatches(const QJsonObject &account, const QString &password) {
    return checkPassword(account.value(QStringLiteral("passwordHash")).toString(), password)
        .matches;
}

// Profile fields that the registration and the profile update set, by request key.
struct FieldMap {
    const char *requestKey;
    const char *profileKey;
};
const FieldMap kProfileFields[] = {
    {"telNumber", "TEL_NUMBER"},
    {"sex", "SEX"},
    {"showname", "SHOWNAME"},
    {"cardId", "CARD_ID"},
    {"bankcardNo", "BANKCARD_NO"},
    {"tuijianren", "TUIJIANREN"},
    {"bankName", "BANK_NAME"},
    {"usertype", "USERTYPE"},
    {"mjjh", "MJJH"},
    {"fj", "FJ"},
    {"pcs", "PCS"},
    {"jq", "JQ"},
};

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

QJsonObject profileChanges(const Request &request, const QJsonObject &dept, bool zrqIsName) {
    QJsonObject changes;
    for (const FieldMap &map : kProfileFields) {
        const QString key = QString::fromLatin1(map.requestKey);
        if (request.hasField(key))
            changes.insert(QString::fromLatin1(map.profileKey), request.field(key));
    }
    const QString fj = request.field(QStringLiteral("fj"));
    const QString pcs = request.field(QStringLiteral("pcs"));
    const QString jq = request.field(QStringLiteral("jq"));
    const QString zrq = request.field(QStringLiteral("zrq"));
    if (request.hasField(QStringLiteral("usertype")))
        changes.insert("USERTYPENAME", personTypeName(request.field(QStringLiteral("usertype"))));
    if (request.hasField(QStringLiteral("fj")))
        changes.insert("FJNAME", deptName(dept, QStringLiteral("fj"), fj));
    if (request.hasField(QStringLiteral("pcs"))) {
        changes.insert("PCSNAME", deptName(dept, QStringLiteral("pcs"), pcs));
        changes.insert("DEPTNAME", deptName(dept, QStringLiteral("pcs"), pcs));
    }
    if (request.hasField(QStringLiteral("jq")))
        changes.insert("JQNAME", deptName(dept, QStringLiteral("jq"), jq));
    if (request.hasField(QStringLiteral("zrq"))) {
        // The registration sends the responsible area's name, the profile update its id.
        if (zrqIsName) {
            changes.insert("ZRQNAME", zrq);
            changes.insert("ZRQ", deptIdByName(dept, QStringLiteral("zrq"), jq, zrq));
        } else {
            changes.insert("ZRQ", zrq);
            changes.insert("ZRQNAME", deptName(dept, QStringLiteral("zrq"), zrq));
        }
    }
    return changes;
}

// What a login's worker found: the check, and a new hash when the stored one is of an
// older kind (now that the password is known).
struct LoginCheck {
    PasswordCheck check;
    QString upgradedHash;
};

struct LoginContext {
    DataStore &store;
    LoginThrottle &throttle;
    PasswordWorkers &workers;
    // Checked in place of a missing account's hash: an unknown account costs the same
    // hashing as a wrong password, so accounts cannot be found by timing.
    QString standInHash;
};

Reply loggedIn(DataStore &store, const QJsonObject &account, const QString &userName,
               const LoginCheck &result) {
    const std::optional<QString> upgraded =
        result.upgradedHash.isEmpty() ? std::nullopt : std::optional(result.upgradedHash);
    const std::optional<QString> session = store.recordLogin(userIdOf(account), upgraded);
    if (!session)
        return storeFailed();
    const QJsonObject profile = account.value(QStringLiteral("profile")).toObject();
    return Reply::json({{"code", 1},
                        {"msg", QStringLiteral("登录成功")},
                        {"success", true},
                        {"userid", account.value(QStringLiteral("userid"))},
                        {"username", userName},
                        {"showname", profile.value(QStringLiteral("SHOWNAME"))},
                        {"headImage", profile.value(QStringLiteral("IMAGEURL"))},
                        {"sessionid", *session}});
}

void login(const LoginContext &context, const Request &request, const Respond &respond) {
    const QString userName = request.bodyField(QStringLiteral("username"));
    const QString password = request.bodyField(QStringLiteral("password"));
    if (userName.isEmpty() || password.isEmpty())
        return respond(Reply::refused(QStringLiteral("请输入用户名和密码")));
    const QString address = request.remoteAddress;
    const int wait = context.throttle.secondsToWait(userName, address);
    if (wait > 0)
        return respond(Reply::refused(QStringLiteral("密码错误次数过多，请%1秒后再试").arg(wait)));
    context.throttle.recordFailure(userName, address);
    const std::optional<QJsonObject> account = context.store.accountByName(userName);
    const QString stored =
        account ? account->value(QStringLiteral("passwordHash")).toString() : context.standInHash;
    DataStore &store = context.store;
    LoginThrottle &throttle = context.throttle;
    context.workers.run<LoginCheck>(
        [stored, password] {
            LoginCheck result{checkPassword(stored, password), QString()};
            if (result.check.matches && result.check.needsUpgrade)
                result.upgradedHash = hashPassword(password);
            return result;
        },
        [&store, &throttle, account, userName, address, respond](const LoginCheck &result) {
            if (!account || !result.check.matches)
                return respond(Reply::refused(QStringLiteral("用户名或密码错误")));
            throttle.recordSuccess(userName, address);
            respond(loggedIn(store, *account, userName, result));
        });
}

Reply registerAccount(DataStore &store, const Request &request) {
    const QString userName = request.bodyField(QStringLiteral("username"));
    const QString password = request.bodyField(QStringLiteral("password"));
    if (userName.isEmpty() || password.isEmpty())
        return Reply::refused(QStringLiteral("请输入手机号码和密码"));
    // The account is the mobile number, checked as the application checks it: look-alikes
    // (full-width digits, a trailing space or NUL) never become a second account.
    const QString tel = request.field(QStringLiteral("telNumber"));
    if (!isValidPhoneNum(userName) || (!tel.isEmpty() && !isValidPhoneNum(tel)))
        return Reply::refused(QStringLiteral("请输入有效的手机号码"));
    if (store.accountByName(userName))
        return Reply::refused(QStringLiteral("该手机号码已注册"));
    QJsonObject profile = profileChanges(request, store.deptDocument(), true);
    profile.insert("USERNAME", userName);
    profile.insert("APP_VERSION", request.field(QStringLiteral("os")));
    const QString hash = hashPassword(password);
    const std::optional<qint64> userId =
        hash.isEmpty() ? std::nullopt : store.createAccount(userName, hash, profile);
    if (!userId)
        return storeFailed();
    return Reply::ok({{"userid", *userId}}, QStringLiteral("注册成功"));
}

Reply changePassword(DataStore &store, const Request &request) {
    const QString userId = request.field(QStringLiteral("user_id"));
    const auto account = store.accountById(userId);
    if (!account)
        return Reply::refused(QStringLiteral("用户不存在"));
    if (!passwordMatches(*account, request.bodyField(QStringLiteral("oldPwd"))))
        return Reply::refused(QStringLiteral("旧密码错误"));
    const QString newPassword = request.bodyField(QStringLiteral("newPwd"));
    if (newPassword.isEmpty())
        return Reply::refused(QStringLiteral("新密码不能为空"));
    const QString hash = hashPassword(newPassword);
    if (hash.isEmpty() || !store.setPasswordHash(userId, hash))
        return storeFailed();
    return Reply::ok(QJsonObject(), QStringLiteral("密码修改成功"));
}

// The temporary password goes out as a text message to the account's own number (the
// outbox), never in the reply. A reset takes the account's password away, and the details
// it asks for are no secret: every attempt counts against the account and the address.
Reply resetPassword(DataStore &store, LoginThrottle &throttle, const Request &request) {
    const QString userName = request.field(QStringLiteral("username"));
    const int wait = throttle.secondsToWait(userName, request.remoteAddress);
    if (wait > 0)
        return Reply::refused(QStringLiteral("重置密码过于频繁，请%1秒后再试").arg(wait));
    throttle.recordFailure(userName, request.remoteAddress);
    const auto account = store.accountByName(userName);
    const QString tel = request.field(QStringLiteral("telNumber"));
    if (!account || tel.isEmpty())
        return Reply::refused(QStringLiteral("账号信息不符"));
    const QJsonObject profile = account->value(QStringLiteral("profile")).toObject();
    if (profile.value(QStringLiteral("SHOWNAME")).toString() !=
            request.field(QStringLiteral("showname")) ||
        profile.value(QStringLiteral("TEL_NUMBER")).toString() != tel)
        return Reply::refused(QStringLiteral("账号信息不符"));
    const QString password = temporaryPassword();
    const QString hash = hashPassword(password);
    const QString userId = userIdOf(*account);
    // Stored first: a password is texted only when it is the account's password.
    if (hash.isEmpty() || !store.setPasswordHash(userId, hash))
        return storeFailed();
    if (!sendTextMessage(
            store.outboxPath(), tel,
            QStringLiteral("您的临时密码为%1，请登录后及时修改密码。").arg(password))) {
        // Nobody learns the new password: the old one is put back.
        store.setPasswordHash(userId, account->value(QStringLiteral("passwordHash")).toString());
        return storeFailed();
    }
    return Reply::ok(QJsonObject(), QStringLiteral("临时密码已通过短信发送到您的手机"));
}

Reply updateProfile(DataStore &store, const Request &request) {
    const QString userId = request.field(QStringLiteral("user_id"));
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
    for (const char *field : kMemberFields) {
        const QString key = QString::fromLatin1(field);
        if (key == QLatin1String("PASSWORD"))
            continue; // never sent back
        if (profile.contains(key))
            data.insert(key, profile.value(key));
    }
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
    if (!photo || photo->body.isEmpty())
        return Reply::refused(QStringLiteral("缺少照片"));
    QJsonObject fields;
    for (const FormPart &part : request.parts) {
        if (!part.fileName)
            fields.insert(part.name, QString::fromUtf8(part.body));
    }
    fields.insert("photoFileName", *photo->fileName);
    const std::optional<QString> id = store.storeRecord(fields, photo->body);
    if (!id)
        return storeFailed();
    return Reply::ok({{"id", *id}}, QStringLiteral("上传成功"));
}

// Only plain file names: nothing from the request may leave the folder.
bool isPlainFileName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') ||
              c == QLatin1Char('-')))
            return false;
    }
    return true;
}

} // namespace

void registerApiRoutes(DevHttpServer &server, DataStore &store) {
    const auto post = [&server, &store](const char *path,
                                        Reply (*handler)(DataStore &, const Request &)) {
        server.route("POST", kApi + QString::fromLatin1(path),
                     [&store, handler](const Request &request) { return handler(store, request); });
    };
    // Wrong logins are counted across requests; the test reset forgets them.
    auto throttle = std::make_shared<LoginThrottle>();
    server.addResetHook([throttle] { throttle->clear(); });
    auto *workers = new PasswordWorkers(0, &server);
    auto context = std::make_shared<LoginContext>(
        LoginContext{store, *throttle, *workers, hashPassword(temporaryPassword())});
    server.routeAsync("POST", kApi + QStringLiteral("User/Login.do"),
                      [context, throttle](const Request &request, const Respond &respond) {
                          login(*context, request, respond);
                      });
    post("UserDo/register.do", registerAccount);
    post("UserDo/changePwd.do", changePassword);
    // A person who forgot the password needs one or two resets.
    auto resetThrottle = std::make_shared<LoginThrottle>(3, LoginThrottle::kFreeFailuresPerAddress);
    server.addResetHook([resetThrottle] { resetThrottle->clear(); });
    server.route("POST", kApi + QStringLiteral("UserDo/resetPwd.do"),
                 [&store, resetThrottle](const Request &request) {
                     return resetPassword(store, *resetThrottle, request);
                 });
    post("UserDo/updateUserInfoApp.do", updateProfile);
    post("User/useDetailsApp.do", memberDetails);
    post("User/updateMsgPushInfo.do", bindPush);
    post("CarStatic/createApp.do", createVehicleRecord);
    server.route("POST", kApi + QStringLiteral("Advertising/getAdvertisingApp.do"),
                 [](const Request &request) {
                     return Reply::okData(demoAdverts(QString::fromLatin1(request.host)));
                 });
    server.route("GET", kApi + QStringLiteral("data/dept.json"), [&store](const Request &) {
        QFile file(store.deptPath());
        if (!file.open(QIODevice::ReadOnly))
            return Reply::error(404, QStringLiteral("没有部门数据"));
        Reply reply;
        reply.body = file.readAll();
        return reply;
    });
}

void registerContentRoutes(DevHttpServer &server, DataStore &store) {
    server.route("GET", QStringLiteral("/imgs/"), [&store](const Request &request) {
        const QString name = request.path.mid(QStringLiteral("/imgs/").size());
        QFile file(QDir(store.imagesFolder()).filePath(name));
        if (!isPlainFileName(name) || !file.open(QIODevice::ReadOnly))
            return Reply::error(404, QStringLiteral("没有这张图片"));
        Reply reply;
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
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QJsonObject serverStats(const DevHttpServer &server) {
    QFile file(QStringLiteral("/proc/self/status"));
    const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return {{"passwordHashes", argon2idRuns()},
            {"residentBytes", statusBytes(status, "VmRSS")},
            {"peakResidentBytes", statusBytes(status, "VmHWM")},
            {"openConnections", server.openConnections()},
            {"maxConnections", server.maxConnections()},
            {"pendingBytes", server.pendingBytes()},
            {"requestLogBytes", server.requestLogBytes()}};
}

} // namespace

void registerControlRoutes(DevHttpServer &server, DataStore &store) {
    server.enableRequestLog();
    server.route("POST", QStringLiteral("/control/switch"), [&server](const Request &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString endpoint = body.value("endpoint").toString();
        const auto value = Switch::fromJson(body);
        if (endpoint.isEmpty() || !value)
            return Reply::error(400, QStringLiteral("需要 endpoint 和有效的 mode"));
        server.setSwitch(endpoint, *value);
        return Reply::ok();
    });
    server.route("POST", QStringLiteral("/control/reset"), [&server](const Request &) {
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
