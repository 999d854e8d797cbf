/*
 * Tests CartStatic. create() fills the cellular fields from a reader that each test may replace
 * and gives the record a fresh uuid. toParams() turns a record into a sixteen-entry form map, and
 * formValueText gives each value's wire text. The fixture clears the injected reader after every
 * test. The last two tests cover deriving a network code from an operator code and reading the
 * modem directly.
 */
#include "collection/cart_static.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "account/login.h"
#include "collection/cellular_info.h"
#include "net/form_data.h"
#include "tests/collection/cart_records.h"

namespace kestrune::test {
namespace {

class CartStaticTest : public ::testing::Test {
protected:
    // Clearing the injected reader keeps one test's fake modem answer from reaching later tests.
    void TearDown() override { setCellularReaderForTesting(nullptr); }
};

TEST_F(CartStaticTest, CreationReadsTheModemAndMakesAnUpperCaseUuid) {
    setCellularReaderForTesting([] { return CellularReading{QStringLiteral("01"), 61}; });
    const CartStatic r = CartStatic::create();
    EXPECT_EQ(r.mnc, QStringLiteral("01"));
    EXPECT_EQ(r.bsss, 61);
    // uuid is optional, so ASSERT stops the test before the dereferences below if it is missing.
    ASSERT_TRUE(r.uuid);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(*r.uuid)
            .hasMatch())
        << r.uuid->toStdString();
    EXPECT_NE(CartStatic::create().uuid, r.uuid);
    for (const auto &text :
         {r.carCode, r.carColor, r.autoCarCode, r.autoCarColor, r.address, r.note, r.lac, r.cid})
        EXPECT_EQ(text, QStringLiteral(""));
    EXPECT_FALSE(r.lon || r.lat || r.time);
    EXPECT_TRUE(r.img1.isNull());
    EXPECT_FALSE(r.isUploading);
}

TEST_F(CartStaticTest, WithoutAModemOrASignedInUserTheFormSaysSo) {
    setCellularReaderForTesting([] { return CellularReading{}; });
    Login::doLogin(QJsonObject{{"code", 1}, {"success", true}}); // a user without an id
    const QVariantMap form = CartStatic::create().toParams(QVariant());
    EXPECT_EQ(form.value(QStringLiteral("mnc")), QStringLiteral(""));
    // create() stores the reading's 0 as a present bsss, so it travels as "0". A
    // default-constructed record leaves bsss unset, and the unset value travels as empty text (see
    // AbsentValuesTravelAsEmptyTexts).
    EXPECT_EQ(form.value(QStringLiteral("bsss")), 0);
    EXPECT_EQ(formValueText(form.value(QStringLiteral("bsss"))), "0");
    // user_id comes from the null QVariant passed to toParams, and creater comes from the record.
    // Under this login both must come out as empty text.
    EXPECT_EQ(form.value(QStringLiteral("user_id")), QStringLiteral(""));
    EXPECT_EQ(form.value(QStringLiteral("creater")), QStringLiteral(""));
}

TEST_F(CartStaticTest, FormHasSixteenEntriesWithTheirTexts) {
    const QVariantMap form = filledRecord().toParams(QVariant(QStringLiteral("88")));
    ASSERT_EQ(form.size(), 16);
    struct Case {
        const char *key;
        QByteArray wire;
    };
    const Case cases[] = {
        {"user_id", "88"}, // the user signed in now, not the maker
        {"carCode", "粤B12345"},
        {"carColor", "黄牌"},
        {"autoCarCode", "粤B12345"},
        {"autoCarColor", "黄牌"},
        {"address", "深圳市福田区深南大道"},
        {"note", "路边"},
        {"mnc", "00"},
        {"lac", ""},
        {"cid", ""},
        {"bsss", "73"},
        {"creater", "17"},
        {"uuid", "0E4C2F5A-0B1D-4C7E-9A51-6F1E2D3C4B5A"},
        {"lon", "114.0579"},
        {"lat", "22.5431"},
        {"takepictime", "2026-03-08 14:05:09"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(form.contains(QString::fromLatin1(c.key)));
        EXPECT_EQ(formValueText(form.value(QString::fromLatin1(c.key))), c.wire);
    }
    // The coordinates must stay float in the map rather than become double.
    EXPECT_EQ(form.value(QStringLiteral("lon")).typeId(), QMetaType::Float);
    EXPECT_EQ(form.value(QStringLiteral("lat")).typeId(), QMetaType::Float);
}

TEST_F(CartStaticTest, AbsentValuesTravelAsEmptyTexts) {
    // A default-constructed record has nothing set, so each of its sixteen entries, numbers
    // included, must render as empty text.
    const QVariantMap form = CartStatic().toParams(QVariant());
    ASSERT_EQ(form.size(), 16);
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        EXPECT_EQ(formValueText(*it), "") << it.key().toStdString();
}

TEST_F(CartStaticTest, TakePicTimeIsZeroPaddedTwentyFourHourLocalTime) {
    struct Case {
        QDateTime time;
        const char *text;
    };
    // The second case checks zero padding of a three-digit year (987 becomes 0987) and of month,
    // day and hour. The third checks the 24-hour clock at its last second.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 8), QTime(14, 5, 0)), "2026-03-08 14:05:00"},
        {QDateTime(QDate(987, 1, 2), QTime(3, 4, 5)), "0987-01-02 03:04:05"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "2026-12-31 23:59:59"},
        // A time kept in UTC shows in the device's zone.
        {QDateTime(QDate(2026, 3, 8), QTime(6, 5, 0), Qt::UTC), nullptr},
    };
    for (const Case &c : cases) {
        CartStatic r;
        r.time = c.time;
        const QString text = r.toParams(QVariant()).value(QStringLiteral("takepictime")).toString();
        const QString expected =
            c.text ? QString::fromUtf8(c.text)
                   : c.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(text, expected);
    }
}

TEST_F(CartStaticTest, OperatorCodesGiveTheirNetworkCode) {
    // The network code is whatever follows the three-digit country code: 46000 gives 00 and 310260
    // gives 260. Empty input or a non-digit gives nullopt.
    EXPECT_EQ(mncFromOperatorCode(QStringLiteral("46000")), QStringLiteral("00"));
    EXPECT_EQ(mncFromOperatorCode(QStringLiteral("310260")), QStringLiteral("260"));
    EXPECT_EQ(mncFromOperatorCode(QString()), std::nullopt);
    EXPECT_EQ(mncFromOperatorCode(QStringLiteral("46A00")), std::nullopt);
}

TEST_F(CartStaticTest, ReadingTheModemWithoutOneGivesNothingAndZero) {
    // This machine (and CI) has no ModemManager modem: nothing fails.
    const CellularReading reading = readCellularInfo();
    // The test only covers the case with no modem, so it skips rather than fails where one
    // answers.
    if (reading.mnc)
        GTEST_SKIP() << "a modem is present";
    EXPECT_EQ(reading.signalStrength, 0);
}

} // namespace
} // namespace kestrune::test
