/*
 * Finds rectangles around connected areas of set blocks in a block motion mask. BuildMaskRuns
 * turns each block row of the region into a run table ended by a zero-length entry.
 * LabelMotionRegions then walks that table row by row: it joins each run to the components of the
 * runs directly above it in the same columns, and merges any components that a run bridges. A
 * merged component points at the one that absorbed it through label, and Root follows that chain.
 * Merged and too-small components are then removed, and the survivors are scaled from blocks to
 * pixels.
 */
#include "engine/motion_labels.h"

#include <algorithm>

namespace lpr {
namespace {

// Follows label links from a merged component to the unmerged one that now holds its area; merged
// is set only when a component is absorbed, so the walk ends at a live component.
int32_t Root(const Motion_Region *components, int32_t label) {
    while (components[label].merged != 0)
        label = components[label].label;
    return label;
}

// Removes the components for which drop() holds: the last one moves into the gap, which
// is then looked at again. Returns the number left.
template <typename Drop>
int32_t RemoveComponents(Motion_Region *components, int32_t count, Drop drop) {
    int32_t i = 0;
    while (i < count) {
        if (drop(components[i])) {
            components[i] = components[count - 1];
            --count;
        } else {
            ++i;
        }
    }
    return count;
}

} // namespace

int32_t BuildMaskRuns(const uint8_t *mask, int32_t bw, int32_t /*bh*/, VX_RECT region,
                      Mask_Run *runs) {
    int32_t written = 0;
    for (int32_t y = region.top; y < region.bottom; ++y) {
        // Terminators still owed, this row's included: a run is written only when they
        // keep their room.
        const int32_t owed = region.bottom - y;
        // The row's runs are scanned only while written plus region.bottom stays within
        // kMaxMaskRuns; otherwise the row gets just its terminator.
        if (written + region.bottom <= kMaxMaskRuns) {
            const uint8_t *row = mask + static_cast<int64_t>(y) * bw;
            int32_t x = region.left;
            while (x < region.right) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                const int32_t start = x;
                while (x < region.right && row[x] != 0)
                    ++x;
                // The run's columns are already passed, so continue goes on to the next run. With
                // written 19996 and owed 3, the run is kept (19996 + 1 + 3 = 20000), but the next
                // is skipped (19997 + 1 + 3 = 20001), leaving room for exactly three terminators.
                if (written + 1 + owed > kMaxMaskRuns)
                    continue;
                // LabelMotionRegions keeps region.right at most kLabelRowColumns (10000), so start
                // and length fit in int16 there.
                runs[written++] =
                    Mask_Run{static_cast<int16_t>(start), static_cast<int16_t>(x - start)};
            }
        }
        // Every row gets its terminator, even one whose runs were all skipped, so readers stepping
        // over terminators stay in step with the rows.
        runs[written++] = Mask_Run{0, 0};
    }
    return written;
}

int32_t LabelMotionRegions(const uint8_t *mask, int32_t bw, int32_t bh, VX_RECT region,
                           Motion_Region *regions, int32_t *count, Engine_Settings *settings) {
    Work_Arena *arena = &settings->arena;
    // *count holds the room in regions on entry and is zeroed at once, so the early return reports
    // no regions.
    const int32_t capacity = *count;
    *count = 0;
    Mask_Run *runs =
        static_cast<Mask_Run *>(ArenaAllocB(kMaxMaskRuns * int32_t{sizeof(Mask_Run)}, arena));
    Motion_Region *components = static_cast<Motion_Region *>(
        ArenaAllocB(kMaxMotionComponents * int32_t{sizeof(Motion_Region)}, arena));
    int32_t *above =
        static_cast<int32_t *>(ArenaAllocB(kLabelRowColumns * int32_t{sizeof(int32_t)}, arena));
    int32_t *current =
        static_cast<int32_t *>(ArenaAllocB(kLabelRowColumns * int32_t{sizeof(int32_t)}, arena));
    // above and current are indexed by block column, so region.right may not exceed
    // kLabelRowColumns.
    if (current == nullptr || region.right > kLabelRowColumns) {
        ArenaReleaseB(runs, arena);
        return 0;
    }
    BuildMaskRuns(mask, bw, bh, region, runs);
    // Runs lie within the region's columns, and only those of the label rows are read.
    const int32_t first = std::max(region.left, 0);
    const int32_t last = std::max(region.right, first);
    // -1 marks a column with no component in the row above, so every run of the first row starts a
    // new component.
    std::fill(above + first, above + last, -1);

    int32_t componentCount = 0;
    int32_t at = 0;
    bool full = false;
    for (int32_t y = region.top; y < region.bottom && !full; ++y) {
        std::fill(current + first, current + last, -1);
        // at is never reset: it walks the one run table, where each row's runs are followed by the
        // terminator that the ++at below steps over.
        for (; runs[at].length != 0; ++at) {
            const int32_t start = runs[at].start;
            const int32_t end = start + runs[at].length;
            int32_t label = -1;
            for (int32_t x = start; x < end; ++x) {
                if (above[x] < 0)
                    continue;
                // above may name a component that was merged later in its row, so the root is
                // looked up and written back, sparing later columns of the run the walk.
                const int32_t met = Root(components, above[x]);
                above[x] = met;
                if (label < 0) {
                    label = met;
                    Motion_Region &c = components[label];
                    c.left = std::min(c.left, start);
                    c.right = std::max(c.right, end);
                    c.bottom = y + 1;
                } else if (met != label) {
                    Motion_Region &c = components[label];
                    Motion_Region &other = components[met];
                    c.left = std::min(c.left, other.left);
                    c.right = std::max(c.right, other.right);
                    c.top = std::min(c.top, other.top);
                    other.merged = 1;
                    other.label = label;
                }
            }
            if (label < 0) {
                // With the table full, the current row is abandoned and the loop ends; the
                // components found so far are still filtered and returned.
                if (componentCount == kMaxMotionComponents) {
                    full = true;
                    break;
                }
                label = componentCount++;
                // Fields are left, top, right, bottom, label as its own index, reserved, and
                // merged clear.
                components[label] = Motion_Region{start, y, end, y + 1, label, 0, 0};
            }
            std::fill(current + start, current + end, label);
        }
        ++at; // the row's terminator
        // The labels just written become the row above; the old above buffer is reused and cleared
        // at the top of the loop.
        std::swap(above, current);
    }

    // Both removals run only after labelling, because they move entries to new indices that the
    // label numbers in above, current and label links would no longer match.
    componentCount = RemoveComponents(components, componentCount,
                                      [](const Motion_Region &c) { return c.merged != 0; });
    componentCount = RemoveComponents(components, componentCount, [](const Motion_Region &c) {
        return c.bottom - c.top < kMinRegionBlockRows || c.right - c.left < kMinRegionBlockColumns;
    });

    // When more regions survive than there is room for, the first entries of the shuffled table
    // are kept; a negative capacity gives a count of 0.
    const int32_t n = std::min(capacity, componentCount);
    for (int32_t i = 0; i < n; ++i) {
        regions[i] = components[i];
        regions[i].left *= 8;
        regions[i].top *= 8;
        regions[i].right *= 8;
        regions[i].bottom *= 8;
    }
    *count = n < 0 ? 0 : n;
    ArenaReleaseB(runs, arena);
    return 0;
}

} // namespace lpr
