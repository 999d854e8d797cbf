/*
 * Maps Qt network error codes to the texts users see, with related codes sharing one text. Two
 * free functions give texts for failures that have no Qt code of their own: a local transfer
 * time-out and an oversized reply. Qt's time-out codes reuse the local time-out text, so both
 * kinds of time-out read the same.
 */
#include "net/transport_error_text.h"

namespace kestrune {

QString transferTimeoutText() {
    return QStringLiteral("网络超时，请稍后再试");
}

QString replyTooLargeText() {
    return QStringLiteral("服务器返回的数据过大，已停止接收");
}

QString transportErrorText(QNetworkReply::NetworkError error) {
    switch (error) {
    // No error gives the empty text, which showHudTipStr treats as nothing to show.
    case QNetworkReply::NoError:
        return QString();
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("无法连接服务器，请检查网络设置");
    case QNetworkReply::RemoteHostClosedError:
    // The connection closed before the reply and a POST is never sent a second time.
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("服务器断开了连接，请稍后再试");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器，请检查网络设置");
    // Qt's own time-outs return transferTimeoutText, so a time-out reads alike whichever side
    // noticed it.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return transferTimeoutText();
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("请求已取消");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法建立安全连接，服务器证书不可信");
    // Codes for a network that is down, failed or not allowed all share one text.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("网络不可用，请检查网络设置");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("服务器重定向次数过多");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("服务器重定向到不安全的地址，已停止");
    // All four proxy failures other than authentication share one text; proxy authentication has
    // its own case below.
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("无法通过代理连接服务器");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器需要验证");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
        return QStringLiteral("没有访问权限");
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return QStringLiteral("请求的内容不存在");
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("服务器需要验证");
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::UnknownContentError:
        return QStringLiteral("请求失败，请稍后再试");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("服务器回复无法识别");
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::UnknownServerError:
        return QStringLiteral("服务器出错，请稍后再试");
    case QNetworkReply::ServiceUnavailableError:
        return QStringLiteral("服务器暂时无法使用，请稍后再试");
    // The unknown network code leaves the switch and gets the general text below. So does any code
    // the switch does not list.
    case QNetworkReply::UnknownNetworkError:
        break;
    }
    return QStringLiteral("网络错误，请稍后再试");
}

} // namespace kestrune
