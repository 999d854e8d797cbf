// The records behind the account screens: the registration form, the department cascade,
// the profile record and what the profile view shows of it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "account/dept_cascade.h"
#include "account/login.h"
#include "account/member_info.h"
#include "account/profile_rows.h"
#include "account/register.h"

namespace kestrune::test {
namespace {

// Parses the text and returns its top-level object. Invalid JSON, or JSON that is not an object,
// gives an empty object.
QJsonValue json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// ---- Registration form ----

TEST(RegisterForm, ChecksInOrder) {
    // An eleven-digit number that passes the telephone check, shared by the cases that test later
    // checks.
    const QString ok = QStringLiteral("13800138000");
    // Each case holds the form's inputs and the first tip expected, or nullopt when every check
    // passes. The table shows the order of the checks: the all-empty case expects the telephone
    // tip, and the valid-telephone case with both other fields empty expects the password tip. So
    // the telephone is checked first, then the password, then the name.
    struct Case {
        QString tel, password, name;
        std::optional<QString> tip;
    } cases[] = {
        {"", "", "", "请输入有效的手机号码"},
        {"1380013800", "abcdef", "王", "请输入有效的手机号码"}, // ten digits
        {"12800138000", "abcdef", "王", "请输入有效的手机号码"},
        {ok, "", "", "请输入6~18位的密码"},
        {ok, "abcde", "王", "请输入6~18位的密码"},                // 5
        {ok, "abcdefghij_123456789", "王", "请输入6~18位的密码"}, // 19
        {ok, "abc def", "王", "请输入6~18位的密码"},
        {ok, "密码abcdef", "王", "请输入6~18位的密码"},
        {ok, "abcdef", "", "请入名字"},
        {ok, "abc_12", "王", std::nullopt},             // 6
        {ok, "abcdefghij_1234567", "王", std::nullopt}, // 18
    };
    for (const Case &c : cases) {
        // A fresh form per case keeps fields from carrying over between cases. username is simply
        // given the telephone text.
        Register form;
        form.telNumber = c.tel;
        form.username = c.tel;
        form.password = c.password;
        form.showname = c.name;
        // The streamed telephone and password identify which case failed.
        EXPECT_EQ(form.goToRegisterTip(), c.tip)
            << c.tel.toStdString() << " / " << c.password.toStdString();
    }
}

TEST(RegisterForm, SixteenFieldsAllText) {
    const Register untouched;
    // Even an untouched form yields all sixteen keys, each a QString, so missing input is sent as
    // empty text rather than dropped.
    const QVariantMap params = untouched.toParams();
    const QStringList keys = {"username",   "password",   "telNumber", "sex", "showname", "cardId",
                              "bankcardNo", "tuijianren", "bankName",  "zrq", "usertype", "mjjh",
                              "pcs",        "jq",         "fj",        "os"};
    ASSERT_EQ(params.size(), 16);
    for (const QString &key : keys) {
        ASSERT_TRUE(params.contains(key)) << key.toStdString();
        EXPECT_EQ(params.value(key).typeId(), QMetaType::QString) << key.toStdString();
    }
    // usertype defaults to 1 and os has a fixed value. The listed fields stay empty, including
    // username, which is never filled here.
    EXPECT_EQ(params.value("usertype"), "1");
    EXPECT_EQ(params.value("os"), "iOS");
    for (const char *empty : {"sex", "cardId", "mjjh", "fj", "pcs", "jq", "zrq", "username"})
        EXPECT_EQ(params.value(empty), "") << empty;
}

// ---- Department cascade ----

const char *kDocument = R"({
  "fj":  {"10": [{"id": "1001", "name": "城东分局", "fullid": "10.1001"},
                 {"id": "1002", "name": "城西分局"}]},
  "pcs": {"1001": [{"id": "100101", "name": "东门派出所"}, {"id": "100102", "name": "南湖派出所"}],
          "1002": []},
  "jq":  {"100101": [{"id": "10010101", "name": "东门第一警区"}]},
  "zrq": {"10010101": [{"id": "1001010101", "name": "人民路责任区"},
                       {"id": null, "name": 7}]}
})";

// Collects the names of a listing. No listing and an empty listing both give an empty list, so
// tests that must tell them apart call has_value directly.
QStringList names(const std::optional<QList<UserDept>> &items) {
    QStringList out;
    for (const UserDept &item : items.value_or(QList<UserDept>()))
        out << item.name;
    return out;
}

