/*
 * Checks UserDept::modelObjectWithDictionary, which reads the "id", "name" and "fullid" keys of a
 * map into deptId, name and fullid. A missing key leaves its field empty, any non-map input leaves
 * all three empty, and idIsText records whether the id came as text (true for "11", false for the
 * number 10, which still reads as "10").
 */
#include <gtest/gtest.h>

#include <QVariantMap>

#include "ui/user_dept.h"

namespace kestrune::test {
namespace {

TEST(UserDept, TakesTheThreeKeys) {
    const UserDept item = UserDept::modelObjectWithDictionary(
        QVariantMap{{"id", "11"}, {"name", QStringLiteral("城东分局")}, {"fullid", "10,11"}});
    EXPECT_EQ(item.deptId, "11");
    EXPECT_EQ(item.name, QStringLiteral("城东分局"));
    EXPECT_EQ(item.fullid, "10,11");
    EXPECT_TRUE(item.idIsText);
}

TEST(UserDept, MissingKeysAndOtherValuesStayEmpty) {
    const UserDept noFullid =
        UserDept::modelObjectWithDictionary(QVariantMap{{"id", "1"}, {"name", "a"}});
    EXPECT_TRUE(noFullid.fullid.isEmpty());
    for (const QVariant &notADictionary :
         {QVariant(), QVariant(QStringLiteral("x")), QVariant(QVariantList{1, 2}), QVariant(3)}) {
        const UserDept item = UserDept::modelObjectWithDictionary(notADictionary);
        EXPECT_TRUE(item.deptId.isEmpty());
        EXPECT_TRUE(item.name.isEmpty());
        EXPECT_TRUE(item.fullid.isEmpty());
    }
}

TEST(UserDept, NumericIdIsMarked) {
    const UserDept item =
        UserDept::modelObjectWithDictionary(QVariantMap{{"id", 10}, {"name", "a"}});
    EXPECT_EQ(item.deptId, "10");
    EXPECT_FALSE(item.idIsText);
}

} // namespace
} // namespace kestrune::test
