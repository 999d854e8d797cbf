#pragma once

// The catalogue of server requests: one operation per server endpoint. Screens never name
// paths themselves. Failures are shown (HUD tip, or only logged while a banner shows)
// before a completion runs; completions decide only what else to do.

#include <functional>
#include <optional>

#include <QImage>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "net/qv_net_api_client.h"

class QNetworkAccessManager;

namespace kestrune {

// The settings key of the push channel binding (a map with "user_id" and "channel_id").
inline constexpr const char *kPushBindingKey = "baiduBindBannel";

class HTTPRequest {
public:
    static HTTPRequest *sheadRequest();

    // Completions receive (reply, none) when the reply passes and (none, error) otherwise.
    void request_Login_WithParams(const QVariantMap &params, JsonCompletion block);
    void request_Register_WithParams(const QVariantMap &params, JsonCompletion block);
    // Absent (invalid) arguments are sent as empty parts.
    void request_ModifyPwd_WithUserId(const QVariant &userId, const QVariant &oldPwd,
                                      const QVariant &newPwd, JsonCompletion block);
    void request_Forget_WithUserName(const QVariant &userName, const QVariant &tureName,
                                     const QVariant &tel, JsonCompletion block);
    void request_ModifyMemberInfo_WithObj(const QVariantMap &params, JsonCompletion block);
    void request_GetMemberInfo_WithUserID(const QVariant &userId, JsonCompletion block);
    // Receives the reply's "data" (none, none when a passing reply has no "data").
    void request_Advertising_WithParams(const QVariantMap &params, JsonCompletion block);
    // The vehicle record with its photo as "img1", with the status-bar banner: the query
    // banner, its progress, then "上传成功" or the error. The completion (optional) gets
    // (reply, error) as the upload gives them; the progress (optional) each fraction that
    // the banner shows.
    void request_CartStatic_WithParams(const QVariantMap &params, const QImage &image,
                                       JsonCompletion block = nullptr,
                                       ProgressCallback progress = nullptr);
    // The department document through a client of its own: (document, none) or (none,
    // error); an empty body shows "数据获取失败" and calls nothing.
    void request_UserDept_Block(JsonCompletion block);
    // Binds the stored push channel to the user; without a usable stored binding it shows
    // "绑定channel失败", sends nothing and never calls back.
    void request_banneldBaiduPush_WithUserID(const QVariant &userId, JsonCompletion block);

    // The content types the department document may come as.
    static const QStringList &deptContentTypes();

private:
    HTTPRequest() = default;
    void postJson(const QString &path, const QVariantMap &params, JsonCompletion block);
    QNetworkAccessManager *deptClient();

    QNetworkAccessManager *m_deptClient = nullptr;
};

} // namespace kestrune