// Each choice makes the next level's list from that level's document member, keyed by the chosen
// id. Units come from pcs under the sub-bureau id, police areas from jq under the unit id, and
// responsible areas from zrq under the police-area id. Sub-bureaux need no choice, since they are
// read from one fixed entry of fj.
TEST(DeptCascade, ChoicesFillSlotsAndClearTheLevelsBelow) {
    DeptCascade cascade;
    cascade.setDocument(json(kDocument));
    // Nothing chosen: only the person types and the sub-bureaux.
    EXPECT_EQ(cascade.listFor(kPersonType)->size(), 9);
    EXPECT_EQ(names(cascade.listFor(kSubBureau)), QStringList({"城东分局", "城西分局"}));
    EXPECT_FALSE(cascade.listFor(kUnit).has_value());

    // Choosing id 1001 lists the two pcs entries under 1001. Each further choice opens the next
    // level, down to the responsible area.
    cascade.choose(kSubBureau, cascade.listFor(kSubBureau)->at(0));
    EXPECT_EQ(names(cascade.listFor(kUnit)), QStringList({"东门派出所", "南湖派出所"}));
    cascade.choose(kUnit, cascade.listFor(kUnit)->at(0));
    cascade.choose(kPoliceArea, cascade.listFor(kPoliceArea)->at(0));
    cascade.choose(kResponsibleArea, cascade.listFor(kResponsibleArea)->at(0));
    EXPECT_EQ(cascade.slot(kResponsibleArea)->name, "人民路责任区");
    EXPECT_EQ(cascade.slot(kPoliceArea)->deptId, "10010101"); // nothing above changed

    // The same sub-bureau again still clears the three levels below.
    cascade.choose(kSubBureau, cascade.listFor(kSubBureau)->at(0));
    EXPECT_EQ(cascade.slot(kSubBureau)->deptId, "1001");
    for (int level : {kUnit, kPoliceArea, kResponsibleArea})
        EXPECT_FALSE(cascade.slot(level).has_value()) << level;
    // A sub-bureau without units lists nothing (an empty list, not none).
    cascade.choose(kSubBureau, cascade.listFor(kSubBureau)->at(1));
    ASSERT_TRUE(cascade.listFor(kUnit).has_value());
    EXPECT_TRUE(cascade.listFor(kUnit)->isEmpty());

    // The first two levels share one placeholder title, while the other two levels each have their
    // own.
    EXPECT_EQ(DeptCascade::placeholderTitle(kSubBureau), "请选择单位");
    EXPECT_EQ(DeptCascade::placeholderTitle(kUnit), "请选择单位");
    EXPECT_EQ(DeptCascade::placeholderTitle(kPoliceArea), "请选择警区");
    EXPECT_EQ(DeptCascade::placeholderTitle(kResponsibleArea), "请选择负责区");
}

TEST(DeptCascade, LookupsThatFindNothing) {
    UserDept parent;
    parent.deptId = QStringLiteral("1001");
    // Every case must give no listing at all, rather than an empty one. The causes are a missing
    // or non-object document, a member or entry of the wrong JSON type, or a key absent from fj.
    // The last case asks for police areas with the full document, but their parent level, the
    // unit, was never set.
    struct Case {
        const char *what;
        QJsonValue document;
        int level;
    } cases[] = {
        {"no document", QJsonValue(), kSubBureau},
        {"document not an object", QJsonArray{1, 2}, kSubBureau},
        {"missing member", json(R"({"pcs": {}})"), kSubBureau},
        {"member of another kind", json(R"({"fj": [1, 2]})"), kSubBureau},
        {"entry of another kind", json(R"({"fj": {"10": {"id": "1"}}})"), kSubBureau},
        {"missing key", json(R"({"fj": {"11": []}})"), kSubBureau},
        {"empty parent slot", json(kDocument), kPoliceArea},
    };
    for (const Case &c : cases) {
        DeptCascade cascade;
        cascade.setDocument(c.document);
        cascade.setSlot(kSubBureau, parent);
        EXPECT_FALSE(cascade.listFor(c.level).has_value()) << c.what;
        // The person types never depend on the document.
        EXPECT_EQ(cascade.listFor(kPersonType)->size(), 9) << c.what;
    }
}

