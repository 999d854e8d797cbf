/*
 * Tests the public LPR API on top of the driver. LPR_CreateEngine is checked for the
 * configurations it refuses and for how it fills Engine_Settings. LPR_RecognizeImage is checked
 * for its own size limits, its refusals, how driver refusals and found plates become results, and
 * the frame limits of the video run modes. Plates come from FindPlates, installed with the global
 * SetCandidatePass hook and cleared in TearDown. Another engine's maxPlates can lower what an
 * existing handle reports but not raise it past that handle's own count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "engine/engine_handle.h"
#include "engine/lpr.h"

namespace lpr {
namespace {

// What the engine bridge passes.
LPR_Config BridgeConfig() {
    // Allows four plates, widths 70 to 400 and 2000 x 2000 frames, with the default province bytes
    // the GBK table gives for 京; tests change single fields from here.
    LPR_Config config{0, 0, 1, 4, 70, 400, 2000, 2000, {'\xBE', '\xA9', 0, 0}};
    return config;
}

TEST(LprCreateEngine, CreatesAndFreesManyTimes) {
    // 100 create and free cycles, the first three with run modes 0, 1 and 2.
    for (int i = 0; i < 100; ++i) {
        LPR_Config config = BridgeConfig();
        config.runMode = i < 3 ? i : 0;
        LPR_Handle *handle = LPR_CreateEngine(&config);
        ASSERT_NE(handle, nullptr) << i;
        LPR_FreeEngine(handle);
    }
    // Freeing a null handle must be accepted.
    LPR_FreeEngine(nullptr);
}

// Each case changes one field of the bridge configuration. Plate widths of 0 or above 3000 are
// refused, and so is a minimum above the maximum. Pixel formats must be 0 to 2, run modes 0 to 2
// and plates at least one. Field modes -1 and 2 are refused. Run modes 1 and 2 need a frame that
// is present and not too large.
TEST(LprCreateEngine, RefusesConfigurationsItCannotServe) {
    struct Case {
        const char *name;
        void (*change)(LPR_Config &);
        bool accepted;
    };
    const Case cases[] = {
        {"bridge configuration", [](LPR_Config &) {}, true},
        {"min width 0", [](LPR_Config &c) { c.minPlateWidth = 0; }, false},
        {"max width 0", [](LPR_Config &c) { c.maxPlateWidth = 0; }, false},
        {"min above max", [](LPR_Config &c) { c.minPlateWidth = 401; }, false},
        {"min equals max", [](LPR_Config &c) { c.minPlateWidth = 400; }, true},
        {"pixel format -1", [](LPR_Config &c) { c.pixelFormat = -1; }, false},
        {"pixel format 3", [](LPR_Config &c) { c.pixelFormat = 3; }, false},
        {"planar pixels", [](LPR_Config &c) { c.pixelFormat = 2; }, true},
        {"no plates", [](LPR_Config &c) { c.maxPlates = 0; }, false},
        {"tracking 2000 x 2000", [](LPR_Config &c) { c.runMode = 1; }, true},
        {"tracking frame too large for stack B",
         [](LPR_Config &c) {
             c.runMode = 1;
             c.frameWidth = 6000;
             c.frameHeight = 6000;
         },
         false},
        {"tracking frame whose size wraps 32 bits",
         [](LPR_Config &c) {
             c.runMode = 1;
             c.frameWidth = 40000;
             c.frameHeight = 40000;
         },
         false},
        {"voting slots", [](LPR_Config &c) { c.runMode = 2; }, true},
        {"run mode -1", [](LPR_Config &c) { c.runMode = -1; }, false},
        {"run mode 3", [](LPR_Config &c) { c.runMode = 3; }, false},
        {"field mode 1", [](LPR_Config &c) { c.fieldMode = 1; }, true},
        {"field mode -1", [](LPR_Config &c) { c.fieldMode = -1; }, false},
        {"field mode 2", [](LPR_Config &c) { c.fieldMode = 2; }, false},
        {"plates up to the widest image", [](LPR_Config &c) { c.maxPlateWidth = 3000; }, true},
        {"plates wider than any image", [](LPR_Config &c) { c.maxPlateWidth = 3001; }, false},
        {"plates whose width overflows the locator",
         [](LPR_Config &c) { c.maxPlateWidth = 0x7fffffff; }, false},
        {"voting slots without a frame",
         [](LPR_Config &c) {
             c.runMode = 2;
             c.frameWidth = 0;
         },
         false},
    };
    for (const Case &c : cases) {
        LPR_Config config = BridgeConfig();
        c.change(config);
        LPR_Handle *handle = LPR_CreateEngine(&config);
        // Refused handles are null and still go to LPR_FreeEngine, which must take them.
        EXPECT_EQ(handle != nullptr, c.accepted) << c.name;
        LPR_FreeEngine(handle);
    }
    EXPECT_EQ(LPR_CreateEngine(nullptr), nullptr);
}

// Maps the configuration onto Engine_Settings. Field mode 1 gives fieldOption 1 and rowStep 2.
// Pixel format 0 gives the BGR layout, while the bridge's format gives RGB, and run mode 1 turns
// motionOption on. The default province becomes its GBK code with the first byte low, or 0 when it
// is no province. Image limits stay at 4000 x 4000 whatever the frame size.
TEST(LprCreateEngine, FillsTheSettingsFromTheConfiguration) {
    LPR_Config config = BridgeConfig();
    config.fieldMode = 1;
    config.pixelFormat = 0;
    LPR_Handle *handle = LPR_CreateEngine(&config);
    ASSERT_NE(handle, nullptr);
    const Engine_Settings &s = *handle->settings;
    EXPECT_EQ(s.minPlateWidth, 70);
    EXPECT_EQ(s.maxPlateWidth, 400);
    EXPECT_EQ(s.maxImageWidth, 4000);
    EXPECT_EQ(s.maxImageHeight, 4000);
    EXPECT_EQ(s.frameWidth, 2000);
    EXPECT_EQ(s.fieldOption, 1);
    EXPECT_EQ(s.rowStep, 2);
    EXPECT_EQ(s.trackingOption, 1);
    EXPECT_EQ(s.motionOption, 0);
    EXPECT_EQ(s.pixelLayout, kPixelLayoutBGR);
    EXPECT_EQ(s.arenaASize, 491520);
    EXPECT_EQ(s.arenaBSize, 243000000);
    EXPECT_EQ(s.preferredProvinces[0], 0xA9BE); // 京, first GBK byte low
    EXPECT_EQ(s.preferredProvinces[1], 0);
    EXPECT_EQ(handle->runMode, 0);
    LPR_FreeEngine(handle);

    config = BridgeConfig();
    std::memcpy(config.defaultProvince, "\xB8\xDB", 3); // 港 is no province
    config.runMode = 1;
    handle = LPR_CreateEngine(&config);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->settings->preferredProvinces[0], 0);
    EXPECT_EQ(handle->settings->motionOption, 1);
    EXPECT_EQ(handle->settings->pixelLayout, kPixelLayoutRGB);
    LPR_FreeEngine(handle);
}

// Hands out a fixed number of plates on the first pass.
int32_t g_platesToFind = 0;
// Ignores its range and region arguments. Only pass 0 gets plates, so nothing is merged. Each
// plate is 140 wide, with left edges 160 apart, a score of 80 and GBK text ending in the digit i,
// so result order can be checked.
int32_t FindPlates(int32_t, int32_t, VX_RECT *, int32_t, Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    const int32_t n = p->pass == 0 ? g_platesToFind : 0;
    for (int32_t i = 0; i < n; ++i) {
        Plate_Record &r = p->records[i];
        std::memset(&r, 0, sizeof(r));
        std::memcpy(r.text,
                    "\xBE\xA9"
                    "A1234",
                    7);
        r.text[7] = static_cast<char>('0' + i);
        r.plateType = kPlateTypeBlue;
        r.colourClass = kPlateColourBlue;
        r.score = 80;
        r.left = 10 + 160 * i;
        r.right = r.left + 139;
        r.top = 100;
        r.bottom = 143;
    }
    *p->recordCount = n;
    *p->plateFound = n > 0 ? 1 : 0;
    return 0;
}

class LprRecognizeImage : public ::testing::Test {
protected:
    void SetUp() override {
        LPR_Config config = BridgeConfig();
        m_handle = LPR_CreateEngine(&config);
        ASSERT_NE(m_handle, nullptr);
    }
    void TearDown() override {
        // Clears the hook some tests install, before the handle is freed.
        SetCandidatePass(nullptr);
        LPR_FreeEngine(m_handle);
    }

    int32_t Recognize(int32_t width, int32_t height, LPR_Result *results,
                      const int32_t *region = nullptr) {
        // Three bytes per pixel, all 90; kept as a member so the buffer outlives the call.
        m_image.assign(static_cast<size_t>(width) * height * 3, 90);
        return LPR_RecognizeImage(m_image.data(), width, height, results, region, m_handle);
    }

    LPR_Handle *m_handle = nullptr;
    std::vector<uint8_t> m_image;
};

// The API refuses 3000 or more in either direction with -1 and leaves the results alone, although
// the driver itself accepts widths up to 4000.
TEST_F(LprRecognizeImage, RefusesImagesOf3000PixelsOrMore) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t expected;
    };
    const Case cases[] = {{2999, 60, 0}, {3000, 60, -1}, {60, 2999, 0}, {60, 3000, -1}};
    for (const Case &c : cases) {
        LPR_Result results[4];
        std::memset(results, 0x33, sizeof(results));
        EXPECT_EQ(Recognize(c.width, c.height, results), c.expected) << c.width << "x" << c.height;
        if (c.expected < 0) {
            EXPECT_EQ(results[0].left, 0x33333333);
        }
    }
}

TEST_F(LprRecognizeImage, RefusesNullHandleAndNullResults) {
    LPR_Result results[4]{};
    std::vector<uint8_t> image(200 * 100 * 3, 0);
    EXPECT_EQ(LPR_RecognizeImage(image.data(), 200, 100, results, nullptr, nullptr), -1);
    EXPECT_EQ(LPR_RecognizeImage(image.data(), 200, 100, nullptr, nullptr, m_handle), -1);
}

// Images the driver refuses come back as 0 plates rather than an error, with results untouched:
// too narrow, region right beyond the width, and right on left.
TEST_F(LprRecognizeImage, DriverRefusalGivesZeroAndLeavesResults) {
    LPR_Result results[4];
    std::memset(results, 0x44, sizeof(results));
    EXPECT_EQ(Recognize(50, 100, results), 0);
    const int32_t outside[4] = {0, 0, 201, 100};
    EXPECT_EQ(Recognize(200, 100, results, outside), 0);
    const int32_t empty[4] = {100, 0, 100, 100};
    EXPECT_EQ(Recognize(200, 100, results, empty), 0);
    EXPECT_EQ(results[0].vehicleColour1, 0x44444444);
}

// Five found plates are cut to the four the configuration allows. The GBK text comes back as
// UTF-8, and a score of 80 as confidence 0.8.
TEST_F(LprRecognizeImage, ReportsAtMostMaxPlates) {
    struct Case {
        int32_t found;
        int32_t expected;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 4}};
    SetCandidatePass(&FindPlates);
    for (const Case &c : cases) {
        g_platesToFind = c.found;
        LPR_Result results[4]{};
        EXPECT_EQ(Recognize(1000, 300, results), c.expected) << c.found;
        for (int32_t i = 0; i < c.expected; ++i) {
            EXPECT_EQ(std::string(results[i].text), "京A1234" + std::to_string(i));
            EXPECT_EQ(results[i].plateType, 1);
            EXPECT_FLOAT_EQ(results[i].confidence, 0.8f);
        }
    }
}

// An engine created with maxPlates 1 and already freed still caps this handle at one of three
// found plates.
TEST_F(LprRecognizeImage, MaxPlatesOfTheLatestConfigurationApplies) {
    LPR_Config one = BridgeConfig();
    one.maxPlates = 1;
    LPR_Handle *other = LPR_CreateEngine(&one);
    ASSERT_NE(other, nullptr);
    LPR_FreeEngine(other);
    SetCandidatePass(&FindPlates);
    g_platesToFind = 3;
    LPR_Result results[4]{};
    EXPECT_EQ(Recognize(1000, 300, results), 1);
}

TEST_F(LprRecognizeImage, NeverWritesPastTheCallersOwnCount) {
    // A newer engine configured for more plates does not make this one report more than its
    // caller's array holds.
    LPR_Config many = BridgeConfig();
    many.maxPlates = 10;
    LPR_Handle *other = LPR_CreateEngine(&many);
    ASSERT_NE(other, nullptr);
    SetCandidatePass(&FindPlates);
    g_platesToFind = 5;
    LPR_Result results[5];
    std::memset(results, 0x55, sizeof(results));
    // This handle's four still hold while the newer engine allowing ten is alive; the fifth result
    // keeps its 0x55 fill.
    EXPECT_EQ(Recognize(1000, 300, results), 4);
    EXPECT_EQ(results[4].left, 0x55555555);
    LPR_FreeEngine(other);
}

} // namespace
} // namespace lpr

namespace lpr {
namespace {

// Run modes 1 and 2 refuse frames wider or taller than the configured 640 x 480 with -1, while run
// mode 0 takes a larger image.
TEST(LprVideoModes, FramesLargerThanConfiguredAreRefused) {
    struct Case {
        int32_t runMode;
        int32_t width;
        int32_t height;
        int32_t expected;
    };
    // The video buffers hold 640 x 480 frames.
    const Case cases[] = {{1, 640, 480, 0}, {1, 641, 480, -1}, {1, 640, 481, -1},
                          {2, 640, 480, 0}, {2, 641, 100, -1}, {0, 641, 481, 0}};
    for (const Case &c : cases) {
        LPR_Config config = BridgeConfig();
        config.runMode = c.runMode;
        config.frameWidth = 640;
        config.frameHeight = 480;
        LPR_Handle *handle = LPR_CreateEngine(&config);
        ASSERT_NE(handle, nullptr);
        std::vector<uint8_t> image(static_cast<size_t>(c.width) * c.height * 3, 120);
        LPR_Result results[4]{};
        EXPECT_EQ(LPR_RecognizeImage(image.data(), c.width, c.height, results, nullptr, handle),
                  c.expected)
            << c.runMode << ": " << c.width << "x" << c.height;
        LPR_FreeEngine(handle);
    }
}

} // namespace
} // namespace lpr
