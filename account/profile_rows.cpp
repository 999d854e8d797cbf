/*
 * Gives the profile view its row labels and values from a MemberInfo, and the avatar's address
 * from its path. The two lists run in parallel: contents has one value for each title, in the same
 * section and order (5 in section 0, 7 in section 1).
 */
#include "account/profile_rows.h"

namespace kestrune {

const QList<QStringList> &ProfileRows::titles() {
    // Built once on first use; the returned reference stays valid for the life of the program.
    static const QList<QStringList> titles = {
        {"头像", "真是名字", "性别", "手机号码", "身份证号"},
        {"人员身份", "分局", "单位名称", "警区/综管站", "责任区", "银行名称", "银行卡号"},
    };
    return titles;
}

QList<QStringList> ProfileRows::contents(const MemberInfo &info, const QString &imageBaseUrl) {
    return {
        {imageBaseUrl + info.text(QStringLiteral("IMAGEURL")),
         info.text(QStringLiteral("SHOWNAME")),
         info.text(QStringLiteral("SEX"), QStringLiteral("男")),
         info.text(QStringLiteral("TEL_NUMBER")), info.text(QStringLiteral("CARD_ID"))},
        {info.text(QStringLiteral("USERTYPENAME")), info.text(QStringLiteral("FJNAME")),
         info.text(QStringLiteral("PCSNAME")), info.text(QStringLiteral("JQNAME")),
         info.text(QStringLiteral("ZRQNAME")), info.text(QStringLiteral("BANK_NAME")),
         info.text(QStringLiteral("BANKCARD_NO"))},
    };
}

QUrl avatarUrl(const QString &imageBaseUrl, const std::optional<QString> &path) {
    if (!path || path->trimmed().isEmpty())
        return QUrl();
    // Keep the path's own slashes; encode spaces, '?', '#', '%' and non-ASCII letters.
    const QByteArray encoded = QUrl::toPercentEncoding(*path, "/");
    // Strict mode makes a bad result an invalid QUrl instead of one that is quietly corrected.
    return QUrl(imageBaseUrl + QString::fromLatin1(encoded), QUrl::StrictMode);
}

} // namespace kestrune
