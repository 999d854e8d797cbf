/*
 * Chooses the blobs that form one character line, then may insert an assembled blob before the
 * first or second kept one. SelectCharLine groups blobs with CharsInLine, keeps the largest group,
 * adds any unused blob in line with a kept one, and sorts the list by left edge. RecoverFirstChar
 * reads the first two entries of that sorted list.
 */
#include "engine/char_line.h"

#include <algorithm>
#include <cstdlib>

#include "engine/char_box_relations.h"

namespace lpr {

namespace {

// Narrower-than-tall test of CharsInLine: width times this below the height.
constexpr double kNarrowShare = 0.666;
// A fragment overlapping the assembled first character by half its span joins it.
constexpr double kFragmentOverlap = 0.5;

} // namespace

bool CharsInLine(const Kept_Blob &p, const Kept_Blob &q) {
    const int32_t hp = p.bottom - p.top;
    const int32_t hq = q.bottom - q.top;
    const int32_t m = std::max(hp, hq);
    const int32_t dh = std::abs(hp - hq);
    const int32_t dc = std::abs((p.top + p.bottom) / 2 - (q.top + q.bottom) / 2);
    // Similar means the height difference is at most a fifth of the taller height and the centre
    // offset at most a third, or the reverse. For example, heights 30 and 27 with centres 5 apart
    // pass, since 15 <= 30 and 15 <= 30.
    const bool similar = (5 * dh <= m && 3 * dc <= m) || (3 * dh <= m && 5 * dc <= m);
    return similar && static_cast<int32_t>((p.right - p.left) * kNarrowShare) < hp &&
           static_cast<int32_t>((q.right - q.left) * kNarrowShare) < hq;
}

void SelectCharLine(Kept_Blob *blobs, int32_t n, int32_t *group, int32_t *groupSize,
                    Kept_Blob_List *selected) {
    // A blob joins the group of the first earlier blob in line with it, or opens a new group
    // numbered from 1. Groups are never merged, so membership depends on blob order. groupSize
    // needs groups + 1 entries.
    int32_t groups = 0;
    for (int32_t i = 0; i < n; ++i) {
        group[i] = 0;
        for (int32_t j = 0; j < i && group[i] == 0; ++j) {
            if (CharsInLine(blobs[j], blobs[i])) {
                group[i] = group[j];
            }
        }
        if (group[i] == 0) {
            group[i] = ++groups;
        }
    }
    std::fill(groupSize, groupSize + groups + 1, 0);
    int32_t largest = 1;
    for (int32_t i = 0; i < n; ++i) {
        ++groupSize[group[i]];
    }
    // The strict comparison keeps the lowest-numbered group when sizes tie.
    for (int32_t g = 1; g <= groups; ++g) {
        if (groupSize[g] > groupSize[largest]) {
            largest = g;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (group[i] == largest && InsertKeptBlob(selected, selected->count, blobs[i])) {
            blobs[i].used = 1;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (blobs[i].used) {
            continue;
        }
        // selected->count grows during this sweep, so a blob appended earlier can admit a later
        // one.
        for (int32_t k = 0; k < selected->count; ++k) {
            if (CharsInLine(selected->items[k], blobs[i])) {
                if (InsertKeptBlob(selected, selected->count, blobs[i])) {
                    blobs[i].used = 1;
                }
                break;
            }
        }
    }
    SortByLeft(selected->items, selected->count);
}

void RecoverFirstChar(const Kept_Blob *blobs, int32_t n, Kept_Blob_List *selected) {
    // Candidates lie wholly left of r, are wider than 2, and have their vertical centre within r.
    // For k = 1 they must also start at or after the right edge of item 0.
    for (int32_t k = 0; k < 2 && k < selected->count; ++k) {
        const Kept_Blob r = selected->items[k];
        bool found = false;
        Kept_Blob m{};
        for (int32_t i = 0; i < n; ++i) {
            const Kept_Blob &c = blobs[i];
            const int32_t centre = (c.top + c.bottom) / 2;
            if (c.right > r.left || c.right - c.left <= 2 || centre < r.top || centre > r.bottom ||
                (k == 1 && c.left < selected->items[0].right)) {
                continue;
            }
            if (!found) {
                m = c;
                found = true;
                continue;
            }
            // For m at 10..19 and c at 14..25, the boxes share 6 of 16 columns, which is 0.375, so
            // c replaces m because it reaches further right. At a ratio of half or more the boxes
            // merge instead.
            const int32_t shared = std::min(m.right, c.right) - std::max(m.left, c.left) + 1;
            const int32_t span = std::max(m.right, c.right) - std::min(m.left, c.left) + 1;
            if (static_cast<double>(shared) / span >= kFragmentOverlap) {
                m.left = std::min(m.left, c.left);
                m.top = std::min(m.top, c.top);
                m.right = std::max(m.right, c.right);
                m.bottom = std::max(m.bottom, c.bottom);
            } else if (c.right > m.right) {
                m = c;
            }
        }
        if (found && m.right - m.left > 2 && m.bottom - m.top > 2) {
            m.label = kAssembledLabel;
            m.used = 0;
            // The assembled blob goes in at index k, ahead of r. k = 1 is tried only when k = 0
            // found nothing or its insertion was refused.
            if (InsertKeptBlob(selected, k, m)) {
                return;
            }
        }
    }
}

} // namespace lpr
