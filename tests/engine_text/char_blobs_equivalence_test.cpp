// Blob labelling searches on from the last blob's start and tests a pixel's neighbours
// without taking their coordinates apart; these tests hold it to the labelling as first
// written (a search from the start of the row, a bounds test per neighbour) on random
// two-level crops: noise of every density, character-like bars, thin and tiny crops, and
// a crop with more blobs than there are labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/char_blobs.h"
#include "text_stage_fixture.h"

namespace kestrune::test {
namespace {

// Marks a pixel already queued for the current blob, so that a value of 1 means set and not yet
// reached; every mark is turned back into 1 once labelling ends.
constexpr uint8_t kReached = 2;

// The labelling as first written.
void PlainLabelCharBlobs(int32_t sizeRef, lpr::Engine_Settings *settings) {
    lpr::Pipeline_State &pipeline = *settings->pipeline;
    const int32_t w = pipeline.cropWidth;
    const int32_t h = pipeline.cropHeight;
    uint8_t *image = pipeline.cropWork;
    auto *work = static_cast<lpr::Blob_Work_Record *>(pipeline.blobWorkBoxes);
    auto *kept = static_cast<lpr::Kept_Blob *>(pipeline.keptBoxes);
    auto *pixels = static_cast<lpr::Blob_Pixel *>(pipeline.pixelLists);
    // The labelling consumes set pixels by marking or clearing them, so it runs on a copy of the
    // cleaned crop in the work image.
    std::memcpy(image, pipeline.cropCleaned, static_cast<size_t>(w) * static_cast<size_t>(h));
    pipeline.blobCount = 0;
    pipeline.keptBlobCount = 0;
    int32_t pixelCount = 0;
    // Labels run from 1 up to kAssembledLabel - 1, so at most kAssembledLabel - 1 blobs get
    // records; set pixels beyond that stay 1 and unlabelled, as the checkerboard test checks.
    uint16_t label = 1;
    int16_t start[2] = {0, 0};
    while (label < lpr::kAssembledLabel) {
        // The search starts from the row held in start[1], which after the first blob is the
        // previous blob's start row. No earlier row can still hold a 1, because each pixel found
        // there was flooded and then marked or cleared. A negative x means no set pixel is left.
        lpr::FindFirstSetPixel(start, settings);
        if (start[0] < 0)
            break;
        const int32_t first = pixelCount;
        // The seed is marked before the flood, so its neighbours cannot queue it a second time.
        image[start[1] * w + start[0]] = kReached;
        pixels[pixelCount++] = {start[0], start[1]};
        // The record starts as a one-pixel box at the seed; its pixel count is filled in once the
        // flood ends.
        lpr::Blob_Work_Record record{start[0], start[1], start[0], start[1], 0, first, label};
        // The pixel list doubles as a breadth-first queue. q walks forward while neighbours are
        // appended behind it, so the loop stops when a pass adds nothing. Each blob's pixels form
        // one run that starts at first.
        for (int32_t q = first; q < pixelCount; ++q) {
            const int32_t x = pixels[q].x;
            const int32_t y = pixels[q].y;
            record.left = std::min<int16_t>(record.left, pixels[q].x);
            record.right = std::max<int16_t>(record.right, pixels[q].x);
            record.top = std::min<int16_t>(record.top, pixels[q].y);
            record.bottom = std::max<int16_t>(record.bottom, pixels[q].y);
            // Four-connected neighbours in the order up, down, right, left. This order fixes the
            // order of the pixel list, which is compared byte for byte.
            const int32_t next[4][2] = {{x, y - 1}, {x, y + 1}, {x + 1, y}, {x - 1, y}};
            for (const auto &n : next) {
                // Each neighbour gets its own bounds test. Only pixels still at 1 are taken, so
                // reached and cleared pixels are skipped.
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || image[n[1] * w + n[0]] != 1)
                    continue;
                image[n[1] * w + n[0]] = kReached;
                pixels[pixelCount++] = {static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1])};
            }
        }
        record.pixelCount = pixelCount - first;
        work[pipeline.blobCount++] = record;
        const int32_t height = record.bottom - record.top + 1;
        // A blob is kept when sizeRef / 2 < height <= 5 * sizeRef. With sizeRef 11 that means 11 /
        // 2 = 5, so heights 6 to 55 are kept and 5 or 56 are dropped.
        if (height <= sizeRef / 2 || height > 5 * sizeRef) {
            // A dropped blob is erased from the work image, so that image ends up holding only
            // kept blobs and any pixels left without a label.
            for (int32_t q = first; q < pixelCount; ++q)
                image[pixels[q].y * w + pixels[q].x] = 0;
        } else {
            kept[pipeline.keptBlobCount++] = {record.left,   record.top, record.right,
                                              record.bottom, label,      0};
        }
        ++label;
    }
    // Kept pixels go back from the reached mark to 1, leaving the image two-level again.
    for (int32_t i = 0; i < w * h; ++i) {
        if (image[i] == kReached)
            image[i] = 1;
    }
}

