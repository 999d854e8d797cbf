/*
 * Issues the application's server requests. Most methods build a parameter map and hand it with a
 * path to postJson, which posts through the shared JSON client; a few wrap the completion to
 * reshape the reply or update the status bar. The department list is fetched with a separate
 * network manager, but its URL comes from the shared client's base and its reply is held to that
 * client's limits. The push-binding request reads its ids from the settings store first.
 */
#include "net/http_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include "net/json_reply_decoder.h"
#include "net/user_feedback.h"

namespace kestrune {
namespace {

// An absent argument is sent as an empty text parameter rather than an invalid variant.
QVariant orEmpty(const QVariant &value) {
    return value.isValid() ? value : QVariant(QString());
}

} // namespace

HTTPRequest *HTTPRequest::sheadRequest() {
    // Created on the first call and returned on every later one.
    static HTTPRequest *const request = new HTTPRequest;
    return request;
}

void HTTPRequest::postJson(const QString &path, const QVariantMap &params, JsonCompletion block) {
    QVNetAPIClient::sharedJsonClient()->requestJsonDataWithPath(path, params, 1, std::move(block));
}

void HTTPRequest::request_Login_WithParams(const QVariantMap &params, JsonCompletion block) {
    postJson(QStringLiteral("User/Login.do"), params, std::move(block));
}

void HTTPRequest::request_Register_WithParams(const QVariantMap &params, JsonCompletion block) {
    postJson(QStringLiteral("UserDo/register.do"), params, std::move(block));
}

void HTTPRequest::request_ModifyPwd_WithUserId(const QVariant &userId, const QVariant &oldPwd,
                                               const QVariant &newPwd, JsonCompletion block) {
    postJson(QStringLiteral("UserDo/changePwd.do"),
             {{QStringLiteral("user_id"), orEmpty(userId)},
              {QStringLiteral("oldPwd"), orEmpty(oldPwd)},
              {QStringLiteral("newPwd"), orEmpty(newPwd)}},
             std::move(block));
}

void HTTPRequest::request_Forget_WithUserName(const QVariant &userName, const QVariant &tureName,
                                              const QVariant &tel, JsonCompletion block) {
    postJson(QStringLiteral("UserDo/resetPwd.do"),
             {{QStringLiteral("username"), orEmpty(userName)},
              {QStringLiteral("showname"), orEmpty(tureName)},
              {QStringLiteral("telNumber"), orEmpty(tel)}},
             std::move(block));
}

void HTTPRequest::request_ModifyMemberInfo_WithObj(const QVariantMap &params,
                                                   JsonCompletion block) {
    postJson(QStringLiteral("UserDo/updateUserInfoApp.do"), params, std::move(block));
}

void HTTPRequest::request_GetMemberInfo_WithUserID(const QVariant &userId, JsonCompletion block) {
    postJson(QStringLiteral("User/useDetailsApp.do"),
             {{QStringLiteral("user_id"), orEmpty(userId)}}, std::move(block));
}

void HTTPRequest::request_Advertising_WithParams(const QVariantMap &params, JsonCompletion block) {
    postJson(
        QStringLiteral("Advertising/getAdvertisingApp.do"), params,
        [block = std::move(block)](const JsonReply &reply, const std::optional<NetError> &error) {
            // The block is tested before use, so a request made without a completion still runs
            // and its reply is dropped.
            if (!block)
                return;
            if (error) {
                block(std::nullopt, error);
                return;
            }
            // A reply without a JSON object, or an object without "data", reaches the block with
            // neither value nor error.
            const QJsonObject object = reply ? reply->toObject() : QJsonObject();
            if (object.contains(QStringLiteral("data")))
                block(object.value(QStringLiteral("data")), std::nullopt);
            else
                block(std::nullopt, std::nullopt);
        });
}

void HTTPRequest::request_CartStatic_WithParams(const QVariantMap &params, const QImage &image,
                                                JsonCompletion block, ProgressCallback progress) {
    if (image.isNull())
        return; // nothing would be sent, so no banner that nothing would ever replace
    // The banner stays until the completion replaces it with the error or the success text.
    showStatusBarQueryStr(QStringLiteral("正在上传采集资料"));
    QVNetAPIClient::sharedJsonClient()->uploadImage(
        image, QStringLiteral("CarStatic/createApp.do"), QStringLiteral("img1"), params,
        [block = std::move(block)](const JsonReply &reply, const std::optional<NetError> &error) {
            if (error)
                showStatusBarError(error);
            else
                showStatusBarSuccessStr(QStringLiteral("上传成功"));
            if (block)
                block(reply, error);
        },
        [progress = std::move(progress)](float fraction) {
            // Progress reaches the status bar whether or not the caller passed its own callback.
            showStatusBarProgress(fraction);
            if (progress)
                progress(fraction);
        });
}

// The reply content types the department file is accepted with, built once.
const QStringList &HTTPRequest::deptContentTypes() {
    static const QStringList types{QStringLiteral("application/json"), QStringLiteral("text/json"),
                                   QStringLiteral("text/javascript")};
    return types;
}

QNetworkAccessManager *HTTPRequest::deptClient() {
    // A client of its own: no base URL and no reply convention.
    if (!m_deptClient)
        m_deptClient = new QNetworkAccessManager;
    return m_deptClient;
}

void HTTPRequest::request_UserDept_Block(JsonCompletion block) {
    // The URL is the base URL's text with data/dept.json appended, so a base ending in /kvrx/
    // gives …/kvrx/data/dept.json.
    const QUrl url(QStringLiteral("%1data/dept.json")
                       .arg(QVNetAPIClient::sharedJsonClient()->baseURL().toString()));
    QNetworkReply *reply = deptClient()->get(QNetworkRequest(url));
    // Although sent through its own manager, the reply is given the shared client's time-outs and
    // size limit.
    guardReply(reply, QVNetAPIClient::sharedJsonClient()->replyLimits());
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, block = std::move(block)] {
        // deleteLater only defers deletion, so the reply stays readable for the rest of this
        // handler.
        reply->deleteLater();
        const DecodedReply decoded = decodeJsonReply(reply, deptContentTypes());
        if (decoded.error) {
            showError(decoded.error);
            if (block)
                block(std::nullopt, decoded.error);
            return;
        }
        // With neither a reply nor an error, only a tip is shown and the block is not called.
        if (!decoded.reply) {
            showHudTipStr(QStringLiteral("数据获取失败"));
            return;
        }
        if (block)
            block(decoded.reply, std::nullopt);
    });
}

void HTTPRequest::request_banneldBaiduPush_WithUserID(const QVariant &userId,
                                                      JsonCompletion block) {
    const QVariant stored = QSettings().value(QString::fromLatin1(kPushBindingKey));
    const QVariantMap binding = stored.toMap();
    // The binding must be a map or hash holding both ids. Anything else, including no stored
    // value, shows a tip and returns without calling the block.
    const bool isMap =
        stored.typeId() == QMetaType::QVariantMap || stored.typeId() == QMetaType::QVariantHash;
    const bool usable = isMap && binding.contains(QStringLiteral("user_id")) &&
                        binding.contains(QStringLiteral("channel_id"));
    if (!usable) {
        showHudTipStr(QStringLiteral("绑定channel失败"));
        return;
    }
    // The stored ids go out under their own parameter names beside the user id.
    postJson(QStringLiteral("User/updateMsgPushInfo.do"),
             {{QStringLiteral("user_id"), orEmpty(userId)},
              {QStringLiteral("baidu_userid"), binding.value(QStringLiteral("user_id"))},
              {QStringLiteral("baidu_channelid"), binding.value(QStringLiteral("channel_id"))}},
             std::move(block));
}

} // namespace kestrune
