/*
 * Tests RecognizePlates with its candidate pass swapped for ScriptedPass through SetCandidatePass,
 * so no real search runs. ScriptedPass records each call's width range, size flag, offered
 * capacity, region and grey image into globals. It answers with the plates queued in g_plates for
 * the current pass number. Each test queues plates and runs the driver once or per table case. It
 * then checks the argument checks, the width ranges and scaling each pass gets, the grey
 * conversion, how the two passes' plates merge, and that arena memory is given back. SetUp
 * installs the hook and TearDown restores the one it replaced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/driver.h"
#include "engine_fixture.h"

namespace lpr {
namespace {

using test::EngineFixture;

// A candidate pass that hands out prepared plates per pass and notes how it was called.
struct PassCall {
    int32_t minWidth;
    int32_t maxWidth;
    int32_t halfSize;
    // Value of *recordCount on entry, before ScriptedPass overwrites it, so it shows the capacity
    // the driver offered that call.
    int32_t capacity;
    VX_RECT region;
    int32_t greyWidth;
    int32_t greyHeight;
};
// One entry per pass call, in call order; tests that loop over cases clear it per case because
// SetUp runs only once per test.
std::vector<PassCall> g_calls;
// Plates to hand out, indexed by Pipeline_State::pass, so one list serves every call made with
// that pass number.
std::vector<Plate_Record> g_plates[2];
// Grey bytes seen by the latest call only, greyWidth x greyHeight at one byte per pixel.
std::vector<uint8_t> g_grey;

// Has the Candidate_Pass shape and takes everything it needs from settings->pipeline. It writes
// the queued plates into records from index 0, sets the count and the found flag, and always
// reports success with 0.
int32_t ScriptedPass(int32_t minWidth, int32_t maxWidth, VX_RECT *region, int32_t halfSize,
                     Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    // The capacity is read here, before recordCount is replaced below.
    g_calls.push_back(
        {minWidth, maxWidth, halfSize, *p->recordCount, *region, p->greyWidth, p->greyHeight});
    g_grey.assign(p->greyImage, p->greyImage + p->greyWidth * p->greyHeight);
    const std::vector<Plate_Record> &plates = g_plates[p->pass];
    for (size_t i = 0; i < plates.size(); ++i) {
        p->records[i] = plates[i];
        // Each record's reading carries its score, so the merge's pairing shows.
        p->slotDetails[i] = Plate_Detail{};
        p->slotDetails[i].textWidth = plates[i].score;
    }
    *p->recordCount = static_cast<int32_t>(plates.size());
    *p->plateFound = plates.empty() ? 0 : 1;
    return 0;
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_plates[0].clear();
        g_plates[1].clear();
        // Keep the hook that was installed so TearDown can put it back for later tests in this
        // binary.
        m_previous = SetCandidatePass(&ScriptedPass);
    }
    void TearDown() override { SetCandidatePass(m_previous); }

    // Runs the driver over a grey test image of the given size.
    int32_t Run(EngineFixture &engine, int32_t width, int32_t height, int32_t *count,
                Plate_Record *records, VX_RECT region) {
        // Three bytes per pixel, all 100. Kept as a member so the buffer outlives the call; the
        // merge test compares each record's frame with m_image.data().
        m_image.assign(static_cast<size_t>(width) * height * 3, 100);
        return RecognizePlates(m_image.data(), width, height, records, count, &region,
                               &engine.settings, 0);
    }

    std::vector<uint8_t> m_image;
    Candidate_Pass m_previous = nullptr;
};

// Builds a 100 x 20 box around the given centre, so (left + right) / 2 gives the centre back:
// PlateAt(300, 200, 50) spans 250 to 350 across and 190 to 210 down.
Plate_Record PlateAt(int32_t centreX, int32_t centreY, int32_t score) {
    Plate_Record r{};
    r.left = centreX - 50;
    r.right = centreX + 50;
    r.top = centreY - 10;
    r.bottom = centreY + 10;
    r.score = score;
    return r;
}

// Every refused case returns -99 and must leave both count and records as they were. The table
// pins the limits: width must exceed 50 and height 30 (51 x 31 is accepted). The region must lie
// inside the image with right past left and bottom below top. Capacity must be positive and width
// may not exceed 4000.
TEST_F(DriverTest, RefusesArgumentsItCannotSearch) {
    struct Case {
        const char *name;
        int32_t width;
        int32_t height;
        VX_RECT region;
        int32_t capacity;
        int32_t expected;
    };
    const Case cases[] = {
        {"50 wide", 50, 100, {0, 0, 50, 100}, 5, -99},
        {"30 high", 100, 30, {0, 0, 100, 30}, 5, -99},
        {"least image", 51, 31, {0, 0, 51, 31}, 5, 0},
        {"negative left", 200, 100, {-1, 0, 200, 100}, 5, -99},
        {"negative top", 200, 100, {0, -1, 200, 100}, 5, -99},
        {"right beyond the width", 200, 100, {0, 0, 201, 100}, 5, -99},
        {"bottom beyond the height", 200, 100, {0, 0, 200, 101}, 5, -99},
        {"right on left", 200, 100, {50, 0, 50, 100}, 5, -99},
        {"bottom above top", 200, 100, {0, 60, 200, 40}, 5, -99},
        {"no capacity", 200, 100, {0, 0, 200, 100}, 0, -99},
        {"wider than 4000", 4001, 40, {0, 0, 4001, 40}, 5, -99},
    };
    EngineFixture engine;
    ASSERT_EQ(engine.initResult, 0);
    for (const Case &c : cases) {
        Plate_Record records[kMaxPlateRecords];
        // Every byte is set to 0x77 so that any write by the driver shows in records[0].score.
        std::memset(records, 0x77, sizeof(records));
        // count goes in as the capacity and comes back as the number of plates.
        int32_t count = c.capacity;
        EXPECT_EQ(Run(engine, c.width, c.height, &count, records, c.region), c.expected) << c.name;
        if (c.expected != 0) {
            EXPECT_EQ(count, c.capacity) << c.name;
            EXPECT_EQ(records[0].score, 0x77777777) << c.name; // untouched
        }
    }
    // A null image is refused the same way.
    Plate_Record records[kMaxPlateRecords];
    int32_t count = 5;
    const VX_RECT whole{0, 0, 100, 100};
    EXPECT_EQ(RecognizePlates(nullptr, 100, 100, records, &count, &whole, &engine.settings, 0),
              -99);
}

// With no plates found, the driver calls the pass twice at full size. Only when maxWidth is above
// 200 does it call twice more at half size. Example: for 70-400 the full-size calls search 70 to
// 200 and the half-size calls 80 to 200. For 200-400 the half-size range is 100 to 200. 70-200 and
// 70-150 get no half-size calls.
TEST_F(DriverTest, PlateWidthRangesAtFullAndHalfSize) {
    struct Case {
        int32_t minWidth;
        int32_t maxWidth;
        std::vector<std::pair<int32_t, int32_t>> ranges; // per pass, full size first
    };
    const Case cases[] = {
        {70, 400, {{70, 200}, {70, 200}, {80, 200}, {80, 200}}},
        {70, 200, {{70, 200}, {70, 200}}},
        {200, 400, {{200, 200}, {200, 200}, {100, 200}, {100, 200}}},
        {70, 150, {{70, 150}, {70, 150}}},
    };
    for (const Case &c : cases) {
        EngineFixture engine(c.minWidth, c.maxWidth);
        // Each case builds its own engine but shares this test's globals, so the recorded calls
        // are cleared here.
        g_calls.clear();
        Plate_Record records[kMaxPlateRecords];
        int32_t count = 5;
        ASSERT_EQ(Run(engine, 640, 480, &count, records, {0, 0, 640, 480}), 0);
        EXPECT_EQ(count, 0);
        ASSERT_EQ(g_calls.size(), c.ranges.size()) << c.minWidth << "-" << c.maxWidth;
        for (size_t i = 0; i < g_calls.size(); ++i) {
            EXPECT_EQ(g_calls[i].minWidth, c.ranges[i].first) << i;
            EXPECT_EQ(g_calls[i].maxWidth, c.ranges[i].second) << i;
            // The first two calls are at full size and the rest at half size.
            EXPECT_EQ(g_calls[i].halfSize, i < 2 ? 0 : 1);
            // The half-size search gets the caller's capacity again.
            EXPECT_EQ(g_calls[i].capacity, 5);
        }
    }
}

// The half-size image and region are the full-size ones halved with integer division: 641 x 481
// becomes 320 x 240, and region (11, 21, 601, 401) becomes (5, 10, 300, 200).
TEST_F(DriverTest, HalfSizeScalesTheImageAndTheRegion) {
    EngineFixture engine;
    // Arena B is measured after the fixture's set-up, so only what the driver itself takes is
    // compared.
    const int32_t freeBefore = ArenaFreeB(&engine.settings.arena);
    Plate_Record records[kMaxPlateRecords];
    int32_t count = 5;
    ASSERT_EQ(Run(engine, 641, 481, &count, records, {11, 21, 601, 401}), 0);
    // Four calls: the default fixture's maximum of 400 enables half size, and no plates are
    // queued.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0].greyWidth, 641);
    EXPECT_EQ(g_calls[2].greyWidth, 320);
    EXPECT_EQ(g_calls[2].greyHeight, 240);
    EXPECT_EQ(g_calls[2].region.left, 5);
    EXPECT_EQ(g_calls[2].region.top, 10);
    EXPECT_EQ(g_calls[2].region.right, 300);
    EXPECT_EQ(g_calls[2].region.bottom, 200);
    // Everything the driver took from the arena is back.
    EXPECT_EQ(ArenaFreeB(&engine.settings.arena), freeBefore);
    // Arena A must be wholly free after the run.
    EXPECT_EQ(ArenaFreeA(&engine.settings.arena), kArenaASize);
}

// Each case has one first-pass and one second-pass plate. When their centres lie less than 150
// apart they become one record, holding whichever scores higher, or the first-pass plate on a tie.
// At 150 or more both are kept, first-pass plate first. The diagonal cases show the distance is
// Euclidean and the bound strict: offsets (105, 106) give about 149.2 and merge, while (90, 120)
// give exactly 150 and do not.
TEST_F(DriverTest, MergesPlatesOfTheTwoPassesByCentreDistance) {
    struct Case {
        const char *name;
        Plate_Record first;
        Plate_Record second;
        int32_t expectedCount;
        int32_t expectedFirstScore;
        int32_t expectedFirstCentreX; // tells which pass's plate record 0 is
    };
    const Case cases[] = {
        {"149 apart, second scores higher", PlateAt(300, 200, 50), PlateAt(449, 200, 60), 1, 60,
         449},
        {"149 apart, first scores higher", PlateAt(300, 200, 70), PlateAt(449, 200, 60), 1, 70,
         300},
        {"149 apart, equal scores keep the first", PlateAt(300, 200, 60), PlateAt(449, 200, 60), 1,
         60, 300},
        {"150 apart", PlateAt(300, 200, 50), PlateAt(450, 200, 60), 2, 50, 300},
        {"diagonal 149.2", PlateAt(300, 200, 50), PlateAt(405, 306, 60), 1, 60, 405},
        {"diagonal 150.0", PlateAt(300, 200, 50), PlateAt(390, 320, 60), 2, 50, 300},
    };
    for (const Case &c : cases) {
        EngineFixture engine;
        g_calls.clear();
        // Each pass hands out one plate: pass 0 the first, pass 1 the second.
        g_plates[0] = {c.first};
        g_plates[1] = {c.second};
        Plate_Record records[kMaxPlateRecords];
        int32_t count = 5;
        ASSERT_EQ(Run(engine, 800, 600, &count, records, {0, 0, 800, 600}), 0);
        EXPECT_EQ(count, c.expectedCount) << c.name;
        EXPECT_EQ(records[0].score, c.expectedFirstScore) << c.name;
        EXPECT_EQ((records[0].left + records[0].right) / 2, c.expectedFirstCentreX) << c.name;
        EXPECT_EQ(g_calls.size(), 2u) << c.name; // plates at full size: no half size
        for (int32_t i = 0; i < count; ++i) {
            // The driver sets each record's frame to the caller's image buffer.
            EXPECT_EQ(records[i].frame, m_image.data());
            EXPECT_EQ(engine.settings.pipeline->slotDetails[i].textWidth, records[i].score)
                << c.name << ": record " << i << " travels with its own reading";
        }
    }
}

TEST_F(DriverTest, MergeComparesWithTheFirstPassPlatesAsReturned) {
    // Two second-pass plates near one first-pass plate (score 50), on either side of it and
    // 280 apart: both are compared with the first-pass plate itself, so the later one takes
    // its place too, although it scores below the plate that replaced it first.
    EngineFixture engine;
    g_plates[0] = {PlateAt(300, 200, 50)};
    g_plates[1] = {PlateAt(440, 200, 70), PlateAt(160, 200, 60)};
    Plate_Record records[kMaxPlateRecords];
    int32_t count = 5;
    ASSERT_EQ(Run(engine, 800, 600, &count, records, {0, 0, 800, 600}), 0);
    // A single record: neither second-pass plate was added as a new one.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].score, 60);
    // left 110 is 160 - 50, so the surviving record is the second-pass plate centred at 160.
    EXPECT_EQ(records[0].left, 110);
}

// Fifteen plates per pass sit on 200-pixel grids, the second pass's rows starting at y 1000, so no
// two plates are within 150 of each other and nothing merges. Of the 30, the caller's capacity of
// 20 keeps the 15 first-pass plates in order (scores 0 to 14). It then keeps the first five
// second-pass plates (scores 100 to 104).
TEST_F(DriverTest, MergeKeepsTheFirst20) {
    EngineFixture engine;
    for (int i = 0; i < 15; ++i) {
        g_plates[0].push_back(PlateAt(100 + 200 * (i % 5), 100 + 200 * (i / 5), i));
        g_plates[1].push_back(PlateAt(100 + 200 * (i % 5), 1000 + 200 * (i / 5), 100 + i));
    }
    Plate_Record records[kMaxPlateRecords];
    int32_t count = 20;
    ASSERT_EQ(Run(engine, 1200, 1800, &count, records, {0, 0, 1200, 1800}), 0);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(records[14].score, 14);
    EXPECT_EQ(records[15].score, 100);
    EXPECT_EQ(records[19].score, 104);
    // Each detail must have followed its record through both the merge and the cut to 20.
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(engine.settings.pipeline->slotDetails[i].textWidth, records[i].score) << i;
}

// Checks the grey image the last pass call received for each layout. RGB and BGR sources hold the
// same colours, so equal expectations show the driver reads the channels in the configured order.
// For YUV the first width x height bytes are the luma plane, and grey equals it: luma 3 + x + 100
// y gives 3, 4, 103, 104. At half size grey takes every second pixel of every second row. YUV grey
// (1, 0) is 5, the luma at x = 2, and (0, 1) is 203, the luma at y = 2.
TEST_F(DriverTest, GreyImageOfEachPixelLayout) {
    struct Case {
        uint8_t layout;
        int32_t halfSize;
        uint8_t expected[4]; // grey (0,0), (1,0), (0,1), (1,1)
    };
    // Source pixel (x, y) has R = 10 x + 7 y, G = 100 + x, B = 200 - y in R,G,B order.
    const Case cases[] = {
        {kPixelLayoutRGB, 0, {50, 55, 53, 59}}, {kPixelLayoutBGR, 0, {50, 55, 53, 59}},
        {kPixelLayoutYUV, 0, {3, 4, 103, 104}}, {kPixelLayoutRGB, 1, {50, 61, 57, 68}},
        {kPixelLayoutYUV, 1, {3, 5, 203, 205}},
    };
    const int32_t width = 161;
    const int32_t height = 61;
    for (const Case &c : cases) {
        // A maximum of 400 makes the driver run half-size calls, which are then the last ones; 200
        // keeps it at full size.
        EngineFixture engine(70, c.halfSize ? 400 : 200, c.layout);
        std::vector<uint8_t> image;
        if (c.layout == kPixelLayoutYUV) {
            // Two bytes per pixel filled with 128, with the luma plane written over the first
            // width x height bytes.
            image.assign(static_cast<size_t>(width) * height * 2, 128);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    image[y * width + x] = static_cast<uint8_t>(3 + x + 100 * y);
        } else {
            image.resize(static_cast<size_t>(width) * height * 3);
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    uint8_t *px = &image[(static_cast<size_t>(y) * width + x) * 3];
                    const uint8_t rgb[3] = {static_cast<uint8_t>(10 * x + 7 * y),
                                            static_cast<uint8_t>(100 + x),
                                            static_cast<uint8_t>(200 - y)};
                    // For BGR the first and third bytes of each pixel are swapped.
                    const bool bgr = c.layout == kPixelLayoutBGR;
                    px[0] = bgr ? rgb[2] : rgb[0];
                    px[1] = rgb[1];
                    px[2] = bgr ? rgb[0] : rgb[2];
                }
            }
        }
        g_calls.clear();
        Plate_Record records[kMaxPlateRecords];
        int32_t count = 5;
        const VX_RECT whole{0, 0, width, height};
        ASSERT_EQ(RecognizePlates(image.data(), width, height, records, &count, &whole,
                                  &engine.settings, 0),
                  0);
        // Guards the back() call below.
        ASSERT_FALSE(g_calls.empty());
        const PassCall &last = g_calls.back();
        ASSERT_EQ(last.halfSize, c.halfSize);
        const int32_t gw = last.greyWidth;
        // 161 halved with integer division is 80, and sourceScale records the factor 2.
        EXPECT_EQ(gw, c.halfSize ? 80 : 161);
        EXPECT_EQ(engine.settings.pipeline->sourceScale, c.halfSize ? 2 : 1);
        EXPECT_EQ(g_grey[0], c.expected[0]) << int(c.layout) << "/" << c.halfSize;
        EXPECT_EQ(g_grey[1], c.expected[1]) << int(c.layout) << "/" << c.halfSize;
        EXPECT_EQ(g_grey[gw], c.expected[2]) << int(c.layout) << "/" << c.halfSize;
        EXPECT_EQ(g_grey[gw + 1], c.expected[3]) << int(c.layout) << "/" << c.halfSize;
    }
}

// The test expects rowStep 2 after a run with fieldOption 1 set once the fixture's set-up is done.
TEST_F(DriverTest, FieldOptionGivesRowStepTwo) {
    EngineFixture engine;
    engine.settings.fieldOption = 1;
    Plate_Record records[kMaxPlateRecords];
    int32_t count = 5;
    ASSERT_EQ(Run(engine, 200, 100, &count, records, {0, 0, 200, 100}), 0);
    EXPECT_EQ(engine.settings.rowStep, 2);
}

// A full-size grey image of 1000 x 1000 at one byte per pixel is 1,000,000 bytes, five times this
// arena. The driver then returns 0 with no plates, never calls the pass and gives back what it
// took. The 200 x 100 frame afterwards shows the engine still works.
TEST_F(DriverTest, ExhaustedArenaEndsWithNoPlate) {
    // Room for the state blocks and a small grey image, not for a 1000 x 1000 one.
    EngineFixture engine(70, 200, kPixelLayoutRGB, 200000);
    ASSERT_EQ(engine.initResult, 0);
    g_plates[0] = {PlateAt(300, 200, 50)};
    const int32_t freeBefore = ArenaFreeB(&engine.settings.arena);
    Plate_Record records[kMaxPlateRecords];
    int32_t count = 5;
    ASSERT_EQ(Run(engine, 1000, 1000, &count, records, {0, 0, 1000, 1000}), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(ArenaFreeB(&engine.settings.arena), freeBefore);
    // A smaller image still fits and is searched.
    count = 5;
    ASSERT_EQ(Run(engine, 200, 100, &count, records, {0, 0, 200, 100}), 0);
    // The plate queued for pass 0 comes back.
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace lpr
