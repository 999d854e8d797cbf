/*
 * Tests plate text matching, the plate text history and the frame-by-frame tracker. TrackPlateTest
 * points the pipeline's record array, record count and found flag at its own members; each seen()
 * or empty() call then makes a frame whose bytes all equal its number, fills record 0 by hand or
 * leaves none, and calls TrackPlate. The frame byte and score of a reported record therefore name
 * the frame whose reading was kept. The cases cover reporting after six agreeing frames, ten
 * frames after a plate leaves, on the arrival of another plate, around 250 idle frames, and
 * forgetting after 251.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/plate_tracking.h"
#include "motion_fixture.h"

namespace lpr {
namespace {

using test::MotionFixture;

TEST(FuzzyTextMatch, NeedsFourBytesAgreeingFromTheThirdByteOfTheFirst) {
    struct Case {
        const char *a;
        const char *b;
        bool match;
    };
    // A12345 against A12X4Y agrees at A, 1, 2 and 4, four bytes, so it matches, while A1X3YZ
    // agrees only at A, 1 and 3. Bytes one place earlier still match, the first two bytes take no
    // part, and an empty text never matches.
    const Case cases[] = {
        {"\xBE\xA9"
         "A12345",
         "\xBE\xA9"
         "A12345",
         true},
        {"\xBE\xA9"
         "A12345",
         "\xBD\xF2" // another province
         "A12345",
         true},
        {"\xBE\xA9"
         "A12345",
         "\xBE\xA9"
         "B67890",
         false},
        {"\xBE\xA9"
         "A12345",
         "\xBE\xA9"
         "12345X", // the same characters one place earlier
         true},
        {"\xBE\xA9"
         "A12345",
         "\xBE\xA9"
         "A1X3YZ",
         false}, // three agree at the best alignment
        {"\xBE\xA9"
         "A12345",
         "\xBE\xA9"
         "A12X4Y",
         true},
        {"", "", false},
        {"\xBE\xA9"
         "A12345",
         "", false},
        {"",
         "\xBE\xA9"
         "A12345",
         false},
        {"AB123", "AB123", false}, // a of 5 bytes has no alignment to try
    };
    for (const Case &c : cases)
        EXPECT_EQ(FuzzyTextMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST(PlateHistory, KeepsTheThreeNewestTextsNewestFirst) {
    Track_State track{};
    // Four pushes into three entries drop the oldest, T1.
    PushPlateHistory("T1", &track);
    PushPlateHistory("T2", &track);
    PushPlateHistory("T3", &track);
    PushPlateHistory("T4", &track);
    EXPECT_STREQ(track.history[0], "T4");
    EXPECT_STREQ(track.history[1], "T3");
    EXPECT_STREQ(track.history[2], "T2");
    ClearPlateHistory(&track);
    EXPECT_STREQ(track.history[0], "");
    EXPECT_STREQ(track.history[2], "");
}

const char *const kPlateA = "\xBE\xA9"
                            "A12345";
const char *const kPlateB = "\xBD\xF2"
                            "B67890";

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// Drives TrackPlate frame by frame, as the motion mode does after its search.
class TrackPlateTest : public ::testing::Test {
protected:
    // A test calls this again between its runs, so it only rewires the pointers and repeats the
    // init check.
    void SetUp() override {
        ASSERT_EQ(m_engine.initResult, 0);
        Pipeline_State *p = m_engine.settings.pipeline;
        p->records = m_records;
        p->recordCount = &m_count;
        // TrackPlate reads each frame's records through these pointers, and a report comes back in
        // m_records[0].
        p->plateFound = &m_plateFound;
    }

    // A frame whose pixels all hold its number.
    void newFrame() {
        // Frames are numbered from 1, so r.frame[0] tells which frame a kept reading came from.
        ++m_frameNumber;
        m_frame.assign(static_cast<size_t>(kWidth) * kHeight * 3,
                       static_cast<uint8_t>(m_frameNumber));
        m_engine.describeSource(m_frame.data(), kWidth, kHeight);
        // Cleared so no record of an earlier frame reads as new; with the last text byte left
        // zero, the strncpy below always leaves the text terminated.
        std::memset(m_records, 0, sizeof(m_records));
    }

    // A frame with a plate of the text at the given place, read with the given quality.
    bool seen(const char *text, int32_t top, float quality = 50.0f, int32_t left = 100,
              int32_t right = 200) {
        newFrame();
        Plate_Record &r = m_records[0];
        std::strncpy(r.text, text, sizeof(r.text) - 1);
        r.left = left;
        r.right = right;
        r.top = top;
        // Plates are 30 rows tall; only top varies, which gives the direction from frame to frame.
        r.bottom = top + 30;
        r.frame = m_frame.data();
        r.score = m_frameNumber; // tells the readings apart
        m_engine.settings.pipeline->slotDetails[0] = Plate_Detail{};
        // The kept reading is the one of highest quality and, on a tie, the earlier one, as the
        // tests with equal quality show.
        m_engine.settings.pipeline->slotDetails[0].meanConfidence = quality;
        m_plateFound = 1;
        m_count = 1;
        // True only on the frame that reports a plate.
        return TrackPlate(&m_region, &m_engine.settings);
    }

    bool empty() {
        newFrame();
        m_plateFound = 0;
        m_count = 0;
        return TrackPlate(&m_region, &m_engine.settings);
    }

    const Track_State &track() const { return *m_engine.settings.track; }

    MotionFixture m_engine{kWidth, kHeight};
    Plate_Record m_records[kMaxPlateRecords]{};
    int32_t m_count = 0;
    uint8_t m_plateFound = 0;
    int32_t m_frameNumber = 0;
    std::vector<uint8_t> m_frame;
    VX_RECT m_region{0, 0, kWidth, kHeight};
};

TEST_F(TrackPlateTest, TheSamePlateInSixFramesIsReportedOnceOnTheSixthWithItsBestReading) {
    const float quality[] = {40, 45, 90, 50, 55, 60, 70, 80};
    for (int32_t i = 0; i < 8; ++i) {
        // Tops 150, 140, ... move up; frame 3 has the best quality, 90, so its score 3 and frame
        // byte 3 come back on frame 6.
        const bool reported = seen(kPlateA, 150 - 10 * i, quality[i]);
        EXPECT_EQ(reported, i == 5) << "frame " << i + 1;
        if (i == 5) {
            const Plate_Record &r = m_records[0];
            EXPECT_STREQ(r.text, kPlateA);
            EXPECT_EQ(r.score, 3) << "the reading of the third frame was the best";
            ASSERT_NE(r.frame, nullptr);
            EXPECT_EQ(r.frame[0], 3) << "with the frame it was read in";
            EXPECT_EQ(r.direction, kDirectionUp);
            EXPECT_STREQ(track().history[0], kPlateA);
        }
    }
    // Gone for good: its text heads the history, so it is not reported again.
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_FALSE(empty()) << i;
}

TEST_F(TrackPlateTest, APlateThatLeftIsReportedOnTheTenthFrameWithoutIt) {
    // Tops 100, 110, 120 move down; frame 2's quality of 60 is the best, so its frame is the one
    // reported on the tenth empty frame.
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_FALSE(seen(kPlateA, 110, 60));
    EXPECT_FALSE(seen(kPlateA, 120));
    for (int32_t i = 1; i <= 9; ++i)
        EXPECT_FALSE(empty()) << i;
    ASSERT_TRUE(empty());
    EXPECT_STREQ(m_records[0].text, kPlateA);
    EXPECT_EQ(m_records[0].direction, kDirectionDown);
    EXPECT_EQ(m_records[0].frame[0], 2) << "the frame of the best reading";
    EXPECT_FALSE(empty());
}

TEST_F(TrackPlateTest, PlatesTouchingTheMarginsAreIgnored) {
    struct Case {
        int32_t left;
        int32_t right;
        bool tracked;
    };
    const Case cases[] = {
        {1, 100, false}, {2, 100, true}, {100, kWidth - 2, false}, {100, kWidth - 3, true}};
    for (const Case &c : cases) {
        Track_State &t = *m_engine.settings.track;
        t.trackedWidth = 0;
        t.trackedHeight = 0;
        EXPECT_FALSE(seen(kPlateA, 100, 50, c.left, c.right));
        EXPECT_EQ(t.trackedWidth != 0, c.tracked) << c.left << ".." << c.right;
    }
}

TEST_F(TrackPlateTest, AnotherVehicleReportsTheOneBeforeWithItsOwnFrame) {
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_FALSE(seen(kPlateA, 90));
    // Both readings of A have quality 50, and frame 1, the earlier, is the one reported.
    ASSERT_TRUE(seen(kPlateB, 160));
    EXPECT_STREQ(m_records[0].text, kPlateA);
    EXPECT_EQ(m_records[0].frame[0], 1);
    EXPECT_EQ(m_records[0].direction, kDirectionUp);
    EXPECT_STREQ(track().candidate.text, kPlateB);
    // B is followed from here and reported after five more agreeing frames.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(seen(kPlateB, 150 - 10 * i)) << i;
    // The sixth frame of B, counting its first sighting at 160.
    ASSERT_TRUE(seen(kPlateB, 100));
    EXPECT_STREQ(m_records[0].text, kPlateB);
}

TEST_F(TrackPlateTest, APlateThatStaysPutMovesDown) {
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_EQ(track().candidate.direction, kDirectionDown) << "equal centres";
    // A top one row smaller puts the centre higher, so the direction turns up.
    EXPECT_FALSE(seen(kPlateA, 99));
    EXPECT_EQ(track().candidate.direction, kDirectionUp);
}

// Frames of another size leave the tracked plate unreported and count as idle; another
// vehicle then reports it while the idle count is at most 250.
TEST_F(TrackPlateTest, AnotherVehicleAfter250IdleFramesStillReportsTheOneBefore) {
    for (const int32_t idle : {250, 251}) {
        // Each run restarts with no tracked plate: pointers rewired, tracked size zeroed and
        // history cleared.
        SetUp();
        Track_State &t = *m_engine.settings.track;
        t.trackedWidth = 0;
        t.trackedHeight = 0;
        ClearPlateHistory(&t);
        EXPECT_FALSE(seen(kPlateA, 100));
        std::vector<uint8_t> small(static_cast<size_t>(kWidth / 2) * (kHeight / 2) * 3, 0);
        for (int32_t i = 0; i < idle; ++i) {
            // Half-size frames: TrackPlate reports nothing and idleCounter counts each one.
            m_engine.describeSource(small.data(), kWidth / 2, kHeight / 2);
            m_plateFound = 0;
            m_count = 0;
            EXPECT_FALSE(TrackPlate(&m_region, &m_engine.settings)) << i;
        }
        EXPECT_EQ(t.idleCounter, idle);
        const bool reported = seen(kPlateB, 100);
        // Only after 250 idle frames does B's arrival still report A.
        EXPECT_EQ(reported, idle == 250) << idle;
        if (reported) {
            EXPECT_STREQ(m_records[0].text, kPlateA);
        }
    }
}

TEST_F(TrackPlateTest, AVehicleWaitingLongerThan250FramesIsForgotten) {
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_FALSE(seen(kPlateA, 100));
    EXPECT_TRUE(seen(kPlateA, 100)) << "reported after agreeing frames";
    // After 251 empty frames both the history and the candidate are empty.
    for (int32_t i = 0; i < 251; ++i)
        EXPECT_FALSE(empty()) << i;
    EXPECT_STREQ(track().history[0], "");
    EXPECT_STREQ(track().candidate.text, "");
}

} // namespace
} // namespace lpr
