/*
 * Feeds parsed replies to handleResponse and checks which pass the reply convention and what
 * NetError and tip each failure carries. parse turns a null pointer into no reply and keeps arrays
 * as arrays, so the case that is not an object reaches handleResponse too.
 */
#include "net/reply_convention.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "net/app_settings.h"
#include "net/user_feedback.h"

namespace kestrune::test {
namespace {

struct ConventionCase {
    const char *name;
    const char *replyJson; // nullptr: no reply at all
    bool passes;
    qint64 code;
    bool hasDetails;
    std::optional<QString> text;
};

JsonReply parse(const char *json) {
    if (!json)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Only code 1 passes, whether it is a number, numeric text or a fraction truncated toward zero
// (1.9 gives 1, -1.5 gives -1). A failure whose reply is an object has details and a tip from msg:
// text as it is, 42 as "42", and empty when msg is null or missing. Without an object there are no
// details and no tip.
TEST(ReplyConvention, JudgesEveryKindOfCode) {
    const ConventionCase cases[] = {
        {"number one", R"({"code":1})", true, 0, false, std::nullopt},
        {"text one", R"({"code":"1"})", true, 0, false, std::nullopt},
        {"fraction truncates", R"({"code":1.9})", true, 0, false, std::nullopt},
        {"zero", R"({"code":0})", false, 0, true, QString()},
        {"refusal with msg", R"({"code":2,"msg":"账号已停用"})", false, 2, true,
         QStringLiteral("账号已停用")},
        {"code 3 with msg x", R"({"code":3,"msg":"x"})", false, 3, true, QStringLiteral("x")},
        {"leading integer of text", R"({"code":"2 errors","msg":"m"})", false, 2, true,
         QStringLiteral("m")},
        {"text without integer", R"({"code":"abc"})", false, 0, true, QString()},
        {"negative fraction", R"({"code":-1.5})", false, -1, true, QString()},
        {"missing code", R"({"msg":"no code"})", false, 0, true, QStringLiteral("no code")},
        {"null code", R"({"code":null})", false, 0, true, QString()},
        {"null msg", R"({"code":4,"msg":null})", false, 4, true, QString()},
        {"number msg", R"({"code":4,"msg":42})", false, 4, true, QStringLiteral("42")},
        {"not an object", R"([1,2,3])", false, 0, false, std::nullopt},
        {"no reply", nullptr, false, 0, false, std::nullopt},
    };
    for (const ConventionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NetError> error = handleResponse(parse(c.replyJson), false);
        ASSERT_EQ(!error.has_value(), c.passes);
        if (c.passes)
            continue;
        EXPECT_EQ(error->domain, appSettings().baseUrl());
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->hasDetails, c.hasDetails);
        EXPECT_EQ(tipFromError(error), c.text);
    }
}

// The details hold the whole reply as a variant map, so nested data survives; JSON numbers come
// back as doubles, hence 1.0.
TEST(ReplyConvention, DetailsAreTheWholeReply) {
    const std::optional<NetError> error =
        handleResponse(parse(R"({"code":2,"msg":"m","data":{"a":1}})"), false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->details.value(QStringLiteral("data")).toMap().value(QStringLiteral("a")),
              QVariant(1.0));
}

// true counts as 1, and leading spaces and a sign are accepted while trailing text is ignored.
// Overflow clamps to the qint64 maximum, and an object gives 0.
TEST(ReplyConvention, IntegerValueOfCode) {
    EXPECT_EQ(integerValueOfCode(QJsonValue(true)), 1);
    EXPECT_EQ(integerValueOfCode(QJsonValue(QStringLiteral("  +7x"))), 7);
    EXPECT_EQ(integerValueOfCode(QJsonValue(QStringLiteral("-3"))), -3);
    EXPECT_EQ(integerValueOfCode(QJsonValue(QStringLiteral("99999999999999999999999"))),
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(integerValueOfCode(QJsonValue(QJsonObject())), 0);
}

} // namespace
} // namespace kestrune::test
