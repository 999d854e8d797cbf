/*
 * Edits a motion mask of one byte per 8x8 source block in place, so that changed areas become
 * solid blobs. Each entry point builds a Mask_View from the pipeline's source size and the motion
 * state's mask plane, turning the pixel region into block bounds with RegionInBlocks.
 * CleanMotionMask clears vertically isolated blocks and reduces each row to one filled span or
 * nothing. MorphMotionMask closes small row gaps, drops short runs, then widens and lengthens what
 * is left. DropFlatBlocks clears blocks whose source pixels show too little contrast, then runs
 * MorphMotionMask.
 */
#include "engine/motion_mask.h"

#include <algorithm>

namespace lpr {
namespace {

struct Mask_View {
    uint8_t *mask;
    // Plane size in blocks: the source width and height divided by 8, truncated.
    int32_t bw;
    int32_t bh;
    // The region in block units; the passes work only inside it, except the first loop of
    // CleanMotionMask.
    VX_RECT blocks;

    uint8_t *row(int32_t y) const { return mask + static_cast<int64_t>(y) * bw; }
    // Bytes outside the plane read as clear.
    uint8_t at(int32_t x, int32_t y) const {
        // Used where a neighbour may lie outside the plane, such as row y - 1 when y is 0.
        if (x < 0 || y < 0 || x >= bw || y >= bh)
            return 0;
        return row(y)[x];
    }
};

Mask_View ViewOf(const VX_RECT *region, Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Mask_View v;
    v.mask = settings->motion->maskPlane;
    v.bw = p.sourceWidth / 8;
    v.bh = p.sourceHeight / 8;
    v.blocks = RegionInBlocks(*region, p.sourceWidth, p.sourceHeight);
    return v;
}

void FillRowGaps(const Mask_View &v) {
    for (int32_t y = v.blocks.top; y < v.blocks.bottom; ++y) {
        uint8_t *row = v.row(y);
        int32_t x = v.blocks.left;
        while (x < v.blocks.right) {
            if (row[x] != 0) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < v.blocks.right && row[x] == 0)
                ++x;
            // Gaps touching the region's left or right edge are measured and filled too.
            if (x - start <= kMaxRowGapFilled)
                std::fill(row + start, row + x, uint8_t{1});
        }
    }
}

void DropShortColumnRuns(const Mask_View &v) {
    for (int32_t x = v.blocks.left; x < v.blocks.right; ++x) {
        int32_t y = v.blocks.top;
        while (y < v.blocks.bottom) {
            if (v.row(y)[x] == 0) {
                ++y;
                continue;
            }
            const int32_t start = y;
            while (y < v.blocks.bottom && v.row(y)[x] != 0)
                ++y;
            // Runs cut by the region's top or bottom are measured only inside the region, so they
            // may count as short.
            if (y - start <= kMaxColumnRunDropped) {
                for (int32_t i = start; i < y; ++i)
                    v.row(i)[x] = 0;
            }
        }
    }
}

void DropShortRowRuns(const Mask_View &v) {
    for (int32_t y = v.blocks.top; y < v.blocks.bottom; ++y) {
        uint8_t *row = v.row(y);
        int32_t x = v.blocks.left;
        while (x < v.blocks.right) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < v.blocks.right && row[x] != 0)
                ++x;
            if (x - start <= kMaxRowRunDropped)
                std::fill(row + start, row + x, uint8_t{0});
        }
    }
}

void GrowAcross(const Mask_View &v) {
    const VX_RECT &b = v.blocks;
    for (int32_t y = b.top + 1; y <= b.bottom - 2; ++y) {
        uint8_t *row = v.row(y);
        for (int32_t x = b.left + 1; x <= b.right - 2; ++x) {
            // Scanning left to right, a newly set byte lies at or behind x and never triggers
            // again, so each run's left end grows by exactly two blocks. Row 0 0 0 1 1 0 0 0
            // becomes 0 1 1 1 1 0 0 0 here, and 0 1 1 1 1 1 1 0 after the next pass.
            if (row[x] == 0 && row[x + 1] != 0) {
                row[x] = 1;
                row[x - 1] = 1;
            }
        }
        // This mirror pass grows each run's right end by two blocks; x stays within left + 1 ..
        // right - 2, so x - 1 and x + 1 stay inside the region.
        for (int32_t x = b.right - 2; x >= b.left + 1; --x) {
            if (row[x] == 0 && row[x - 1] != 0) {
                row[x] = 1;
                row[x + 1] = 1;
            }
        }
        uint8_t *above = v.row(y - 1);
        const uint8_t *below = v.row(y + 1);
        // Row y + 1 has not yet had its sideways passes when it is read here, while above[x] lands
        // in a row already passed; each vertical run's top grows by two rows.
        for (int32_t x = b.left; x < b.right; ++x) {
            if (row[x] == 0 && below[x] != 0) {
                row[x] = 1;
                above[x] = 1;
            }
        }
    }
}

