#include "tools/devserver/password_routes.h"

#include <functional>
#include <memory>
#include <optional>

#include "tools/devserver/api_common.h"
#include "tools/devserver/data_store.h"
#include "tools/devserver/dev_http_server.h"
#include "tools/devserver/login_throttle.h"
#include "tools/devserver/outbox.h"
#include "tools/devserver/password_hash.h"
#include "tools/devserver/password_workers.h"
#include "tools/devserver/profile_fields.h"
#include "ui/string_valid.h"

namespace kestrune::devserver {
namespace {

// What the routes share. The callbacks of the workers hold it, so it lives until the last
// of them has answered.
struct PasswordContext {
    PasswordContext(DataStore &store, PasswordWorkers &workers) : store(store), workers(workers) {}

    DataStore &store;
    PasswordWorkers &workers;
    // Wrong passwords, at a login or as the old password of a change.
    LoginThrottle passwordThrottle;
    // Every reset attempt; a person who forgot the password needs one or two.
    LoginThrottle resetThrottle{3, LoginThrottle::kFreeFailuresPerAddress};
    // Checked in place of a missing account's hash: an unknown account costs the same
    // hashing as a wrong password, so accounts cannot be found by timing.
    QString standInHash = hashPassword(temporaryPassword());
};
using Context = std::shared_ptr<PasswordContext>;

QString userIdOf(const QJsonObject &account) {
    return QString::number(account.value(QStringLiteral("userid")).toInteger());
}

QString passwordHashOf(const QJsonObject &account) {
    return account.value(QStringLiteral("passwordHash")).toString();
}

// The answer while an account or an address waits after wrong passwords.
Reply tooManyWrongPasswords(int secondsToWait) {
    return Reply::refused(QStringLiteral("密码错误次数过多，请%1秒后再试").arg(secondsToWait));
}

// What a login's worker found: the check, and a new hash when the stored one is of an
// older kind (now that the password is known).
struct LoginCheck {
    PasswordCheck check;
    QString upgradedHash;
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

void login(const Context &context, const Request &request, const Respond &respond) {
    const QString userName = request.bodyField(QStringLiteral("username"));
    const QString password = request.bodyField(QStringLiteral("password"));
    if (userName.isEmpty() || password.isEmpty())
        return respond(Reply::refused(QStringLiteral("请输入用户名和密码")));
    const QString address = request.remoteAddress;
    const int wait = context->passwordThrottle.secondsToWait(userName, address);
    if (wait > 0)
        return respond(tooManyWrongPasswords(wait));
    context->passwordThrottle.recordFailure(userName, address);
    const std::optional<QJsonObject> account = context->store.accountByName(userName);
    const QString stored = account ? passwordHashOf(*account) : context->standInHash;
    context->workers.run<LoginCheck>(
        [stored, password] {
            LoginCheck result{checkPassword(stored, password), QString()};
            if (result.check.matches && result.check.needsUpgrade)
                result.upgradedHash = hashPassword(password);
            return result;
        },
        [context, account, userName, address, respond](const LoginCheck &result) {
            if (!account || !result.check.matches)
                return respond(Reply::refused(QStringLiteral("用户名或密码错误")));
            context->passwordThrottle.recordSuccess(userName, address);
            respond(loggedIn(context->store, *account, userName, result));
        });
}

Reply alreadyRegistered() {
    return Reply::refused(QStringLiteral("该手机号码已注册"));
}

void registerAccount(const Context &context, const Request &request, const Respond &respond) {
    const QString userName = request.bodyField(QStringLiteral("username"));
    const QString password = request.bodyField(QStringLiteral("password"));
    if (userName.isEmpty() || password.isEmpty())
        return respond(Reply::refused(QStringLiteral("请输入手机号码和密码")));
    // The account is the mobile number, checked as the application checks it: look-alikes
    // (full-width digits, a trailing space or NUL) never become a second account.
    const QString tel = request.field(QStringLiteral("telNumber"));
    if (!isValidPhoneNum(userName) || (!tel.isEmpty() && !isValidPhoneNum(tel)))
        return respond(Reply::refused(QStringLiteral("请输入有效的手机号码")));
    DataStore &store = context->store;
    if (store.accountByName(userName))
        return respond(alreadyRegistered());
    QJsonObject profile = profileChanges(request, store.deptDocument(), true);
    profile.insert("USERNAME", userName);
    profile.insert("APP_VERSION", request.field(QStringLiteral("os")));
    context->workers.run<QString>(
        [password] { return hashPassword(password); },
        [context, userName, profile, respond](const QString &hash) {
            // Another registration of the number may have been stored while this one hashed.
            if (context->store.accountByName(userName))
                return respond(alreadyRegistered());
            const std::optional<qint64> userId =
                hash.isEmpty() ? std::nullopt
                               : context->store.createAccount(userName, hash, profile);
            if (!userId)
                return respond(storeFailed());
            respond(Reply::ok({{"userid", *userId}}, QStringLiteral("注册成功")));
        });
}

// A password change as its worker sees it: the old password checked against one stored
// hash, and the new password's hash when it matched.
struct PasswordChange {
    QString userId;
    QString oldPassword;
    QString newPassword;
};
struct ChangeCheck {
    QString checkedHash;
    bool oldMatches = false;
    QString newHash;
};

// Checks the old password against the account's hash of now (stored) and stores the new
// one, unless the account's password changed while it was checked: then it is checked
// again, against the hash the account has now, as if it had come after that change.
void checkAndChange(const Context &context, const PasswordChange &change, const QString &stored,
                    const std::function<void(const ChangeCheck &)> &done) {
    context->workers.run<ChangeCheck>(
        [stored, change] {
            ChangeCheck result{stored, checkPassword(stored, change.oldPassword).matches, {}};
            if (result.oldMatches && !change.newPassword.isEmpty())
                result.newHash = hashPassword(change.newPassword);
            return result;
        },
        [context, change, done](const ChangeCheck &result) {
            const std::optional<QJsonObject> account = context->store.accountById(change.userId);
            if (account && passwordHashOf(*account) != result.checkedHash)
                return checkAndChange(context, change, passwordHashOf(*account), done);
            done(result);
        });
}

// The old password is a password guess like a login's: it counts against the same
// account and address.
void changePassword(const Context &context, const Request &request, const Respond &respond) {
    const PasswordChange change{request.field(QStringLiteral("user_id")),
                                request.bodyField(QStringLiteral("oldPwd")),
                                request.bodyField(QStringLiteral("newPwd"))};
    const std::optional<QJsonObject> account = context->store.accountById(change.userId);
    if (!account)
        return respond(Reply::refused(QStringLiteral("用户不存在")));
    const QString userName = account->value(QStringLiteral("username")).toString();
    const QString address = request.remoteAddress;
    const int wait = context->passwordThrottle.secondsToWait(userName, address);
    if (wait > 0)
        return respond(tooManyWrongPasswords(wait));
    context->passwordThrottle.recordFailure(userName, address);
    checkAndChange(context, change, passwordHashOf(*account),
                   [context, change, userName, address, respond](const ChangeCheck &result) {
                       if (!result.oldMatches)
                           return respond(Reply::refused(QStringLiteral("旧密码错误")));
                       context->passwordThrottle.recordSuccess(userName, address);
                       if (change.newPassword.isEmpty())
                           return respond(Reply::refused(QStringLiteral("新密码不能为空")));
                       if (result.newHash.isEmpty() ||
                           !context->store.setPasswordHash(change.userId, result.newHash))
                           return respond(storeFailed());
                       respond(Reply::ok(QJsonObject(), QStringLiteral("密码修改成功")));
                   });
}

// The temporary password goes out as a text message to the account's own number (the
// outbox), never in the reply. A reset takes the account's password away, and the details
// it asks for are no secret: every attempt counts against the account and the address.
void resetPassword(const Context &context, const Request &request, const Respond &respond) {
    const QString userName = request.field(QStringLiteral("username"));
    LoginThrottle &throttle = context->resetThrottle;
    const int wait = throttle.secondsToWait(userName, request.remoteAddress);
    if (wait > 0)
        return respond(Reply::refused(QStringLiteral("重置密码过于频繁，请%1秒后再试").arg(wait)));
    throttle.recordFailure(userName, request.remoteAddress);
    const auto account = context->store.accountByName(userName);
    const QString tel = request.field(QStringLiteral("telNumber"));
    if (!account || tel.isEmpty())
        return respond(Reply::refused(QStringLiteral("账号信息不符")));
    const QJsonObject profile = account->value(QStringLiteral("profile")).toObject();
    if (profile.value(QStringLiteral("SHOWNAME")).toString() !=
            request.field(QStringLiteral("showname")) ||
        profile.value(QStringLiteral("TEL_NUMBER")).toString() != tel)
        return respond(Reply::refused(QStringLiteral("账号信息不符")));
    const QString password = temporaryPassword();
    const QString userId = userIdOf(*account);
    context->workers.run<QString>(
        [password] { return hashPassword(password); },
        [context, userId, tel, password, respond](const QString &hash) {
            DataStore &store = context->store;
            // The hash the account has now, which another change may have set meanwhile.
            const std::optional<QJsonObject> current = store.accountById(userId);
            // Stored first: a password is texted only when it is the account's password.
            if (!current || hash.isEmpty() || !store.setPasswordHash(userId, hash))
                return respond(storeFailed());
            if (!sendTextMessage(
                    store.outboxPath(), tel,
                    QStringLiteral("您的临时密码为%1，请登录后及时修改密码。").arg(password))) {
                // Nobody learns the new password: the old one is put back.
                store.setPasswordHash(userId, passwordHashOf(*current));
                return respond(storeFailed());
            }
            respond(Reply::ok(QJsonObject(), QStringLiteral("临时密码已通过短信发送到您的手机")));
        });
}

} // namespace

void registerPasswordRoutes(DevHttpServer &server, DataStore &store) {
    auto *workers = new PasswordWorkers(0, &server);
    const auto context = std::make_shared<PasswordContext>(store, *workers);
    // Wrong passwords and resets are counted across requests; the test reset forgets them.
    server.addResetHook([context] {
        context->passwordThrottle.clear();
        context->resetThrottle.clear();
    });
    const auto post =
        [&server, context](const char *path,
                           void (*handler)(const Context &, const Request &, const Respond &)) {
            server.routeAsync("POST", kApi + QString::fromLatin1(path),
                              [context, handler](const Request &request, const Respond &respond) {
                                  handler(context, request, respond);
                              });
        };
    post("User/Login.do", login);
    post("UserDo/register.do", registerAccount);
    post("UserDo/changePwd.do", changePassword);
    post("UserDo/resetPwd.do", resetPassword);
}

} // namespace kestrune::devserver
