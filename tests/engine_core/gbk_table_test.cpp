/*
 * Checks the Chinese class table kChineseClasses. Chosen entries must hold the expected two GBK
 * bytes with zero padding and the expected UTF-8 text. The first kProvinceCount entries are the
 * provinces in a fixed order, which FindProvince maps back to their index. All entries are
 * distinct two-byte characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/gbk_table.h"

namespace lpr {
namespace {

TEST(GbkTable, HoldsThePublishedCodes) {
    struct Case {
        int index;
        uint8_t first;
        uint8_t second;
        const char *utf8;
    };
    const Case cases[] = {
        {0, 0xBE, 0xA9, "京"},
        {kClassHongKong, 0xB8, 0xDB, "港"},
        {kClassLearner, 0xD1, 0xA7, "学"},
        {kClassPolice, 0xBE, 0xAF, "警"},
        {kClassTrailer, 0xB9, 0xD2, "挂"},
        {27, 0xD4, 0xC1, "粤"},
    };
    for (const Case &c : cases) {
        const Gbk_Char &entry = kChineseClasses[c.index];
        EXPECT_EQ(entry.gbk[0], c.first) << c.utf8;
        EXPECT_EQ(entry.gbk[1], c.second) << c.utf8;
        EXPECT_EQ(entry.gbk[2], 0);
        EXPECT_EQ(entry.gbk[3], 0);
        EXPECT_STREQ(reinterpret_cast<const char *>(entry.utf8), c.utf8);
    }
    // GbkCharCode puts the first byte low: bytes 0xBE, 0xA9 give 0xA9BE.
    EXPECT_EQ(GbkCharCode(kChineseClasses[0]), 0xA9BE);
}

TEST(GbkTable, ProvincesComeFirstInTableOrder) {
    const std::string provinces = "京津沪冀黑吉辽豫晋陕宁甘新蒙青藏川贵湘鄂闽苏浙皖鲁桂云粤琼渝赣";
    // Each of these characters takes three bytes in UTF-8, so entry i is the substring at 3 i.
    ASSERT_EQ(provinces.size(), 3u * kProvinceCount);
    for (int i = 0; i < kProvinceCount; ++i) {
        EXPECT_EQ(provinces.substr(3 * i, 3),
                  std::string(reinterpret_cast<const char *>(kChineseClasses[i].utf8)))
            << i;
        EXPECT_EQ(FindProvince(kChineseClasses[i].gbk), i);
    }
    // Every entry is a distinct two-byte GBK character.
    for (int i = 0; i < kChineseClassCount; ++i) {
        // A GBK lead byte is at least 0x81, so each entry is a two-byte character.
        EXPECT_GE(kChineseClasses[i].gbk[0], 0x81);
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(std::memcmp(kChineseClasses[i].gbk, kChineseClasses[j].gbk, 2), 0);
        }
    }
    // An entry that is not a province gives -1.
    EXPECT_EQ(FindProvince(kChineseClasses[kClassPolice].gbk), -1);
}

} // namespace
} // namespace lpr
