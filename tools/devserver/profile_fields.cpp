/*
 * Builds the profile changes a request asks for: each field in the table that the request carries
 * is copied under its profile key, and the person type and department fields also get their
 * display names looked up in the department tree. Fields the request lacks are left out of the
 * result.
 */
#include "tools/devserver/profile_fields.h"

#include "tools/devserver/data_store.h"
#include "tools/devserver/dev_http_server.h"

namespace kestrune::devserver {
namespace {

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

} // namespace

QJsonObject profileChanges(const Request &request, const QJsonObject &dept, bool zrqIsName) {
    QJsonObject changes;
    for (const FieldMap &map : kProfileFields) {
        const QString key = QString::fromLatin1(map.requestKey);
        // Presence decides, not value: a field that is present but empty is still copied.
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
        // DEPTNAME takes the same pcs name as PCSNAME.
        changes.insert("DEPTNAME", deptName(dept, QStringLiteral("pcs"), pcs));
    }
    if (request.hasField(QStringLiteral("jq")))
        changes.insert("JQNAME", deptName(dept, QStringLiteral("jq"), jq));
    // By name, ZRQ is looked up from the name together with the request's jq; by id, ZRQNAME is
    // looked up from the id.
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

} // namespace kestrune::devserver