// An id that is a JSON number still lists the item by name. That number is not read as the text
// 1001, though, so the pcs entry keyed 1001 is not found and the id sent is empty.
TEST(DeptCascade, NumericIdsListButFindNoChildrenAndAreNotSent) {
    DeptCascade cascade;
    cascade.setDocument(json(R"({"fj": {"10": [{"id": 1001, "name": "城东分局"}]},
                                 "pcs": {"1001": [{"id": "100101", "name": "东门派出所"}]}})"));
    const auto bureaux = cascade.listFor(kSubBureau);
    ASSERT_EQ(names(bureaux), QStringList({"城东分局"}));
    cascade.choose(kSubBureau, bureaux->at(0));
    EXPECT_FALSE(cascade.listFor(kUnit).has_value());
    EXPECT_EQ(sendableId(bureaux->at(0)), "");

    // Null ids and names that are not text are sent as "".
    DeptCascade other;
    other.setDocument(json(kDocument));
    UserDept area;
    area.deptId = QStringLiteral("10010101");
    other.setSlot(kPoliceArea, area);
    // Entry 1 of the responsible areas has a null id and a numeric name.
    const UserDept odd = other.listFor(kResponsibleArea)->at(1);
    EXPECT_EQ(sendableId(odd), "");
    EXPECT_EQ(sendableName(odd), "");
}

TEST(DeptCascade, PersonTypes) {
    // personTypes gives nine entries with text ids counting up from 1. personTypeName maps an id
    // back to its name, and gives none for an id outside the list.
    const QList<UserDept> types = personTypes();
    ASSERT_EQ(types.size(), 9);
    EXPECT_EQ(types.first().name, "群众");
    EXPECT_EQ(types.first().deptId, "1");
    EXPECT_EQ(types.at(7).name, "辅警");
    EXPECT_EQ(types.at(7).deptId, "8");
    EXPECT_EQ(personTypeName("9"), std::optional<QString>("民警"));
    EXPECT_FALSE(personTypeName("10").has_value());
    // orginData needs a JSON array, so an object gives none. An element that is not an object
    // still becomes an entry with an empty id, so the count matches the array.
    EXPECT_FALSE(orginData(QJsonObject()).has_value());
    const auto items = orginData(QJsonArray{QJsonObject{{"id", "1"}}, 5});
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(1).deptId, "");
}

// ---- Profile record ----

