/*
 * Tests the video slots of the voting mode, in which plate readings from successive frames are
 * gathered into slots and each slot gives one voted result when it closes. PlateTextsMatch decides
 * which readings belong to the same plate. UpdateVideoSlots takes one frame's readings, adds them
 * to the slots and returns true on a call where a slot closes with a result written into the
 * LPR_Result. The fixture builds a bare LPR_Handle with its own settings and a frame buffer for
 * each slot. Each frame() call paints a frame whose every byte is its frame number, so the result
 * frame's first byte shows which frame was kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/driver_stages.h"
#include "engine/engine_handle.h"
#include "engine/gbk_table.h"
#include "engine/video_slots.h"

namespace lpr {
namespace {

// Small frame: 64 × 48 RGB pixels come to 9216 bytes per buffer.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// The reference reading that most tests feed in and expect back in UTF-8.
const char *const kPlate = "\xBE\xA9"
                           "A12345"; // 京A12345 in GBK

// Builds one reading with a fixed left of 10 and right of 40 and a rectangle 8 pixels tall from
// top, so top 30 gives (10, 30, 40, 38). The record is zero-filled and strncpy copies at most
// sizeof(text) - 1 bytes, so the text always ends in a zero.
Plate_Record Reading(const char *text, int32_t top = 20, int32_t score = 80,
                     int32_t type = kPlateTypeBlue) {
    Plate_Record r{};
    std::strncpy(r.text, text, sizeof(r.text) - 1);
    r.plateType = type;
    r.colourClass = kPlateColourBlue;
    r.score = score;
    r.left = 10;
    r.top = top;
    r.right = 40;
    r.bottom = top + 8;
    r.vehicleColour1 = kVehicleColourRed;
    r.vehicleColour2 = kVehicleColourBlack;
    return r;
}

// Texts are compared from byte 2, after the two-byte province, through byte 6. One differing byte
// in that range still matches, and two or more do not: "A1X345" differs once, "X1Y345" twice.
TEST(PlateTextsMatch, OneDifferenceInBytesTwoToSixMatchesTwoDoNot) {
    struct Case {
        const char *b;
        bool match;
    };
    const Case cases[] = {
        {"\xBE\xA9"
         "A12345",
         true},
        {"\xBD\xF2" // another province is not looked at
         "A12345",
         true},
        {"\xBE\xA9"
         "A1X345",
         true},
        {"\xBE\xA9"
         "A12349", // byte 7 is not looked at
         true},
        {"\xBE\xA9"
         "X1Y345",
         false},
        {"\xBE\xA9"
         "B67890",
         false},
    };
    for (const Case &c : cases) {
        // Both texts go through Reading so that they sit in zero-filled buffers of the same size.
        const Plate_Record a = Reading(kPlate);
        const Plate_Record b = Reading(c.b);
        EXPECT_EQ(PlateTextsMatch(a.text, b.text), c.match) << c.b;
    }
}

// An engine in the voting mode, driven frame by frame with prepared readings.
class VideoSlotsTest : public ::testing::Test {
protected:
    // The slots read only the frame size and pixel layout of the settings: a handle of
    // its own spares the arenas of a whole engine.
    void SetUp() override {
        m_settings = Engine_Settings{};
        m_settings.frameWidth = kWidth;
        m_settings.frameHeight = kHeight;
        m_settings.pixelLayout = kPixelLayoutRGB;
        m_handleRecord = std::make_unique<LPR_Handle>();
        m_handle = m_handleRecord.get();
        m_handle->settings = &m_settings;
        m_handle->runMode = 2;
        // Each slot gets its own frame-sized RGB buffer; m_slotFrames owns them, so the vectors
        // must outlive every call that passes the handle.
        m_slotFrames.assign(kVideoSlotCount,
                            std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 3));
        for (int i = 0; i < kVideoSlotCount; ++i)
            m_handle->videoSlots[i].frameBuffer = m_slotFrames[static_cast<size_t>(i)].data();
        m_result = LPR_Result{};
        // The closing slot's kept frame is copied here, and the tests read its first byte.
        m_result.frameBuffer = m_resultFrame.data();
    }

    // One frame whose pixels hold its number, with the given readings.
    bool frame(std::vector<Plate_Record> readings) {
        // Frame numbers start at 1 and are stored in every byte of the frame, which holds for the
        // few frames these tests use.
        ++m_frameNumber;
        m_frame.assign(static_cast<size_t>(kWidth) * kHeight * 3,
                       static_cast<uint8_t>(m_frameNumber));
        // Padding to kMaxPlateRecords adds empty records after the real ones. The count takes only
        // records with text, so it equals the number of readings passed in.
        readings.resize(kMaxPlateRecords);
        int32_t count = 0;
        for (const Plate_Record &r : readings)
            count += r.text[0] != 0 ? 1 : 0;
        return UpdateVideoSlots(m_frame.data(), count, readings.data(), &m_result, m_handle);
    }

    const Video_Slot &slot(int i) const { return m_handle->videoSlots[i]; }

    Engine_Settings m_settings{};
    std::unique_ptr<LPR_Handle> m_handleRecord;
    std::vector<std::vector<uint8_t>> m_slotFrames;
    LPR_Handle *m_handle = nullptr;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_resultFrame =
        std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 3, 0);
    LPR_Result m_result{};
    int32_t m_frameNumber = 0;
};

TEST_F(VideoSlotsTest, ASlotClosesOnItsEighthMissedFrameWithTheVotedReading) {
    // Three readings with tops 30, 25 and 20, so the plate rises in the image. The first has score
    // 70 and is the one whose confidence, rectangle and frame come back.
    EXPECT_FALSE(frame({Reading(kPlate, 30, 70)}));
    EXPECT_FALSE(frame({Reading("\xBE\xA9"
                                "A12385",
                                25, 90)})); // one reading's sixth character dissents
    // The dissenting byte 6 of the second reading still matches by PlateTextsMatch, so it joins
    // slot 0, and the other two readings outvote it.
    EXPECT_FALSE(frame({Reading(kPlate, 20, 60)}));
    for (int32_t miss = 1; miss <= 7; ++miss)
        EXPECT_FALSE(frame({})) << "miss " << miss;
    // After seven empty frames the slot has aged 7 and is still open; the eighth empty frame
    // closes it.
    EXPECT_EQ(slot(0).age, 7);
    EXPECT_TRUE(slot(0).active);
    ASSERT_TRUE(frame({}));
    EXPECT_FALSE(slot(0).active);
    EXPECT_STREQ(m_result.text, "京A12345") << "voted, then in UTF-8";
    // The first reading's rectangle (widened) and confidence; its frame and time.
    EXPECT_FLOAT_EQ(m_result.confidence, 0.70f);
    // Widened rectangle: the left edge moves out by 1 and the top by 2, so 10 becomes 9 and 30
    // becomes 28.
    EXPECT_EQ(m_result.left, 10 - 1);
    EXPECT_EQ(m_result.top, 30 - 2);
    EXPECT_EQ(m_result.plateType, 1);
    EXPECT_EQ(m_result.vehicleColour1, 4);
    EXPECT_EQ(m_result.vehicleColour2, 7);
    EXPECT_EQ(m_result.direction, 1) << "the plate moved up the image";
    // Byte value 1 shows that the kept frame is frame 1, the first reading's.
    EXPECT_EQ(m_resultFrame[0], 1);
    // Date fields come from the clock at closing, so only their ranges are checked.
    EXPECT_GE(m_result.year, 2000);
    EXPECT_GE(m_result.month, 1);
}

// Two readings are too few for a vote. The slot still closes after eight misses, but no call
// returns true and the result text stays empty.
TEST_F(VideoSlotsTest, FewerThanThreeReadingsGiveNothing) {
    EXPECT_FALSE(frame({Reading(kPlate)}));
    EXPECT_FALSE(frame({Reading(kPlate)}));
    for (int32_t miss = 1; miss <= 8; ++miss)
        EXPECT_FALSE(frame({})) << "miss " << miss;
    EXPECT_FALSE(slot(0).active) << "closed all the same";
    EXPECT_STREQ(m_result.text, "");
}

TEST_F(VideoSlotsTest, TwoSlotsReadyTogetherCloseOnTwoSuccessiveCalls) {
    const char *other = "\xBD\xF2"
                        "B67890";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(frame({Reading(kPlate), Reading(other, 40)}));
    EXPECT_TRUE(slot(0).active);
    EXPECT_TRUE(slot(1).active);
    for (int32_t miss = 1; miss <= 7; ++miss)
        EXPECT_FALSE(frame({}));
    // Both slots reach their eighth miss on the same frame. This call gives slot 0 and leaves slot
    // 1 open, and the next call gives slot 1.
    ASSERT_TRUE(frame({}));
    EXPECT_STREQ(m_result.text, "京A12345");
    EXPECT_TRUE(slot(1).active);
    ASSERT_TRUE(frame({}));
    EXPECT_STREQ(m_result.text, "津B67890");
    // Slot 1's readings all had top 40, so there is no movement.
    EXPECT_EQ(m_result.direction, 0) << "it did not move up";
}

TEST_F(VideoSlotsTest, SpecialSlotsTakeTheTextOfTheirBestReading) {
    // A plate that ends in the police character: after the first seven bytes, the two GBK bytes of
    // that class replace the terminator and the zero that follows it. The array is zero-filled, so
    // byte 9 still ends the text.
    const Gbk_Char &police = kChineseClasses[kClassPolice];
    char policePlate[16] = "\xBE\xA9"
                           "A1234";
    policePlate[7] = static_cast<char>(police.gbk[0]);
    policePlate[8] = static_cast<char>(police.gbk[1]);
    struct Case {
        const char *name;
        int32_t type;
        const char *bestText;
        int32_t plateType;
        const char *utf8;
    };
    const Case cases[] = {
        {"type 5 or more", kPlateTypeEightChar,
         "\xBE\xA9"
         "AD12345",
         8, "京AD12345"},
        {"no type", kPlateTypeNone,
         "\xBE\xA9"
         "A12345",
         0, "京A12345"},
        {"ends in the police character", kPlateTypeBlue, policePlate, 5, "京A1234警"},
        {"ends in 学", kPlateTypeYellow,
         "\xD3\xE5"
         "B3587\xD1\xA7",
         3, "渝B3587学"},
    };
    for (const Case &c : cases) {
        // SetUp runs again to give each case a fresh handle, empty slots and new buffers. The
        // frame counter restarts so that frames are numbered from 1.
        SetUp();
        m_frameNumber = 0;
        EXPECT_FALSE(frame({Reading(c.bestText, 20, 60, c.type)}));
        // The best reading has score 95; its text is the one expected back.
        EXPECT_FALSE(frame({Reading(c.bestText, 20, 95, c.type)}));
        Plate_Record last = Reading(c.bestText, 20, 70, c.type);
        last.text[3] = 'Z'; // a misreading that a vote would not see through here
        last.vehicleColour1 = kVehicleColourWhite;
        EXPECT_FALSE(frame({last}));
        for (int32_t miss = 1; miss <= 7; ++miss)
            EXPECT_FALSE(frame({}));
        ASSERT_TRUE(frame({})) << c.name;
        EXPECT_STREQ(m_result.text, c.utf8) << c.name;
        EXPECT_EQ(m_result.plateType, c.plateType) << c.name;
        EXPECT_FLOAT_EQ(m_result.confidence, 0.60f) << "the first reading's, " << c.name;
        EXPECT_EQ(m_result.direction, 0) << c.name;
    }
}

// Only the listed values are checked. 0 to 6 keep their number, 7 and 8 swap, 9 maps to 7, and 11
// and -1 both map to 8.
TEST_F(VideoSlotsTest, PlateTypesOfTheVotingMode) {
    const struct {
        int32_t internal;
        int32_t result;
    } cases[] = {{0, 0}, {1, 1}, {4, 4}, {6, 6}, {7, 8}, {8, 7}, {9, 7}, {11, 8}, {-1, 8}};
    for (const auto &c : cases)
        EXPECT_EQ(VotedPlateType(c.internal), c.result) << c.internal;
}

TEST_F(VideoSlotsTest, ANullResultFrameBufferIsLeftAlone) {
    // With no result frame buffer the slot still closes and its text is still written.
    m_result.frameBuffer = nullptr;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(frame({Reading(kPlate)}));
    for (int32_t miss = 1; miss <= 7; ++miss)
        EXPECT_FALSE(frame({}));
    EXPECT_TRUE(frame({}));
    EXPECT_STREQ(m_result.text, "京A12345");
}

} // namespace
} // namespace lpr
