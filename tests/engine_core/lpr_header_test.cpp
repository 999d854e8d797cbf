/*
 * Builds LPR_Config and LPR_Result in C++ and checks that their sizes match the sizes the C file
 * reports. It also pins the config size and the offsets of two result fields.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/lpr.h"

extern "C" int kestrune_lpr_config_size_from_c(void);
extern "C" int kestrune_lpr_result_size_from_c(void);

TEST(PublicHeader, RecordsHaveTheSameLayoutInCAndCpp) {
    EXPECT_EQ(sizeof(LPR_Config), 36u); // nine 32-bit words
    EXPECT_EQ(kestrune_lpr_config_size_from_c(), static_cast<int>(sizeof(LPR_Config)));
    EXPECT_EQ(kestrune_lpr_result_size_from_c(), static_cast<int>(sizeof(LPR_Result)));
    EXPECT_EQ(offsetof(LPR_Result, left), 20u);
    EXPECT_EQ(offsetof(LPR_Result, confidence), 36u);
}