// Everything a labelling leaves: records, kept blobs, the pixel list and the work image.
struct Labelled {
    // The outputs are held as raw bytes, so comparing the vectors checks every byte of each stored
    // record, not just its named fields.
    std::vector<uint8_t> records;
    std::vector<uint8_t> kept;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> image;
    int32_t blobCount;
    int32_t keptCount;
};

class CharBlobsEquivalenceTest : public TextStageTest {
protected:
    // Blob pixels lie in consecutive runs from index 0, so the length of the pixel list is the sum
    // of the records' pixel counts.
    Labelled labelled() {
        const lpr::Pipeline_State &p = pipeline();
        const auto *work = static_cast<const lpr::Blob_Work_Record *>(p.blobWorkBoxes);
        int32_t pixelCount = 0;
        for (int32_t k = 0; k < p.blobCount; ++k)
            pixelCount += work[k].pixelCount;
        auto bytes = [](const void *from, std::size_t size) {
            const auto *b = static_cast<const uint8_t *>(from);
            return std::vector<uint8_t>(b, b + size);
        };
        return {bytes(p.blobWorkBoxes, sizeof(lpr::Blob_Work_Record) * p.blobCount),
                bytes(p.keptBoxes, sizeof(lpr::Kept_Blob) * p.keptBlobCount),
                bytes(p.pixelLists, sizeof(lpr::Blob_Pixel) * pixelCount),
                m_work,
                p.blobCount,
                p.keptBlobCount};
    }

    // Labels the crop both ways, from the same stale buffers, and compares what they leave.
    void expectSameLabelling(int32_t sizeRef, const char *what) {
        // Both runs start from the same stale contents: a fill pattern in the blob buffers and 7
        // in the work image. Whatever either labelling leaves unwritten therefore matches only if
        // the other leaves it unwritten too.
        std::fill(m_blobBuffers.begin(), m_blobBuffers.end(), 0xA5A5A5A5u);
        std::fill(m_work.begin(), m_work.end(), 7);
        ASSERT_EQ(lpr::LabelCharBlobs(sizeRef, &settings()), 0);
        const Labelled fast = labelled();
        std::fill(m_blobBuffers.begin(), m_blobBuffers.end(), 0xA5A5A5A5u);
        std::fill(m_work.begin(), m_work.end(), 7);
        PlainLabelCharBlobs(sizeRef, &settings());
        const Labelled plain = labelled();
        // The counts are asserted first; the byte comparisons that follow are only meaningful once
        // the lengths agree.
        ASSERT_EQ(fast.blobCount, plain.blobCount) << what;
        ASSERT_EQ(fast.keptCount, plain.keptCount) << what;
        EXPECT_TRUE(fast.records == plain.records) << what;
        EXPECT_TRUE(fast.kept == plain.kept) << what;
        EXPECT_TRUE(fast.pixels == plain.pixels) << what;
        EXPECT_TRUE(fast.image == plain.image) << what;
        // These totals feed the final check that the random crops did produce blobs, and kept ones
        // among them.
        m_blobs += fast.blobCount;
        m_keptBlobs += fast.keptCount;
    }