void GrowDown(const Mask_View &v) {
    const VX_RECT &b = v.blocks;
    // Going bottom-up, rows y + 1 and y + 2 have already been visited, so the bytes set in them
    // cannot spread further down, and each run's lower end grows by exactly two rows. Starting at
    // bottom - 3 keeps y + 2 inside the region.
    for (int32_t y = b.bottom - 3; y >= b.top; --y) {
        const uint8_t *row = v.row(y);
        uint8_t *below = v.row(y + 1);
        uint8_t *twoBelow = v.row(y + 2);
        for (int32_t x = b.left; x < b.right; ++x) {
            if (row[x] != 0 && below[x] == 0) {
                below[x] = 1;
                twoBelow[x] = 1;
            }
        }
    }
}

// True when the greatest minus the least of the block's 64 samples is at least
// kMinBlockContrast. The spread only grows as samples come in, so the scan stops at the
// first row that reaches it.
bool HasContrast(const uint8_t *block, int64_t rowBytes, int32_t sampleStep) {
    // least starts at 255 and greatest at 0, so the first sample sets both.
    int32_t least = 255;
    int32_t greatest = 0;
    for (int32_t r = 0; r < 8; ++r) {
        const uint8_t *px = block + r * rowBytes;
        for (int32_t c = 0; c < 8; ++c) {
            const int32_t s = px[c * sampleStep];
            least = std::min(least, s);
            greatest = std::max(greatest, s);
        }
        if (greatest - least >= kMinBlockContrast)
            return true;
    }
    return false;
}

} // namespace

VX_RECT RegionInBlocks(const VX_RECT &region, int32_t width, int32_t height) {
    // Division truncates: pixels 5 to 37 become blocks 0 to 4 exclusive, which takes in the
    // partial block 0 but leaves out block 4 (pixels 32 to 39). right and bottom are then clamped
    // to the plane; left and top are not.
    VX_RECT b{region.left / 8, region.top / 8, region.right / 8, region.bottom / 8};
    b.right = std::min(b.right, width / 8);
    b.bottom = std::min(b.bottom, height / 8);
    return b;
}

void CleanMotionMask(const VX_RECT *region, Engine_Settings *settings) {
    const Mask_View v = ViewOf(region, settings);
    const VX_RECT &b = v.blocks;
    // Whole rows: a changed block with no changed block above or below it is noise.
    for (int32_t y = b.top; y <= b.bottom - 2; ++y) {
        uint8_t *row = v.row(y);
        // x covers the plane's full width, not just the region's columns. Rows are cleaned
        // top-down in place, and the region's last row is never tested.
        for (int32_t x = 0; x < v.bw; ++x) {
            if (row[x] != 0 && v.at(x, y - 1) == 0 && v.at(x, y + 1) == 0)
                row[x] = 0;
        }
    }
    for (int32_t y = b.top; y < b.bottom; ++y) {
        uint8_t *row = v.row(y);
        int32_t x0 = b.left;
        while (x0 < b.right && row[x0] == 0)
            ++x0;
        if (x0 >= b.right)
            continue;
        int32_t x1 = b.right - 1;
        while (x1 > x0 && row[x1] == 0)
            --x1;
        // x1 - x0 is the span width less one. Set bytes at columns 3 and 10 give 7, so the row is
        // cleared if kMinChangedRowSpan exceeds 7 and is otherwise set solid from 3 to 10.
        const uint8_t fill = x1 - x0 < kMinChangedRowSpan ? 0 : 1;
        std::fill(row + x0, row + x1 + 1, fill);
    }
}

void MorphMotionMask(const VX_RECT *region, Engine_Settings *settings) {
    const Mask_View v = ViewOf(region, settings);
    // Gaps are closed before the short-run passes, so runs split by a small gap are measured as
    // one.
    FillRowGaps(v);
    DropShortColumnRuns(v);
    DropShortRowRuns(v);
    GrowAcross(v);
    GrowDown(v);
}

void DropFlatBlocks(const VX_RECT *region, Engine_Settings *settings, int32_t sampleStep) {
    const Mask_View v = ViewOf(region, settings);
    const Pipeline_State &p = *settings->pipeline;
    // Kept as int64, so the block offset below is computed in 64 bits.
    const int64_t rowBytes = static_cast<int64_t>(p.sourceWidth) * sampleStep;
    // With 3-byte pixels the second byte of each pixel is sampled; with any other step, the first.
    const int32_t middle = sampleStep == 3 ? 1 : 0;
    for (int32_t by = v.blocks.top; by < v.blocks.bottom; ++by) {
        uint8_t *row = v.row(by);
        for (int32_t bx = v.blocks.left; bx < v.blocks.right; ++bx) {
            if (row[bx] == 0)
                continue;
            // Block (bx, by) starts 8 source rows per block row down and 8 pixels of sampleStep
            // bytes per block column across.
            const uint8_t *block =
                p.sourcePixels + 8 * by * rowBytes + 8 * bx * sampleStep + middle;
            if (!HasContrast(block, rowBytes, sampleStep))
                row[bx] = 0;
        }
    }
    // The morph passes run on the mask thinned by the contrast test, so gaps it opened can be
    // closed and leftovers dropped.
    MorphMotionMask(region, settings);
}

} // namespace lpr
