// Runs in a process of its own: no engine has been created here.
#include <gtest/gtest.h>

#include <vector>

#include "engine/lpr.h"

TEST(LprBeforeAnyEngine, RecognizeIsRefused) {
    std::vector<unsigned char> image(200 * 100 * 3, 0);
    LPR_Result results[4]{};
    EXPECT_EQ(LPR_RecognizeImage(image.data(), 200, 100, results, nullptr, nullptr), -1);
}
