#include "engine/motion_regions.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/motion_mask.h"

namespace lpr {
namespace {

// A 16-bit column sum holds 8 rows of 8 samples: 64 x 255 = 16,320 < 65,536.
using Block_Sum = uint16_t;
constexpr int32_t kBlockMeanShift = 6; // sum / 64

// The planes hold means of frames of this size from now on; a new size starts afresh,
// with a previous plane of zeros.
void KeepPlaneSize(Motion_State *motion, int32_t width, int32_t height) {
    if (motion->planeWidth == width && motion->planeHeight == height)
        return;
    const size_t planeBytes = static_cast<size_t>(width / 8) * static_cast<size_t>(height / 8);
    std::memset(motion->currentPlane, 0, planeBytes);
    std::memset(motion->previousPlane, 0, planeBytes);
    motion->planeWidth = width;
    motion->planeHeight = height;
}

// The byte lanes (memory order) of the sample bytes in word 0, 1 or 2 of the 24 bytes of
// eight 3-byte pixels: pixel i's first byte, at 3i, falls in word 3i / 8 at lane 3i mod 8.
// The three words' lanes are disjoint, so their union holds all eight samples.
uint64_t LaneMask(int32_t word) {
    uint8_t bytes[8] = {};
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t at = 3 * i;
        if (at / 8 == word)
            bytes[at % 8] = 0xFF;
    }
    uint64_t mask = 0;
    std::memcpy(&mask, bytes, sizeof mask);
    return mask;
}

// The eight samples from px (step 1: contiguous bytes; step 3: the first byte of eight
// 3-byte pixels, picked by the lane masks), one per byte lane in some order. Reads only
// the eight pixels' bytes.
struct Eight_Samples {
    int32_t step;
    uint64_t masks[3];

    explicit Eight_Samples(int32_t sampleStep)
        : step(sampleStep), masks{LaneMask(0), LaneMask(1), LaneMask(2)} {}

    uint64_t operator()(const uint8_t *px) const {
        uint64_t words[3] = {};
        if (step == 1) {
            std::memcpy(&words[0], px, 8);
            return words[0];
        }
        std::memcpy(words, px, sizeof words);
        return (words[0] & masks[0]) | (words[1] & masks[1]) | (words[2] & masks[2]);
    }
};

// Sum of a word's eight bytes: neighbouring bytes add into four 16-bit lanes (each at
// most 510), and the multiply gathers the four lanes into the top one (at most 2,040).
uint32_t ByteSum(uint64_t w) {
    constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
    const uint64_t pairs = (w & kLowBytes) + ((w >> 8) & kLowBytes);
    return static_cast<uint32_t>((pairs * 0x0001000100010001u) >> 48);
}

// Block means of the region's rows into the current plane.
bool MeasureBlockMeans(const VX_RECT &region, Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Motion_State *motion = settings->motion;
    const int32_t bw = p.sourceWidth / 8;
    const int32_t bh = p.sourceHeight / 8;
    const VX_RECT b = RegionInBlocks(region, p.sourceWidth, p.sourceHeight);
    Block_Sum *sums =
        static_cast<Block_Sum *>(ArenaAllocB(bw * int32_t{sizeof(Block_Sum)}, &settings->arena));
    if (sums == nullptr)
        return false;
    std::fill(sums, sums + bw, Block_Sum{0});

    const bool luma = settings->pixelLayout == kPixelLayoutYUV;
    const int32_t step = luma ? 1 : 3;
    const int64_t rowBytes = luma ? p.sourceWidth : p.sourceStride;
    const Eight_Samples samples(step);
    // The last block column is moved left so that its 8 columns stay inside the region
    // and the image when the region's left is not on a multiple of 8. Block columns before
    // straightEnd start where they fall, 8 columns apart (all of them when the left is on
    // a multiple of 8).
    const int32_t lastStart = std::min(region.right, p.sourceWidth) - 8;
    const int32_t straightEnd = region.left >= 0 && lastStart >= region.left
                                    ? std::min(b.right, b.left + (lastStart - region.left) / 8 + 1)
                                    : b.left;
    int32_t planeRow = b.top;
    for (int32_t y = region.top; y < region.bottom; ++y) {
        const uint8_t *row = p.sourcePixels + y * rowBytes;
        const uint8_t *px = row + static_cast<int64_t>(std::max(region.left, 0)) * step;
        for (int32_t bx = b.left; bx < straightEnd; ++bx, px += 8 * step)
            sums[bx] = static_cast<Block_Sum>(sums[bx] + ByteSum(samples(px)));
        for (int32_t bx = std::max(b.left, straightEnd); bx < b.right; ++bx) {
            const int32_t start = std::max(0, std::min(region.left + 8 * (bx - b.left), lastStart));
            sums[bx] = static_cast<Block_Sum>(
                sums[bx] + ByteSum(samples(row + static_cast<int64_t>(start) * step)));
        }
        if (y % 8 == 7) {
            if (planeRow < bh) {
                uint8_t *out = motion->currentPlane + static_cast<int64_t>(planeRow) * bw;
                for (int32_t bx = 0; bx < bw; ++bx)
                    out[bx] = static_cast<uint8_t>(sums[bx] >> kBlockMeanShift);
            }
            ++planeRow;
            std::fill(sums, sums + bw, Block_Sum{0});
        }
    }
    ArenaReleaseB(sums, &settings->arena);
    return true;
}

int32_t MarkChangedBlocks(const Motion_State &motion, int32_t blocks) {
    int32_t changed = 0;
    for (int32_t i = 0; i < blocks; ++i) {
        const int32_t d = motion.currentPlane[i] - motion.previousPlane[i];
        const bool moved = d > kMinBlockMeanChange || d < -kMinBlockMeanChange;
        motion.maskPlane[i] = moved ? 1 : 0;
        changed += moved ? 1 : 0;
    }
    return changed;
}

} // namespace

bool DetectMotionRegions(const VX_RECT *region, Motion_Region *regions, int32_t *count,
                         Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Motion_State *motion = settings->motion;
    const int32_t capacity = *count;
    *count = 0;
    if (motion->block == nullptr)
        return false;
    KeepPlaneSize(motion, p.sourceWidth, p.sourceHeight);
    std::swap(motion->currentPlane, motion->previousPlane);
    if (!MeasureBlockMeans(*region, settings))
        return false;

    const int32_t bw = p.sourceWidth / 8;
    const int32_t bh = p.sourceHeight / 8;
    if (MarkChangedBlocks(*motion, bw * bh) < kMinChangedBlocks)
        return false;

    CleanMotionMask(region, settings);
    DropFlatBlocks(region, settings, settings->pixelLayout == kPixelLayoutYUV ? 1 : 3);
    *count = capacity;
    LabelMotionRegions(motion->maskPlane, bw, bh,
                       RegionInBlocks(*region, p.sourceWidth, p.sourceHeight), regions, count,
                       settings);
    return true;
}

} // namespace lpr