TEST(MemberInfoRecord, FieldMapping) {
    // Parsed from reply text, so long numbers go through the JSON parser as they would.
    const QJsonValue data = json(R"({
        "ID": 17, "SEX": null, "sex": "女", "SHOWNAME": "王警官",
        "BANKCARD_NO": 6222020200112233445, "CARD_ID": "11010119800101001X",
        "TEL_NUMBER": 13800138000, "USERTYPE": 9, "UP_TIME": 1.5,
        "DEP_CODE": 100000000000000000000, "IMAGEURL": "avatar17.png",
        "MJJH": [1], "USER_JOB": {"a": 1}, "STATUS": true, "UNKNOWN": "x"})");
    // fromData keeps each known field as text. Whole numbers print in full without an exponent,
    // even 1e20. Fractions keep their digits, and booleans become true or false. Null, arrays and
    // objects stay absent, and keys match only in upper case.
    const std::optional<MemberInfo> info = MemberInfo::fromData(data);
    ASSERT_TRUE(info);
    struct Case {
        const char *field;
        std::optional<QString> text;
    } cases[] = {
        {"ID", "17"},
        {"SEX", std::nullopt}, // null stays absent; the lower-case key is ignored
        {"SHOWNAME", "王警官"},
        {"BANKCARD_NO", "6222020200112233445"},
        {"CARD_ID", "11010119800101001X"},
        {"TEL_NUMBER", "13800138000"},
        {"USERTYPE", "9"},
        {"UP_TIME", "1.5"},
        {"DEP_CODE", "100000000000000000000"},
        {"IMAGEURL", "avatar17.png"},
        {"MJJH", std::nullopt},
        {"USER_JOB", std::nullopt},
        {"STATUS", "true"},
        {"PASSWORD", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(info->value(QString::fromLatin1(c.field)), c.text) << c.field;
    EXPECT_FALSE(info->value("UNKNOWN").has_value());
    // Fields outside the 37 known names, such as UNKNOWN, are not kept.
    EXPECT_EQ(MemberInfo::fieldNames().size(), 37);

    // Anything other than a JSON object gives no record.
    EXPECT_FALSE(MemberInfo::fromData(QJsonValue()).has_value());
    EXPECT_FALSE(MemberInfo::fromData(QJsonArray()).has_value());
    EXPECT_FALSE(MemberInfo::fromData(QJsonValue(QStringLiteral("x"))).has_value());
}

TEST(MemberInfoRecord, UpdateFields) {
    // toParams reads user_id from the stored login, so a login with id 17 is recorded first.
    Login::doLogin(QJsonValue(QJsonObject{{"userid", 17}, {"username", "13800138000"}}));
    const QStringList keys = {"telNumber",  "sex",     "showname", "cardId",  "bankcardNo",
                              "usertype",   "fj",      "pcs",      "jq",      "zrq",
                              "tuijianren", "user_id", "id",       "bankName"};
    // A default record still sends fourteen keys. usertype falls back to 1, user_id comes from the
    // stored login, and all the rest are empty text.
    const QVariantMap empty = MemberInfo().toParams();
    ASSERT_EQ(empty.size(), 14);
    for (const QString &key : keys) {
        const QString expected = key == "usertype" ? "1" : key == "user_id" ? "17" : "";
        EXPECT_EQ(empty.value(key), expected) << key.toStdString();
    }

    // Upper-case fields such as ID, BANKCARD_NO and ZRQ are sent under the update keys id,
    // bankcardNo and zrq.
    MemberInfo info = *MemberInfo::fromData(json(R"({"ID": 17, "USERTYPE": "",
        "BANKCARD_NO": 6222020200112233445, "FJNAME": "城东分局", "IMAGEURL": "a.png",
        "ZRQ": "1001010101", "PASSWORD": "secret"})"));
    const QVariantMap params = info.toParams();
    EXPECT_EQ(params.keys(), empty.keys()); // never FJNAME, IMAGEURL, PASSWORD, ...
    EXPECT_EQ(params.value("id"), "17");
    EXPECT_EQ(params.value("usertype"), ""); // the empty text is sent as it is
    EXPECT_EQ(params.value("bankcardNo"), "6222020200112233445");
    EXPECT_EQ(params.value("zrq"), "1001010101");
    // setValue changes what the next toParams sends.
    info.setValue("USERTYPE", QStringLiteral("9"));
    EXPECT_EQ(info.toParams().value("usertype"), "9");
    EXPECT_FALSE(info.modifyTip().has_value());

    Login::doLogin(QJsonValue(QJsonObject{{"username", "x"}})); // no user id stored
    EXPECT_EQ(MemberInfo().toParams().value("user_id"), "");
}

TEST(ProfileRowsShown, AbsentValuesAndAvatar) {
    const QString base = QStringLiteral("http://127.0.0.1:8417/imgs/");
    // A default record shows a fixed default text for an absent SEX, an empty second cell in the
    // first section, and seven entries in the second section. A present but empty SEX shows empty
    // instead of the default.
    const auto rows = ProfileRows::contents(MemberInfo(), base);
    EXPECT_EQ(rows.at(0).at(2), "男");
    EXPECT_EQ(rows.at(0).at(1), "");
    EXPECT_EQ(rows.at(1).size(), 7);
    const auto emptySex =
        ProfileRows::contents(*MemberInfo::fromData(json(R"({"SEX": ""})")), base);
    EXPECT_EQ(emptySex.at(0).at(2), "");
    EXPECT_EQ(ProfileRows::titles().at(0).at(0), "头像");
    for (const QStringList &section : ProfileRows::titles())
        EXPECT_FALSE(section.join(QString()).contains("推荐人"));

    // avatarUrl gives an empty URL for an absent or empty name. Otherwise it appends the name to
    // the base path, encoded so that the space and the # stay in the path instead of starting a
    // fragment.
    EXPECT_TRUE(avatarUrl(base, std::nullopt).isEmpty());
    EXPECT_TRUE(avatarUrl(base, QString()).isEmpty());
    EXPECT_EQ(avatarUrl(base, QStringLiteral("avatar17.png")).toString(),
              "http://127.0.0.1:8417/imgs/avatar17.png");
    const QUrl odd = avatarUrl(base, QStringLiteral("头像/my pic#1.png"));
    EXPECT_TRUE(odd.isValid());
    EXPECT_EQ(odd.path(QUrl::FullyDecoded), "/imgs/头像/my pic#1.png");
    EXPECT_TRUE(odd.fragment().isEmpty());
}

} // namespace
} // namespace kestrune::test