    int64_t m_blobs = 0;
    int64_t m_keptBlobs = 0;
};

TEST_F(CharBlobsEquivalenceTest, RandomCropsLabelAsThePlainLabelling) {
    // A fixed seed makes every failing round reproducible from its reported number.
    std::mt19937 random(2);
    struct Size {
        int32_t w;
        int32_t h;
    };
    // The sizes include a single pixel, one-column and one-row crops and the 400 x 100 limit. With
    // 90 rounds and nine sizes, each size is used ten times.
    const Size sizes[] = {{1, 1},   {1, 30},   {30, 1},  {2, 2},    {7, 5},
                          {40, 12}, {136, 36}, {60, 80}, {400, 100}};
    for (int32_t round = 0; round < 90; ++round) {
        const Size size = sizes[static_cast<std::size_t>(round) % std::size(sizes)];
        setCrop(size.w, size.h, lpr::kPlateColourBlue);
        // Each pixel of the crop is set with a chance of 5 to 94 percent.
        const auto density = static_cast<uint32_t>(5 + random() % 90);
        for (uint8_t &v : m_cleaned)
            v = random() % 100 < density ? 1 : 0;
        // Bars of character size on a third of the crops, so that blobs are kept too.
        if (round % 3 == 0) {
            // On these rounds the noise is replaced by 12 bars, each up to 6 columns wide and 60
            // rows high, clipped to the crop.
            std::fill(m_cleaned.begin(), m_cleaned.end(), 0);
            for (int32_t k = 0; k < 12; ++k) {
                const auto left = static_cast<int32_t>(random() % static_cast<uint32_t>(size.w));
                const auto top = static_cast<int32_t>(random() % static_cast<uint32_t>(size.h));
                const int32_t right =
                    std::min(left + static_cast<int32_t>(random() % 6), size.w - 1);
                const int32_t bottom =
                    std::min(top + static_cast<int32_t>(random() % 60), size.h - 1);
                for (int32_t y = top; y <= bottom; ++y)
                    for (int32_t x = left; x <= right; ++x)
                        m_cleaned[static_cast<std::size_t>(y * size.w + x)] = 1;
            }
        }
        // sizeRef alternates with each round while bars come every third round, so noise and bars
        // are each tried with both size references.
        const int32_t sizeRef = round % 2 == 0 ? 11 : 6;
        expectSameLabelling(sizeRef, ("round " + std::to_string(round)).c_str());
        // A fatal assertion inside the helper returns only from the helper, so the test stops here
        // rather than piling up failures.
        if (HasFatalFailure())
            return;
    }
    // Blobs were found, and some were kept.
    EXPECT_GT(m_blobs, 20000);
    EXPECT_GT(m_keptBlobs, 100);
}

TEST_F(CharBlobsEquivalenceTest, MoreBlobsThanLabelsLeavesTheRestUnlabelled) {
    // A checkerboard of 400 x 400 holds 80,000 single-pixel blobs: labels run out first.
    setCrop(400, 400, lpr::kPlateColourBlue);
    // Set pixels sit where x + y is even, so no two set pixels are four-adjacent. That makes
    // 80,000 blobs of one pixel each, and all of them are dropped for their height of 1.
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 400; ++x)
            m_cleaned[static_cast<std::size_t>(y * 400 + x)] = (x + y) % 2 == 0 ? 1 : 0;
    expectSameLabelling(11, "checkerboard");
    // The labels 1 to kAssembledLabel - 1 are all used, and then labelling stops.
    EXPECT_EQ(pipeline().blobCount, lpr::kAssembledLabel - 1);
}

} // namespace
} // namespace kestrune::test
