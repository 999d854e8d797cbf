// The walk along the rows of a bit image that cuts them into runs and keeps those the
// rules of the run array keep, for whatever takes the runs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/bit_words.h"
#include "engine/context.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace bit_runs {

// Columns base .. base + 63 of a packed row of rowBytes bytes (base a multiple of 8) as
// the bits 0 .. 63 of a word, column base in the lowest; columns past the row read 0.
inline uint64_t ColumnsOfWord(const uint8_t *row, int32_t base, int32_t rowBytes) {
    const uint8_t *bytes = row + (base >> 3);
    const int32_t n = std::min(rowBytes - (base >> 3), 8);
    uint64_t word = 0;
    if (n == 8) {
        word = WordOfBytes(bytes);
    } else {
        for (int32_t k = 0; k < n; ++k)
            word |= static_cast<uint64_t>(bytes[k]) << (8 * k);
    }
    // The leftmost column of a byte is its most significant bit: turn each byte round.
    word = ((word >> 1) & 0x5555555555555555u) | ((word & 0x5555555555555555u) << 1);
    word = ((word >> 2) & 0x3333333333333333u) | ((word & 0x3333333333333333u) << 2);
    word = ((word >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((word & 0x0F0F0F0F0F0F0F0Fu) << 4);
    return word;
}

// The rectangle limited to the image, so that no row or column outside it is read.
inline VX_RECT ClampToImage(VX_RECT r, int32_t w, int32_t h) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    return r;
}

// Walks one row's runs at a time, decides which to keep and hands each kept run and each
// row's end marker to a sink (Run(start, length, value) and EndMarker(right)), counting
// the records against the capacity of a run array. The walk that finds the changes of
// value 64 columns at a time and the one that reads every bit share everything else, so
// that they can only differ in how they find the changes. The count is kept in a local
// while a row is walked, where what the sink writes cannot reach it.
class Run_Writer {
public:
    Run_Writer(const uint8_t *image, int32_t rowBytes, VX_RECT rect, int32_t minLen, int32_t maxLen,
               int32_t capacity)
        : m_image(image), m_rowBytes(rowBytes), m_rect(rect), m_minLen(minLen), m_maxLen(maxLen),
          m_capacity(capacity), m_shortSpan(ShortSpan(minLen, maxLen)),
          m_shortReach(ShortReach(minLen, maxLen)), m_reachSteps(ReachSteps(m_shortReach)) {}

    int32_t written() const { return m_written; }

    template <bool kWholeWords, typename Sink> void Row(int32_t y, Sink &sink) {
        // A row records at most one run per column: where even that many leave room for
        // the end markers, no run of the row needs to look at the capacity.
        const int64_t mostAfterRow =
            int64_t{m_written} + (m_rect.bottom - y) + std::max(m_rect.right - m_rect.left, 0);
        // The row is walked by a copy of the writer: what the sink writes cannot reach the
        // copy's fields, so they need not be read again after every run.
        const Run_Writer walker = *this;
        m_written = mostAfterRow < m_capacity ? walker.Row<kWholeWords, false>(y, sink)
                                              : walker.Row<kWholeWords, true>(y, sink);
    }

private:
    // Walks row y; returns the records written by then. The row is walked by a copy of
    // the sink too, made here where the walk is one piece of code: what it changes for
    // every run can then stay in registers instead of going through memory each time.
    template <bool kWholeWords, bool kNearCapacity, typename Sink>
    int32_t Row(int32_t y, Sink &sinkOut) const {
        Sink sink = sinkOut;
        const int32_t rowsLeft = m_rect.bottom - y; // end markers still to come, this one too
        int32_t written = m_written;
        if (written + m_rect.bottom <= m_capacity && m_rect.right > m_rect.left) {
            const uint8_t *row = m_image + static_cast<int64_t>(y) * m_rowBytes;
            int32_t start = m_rect.left;
            uint8_t value = BitAt(row, m_rect.left);
            if (kWholeWords) {
                // Each set bit of changes marks a column whose bit differs from the one
                // on its left; only the columns after left and before right count.
                uint64_t previous = 0; // the last column of the word before, in bit 0
                for (int32_t base = m_rect.left & ~63; base < m_rect.right; base += 64) {
                    const uint64_t word = ColumnsOfWord(row, base, m_rowBytes);
                    uint64_t changes = word ^ ((word << 1) | previous);
                    previous = word >> 63;
                    if (base <= m_rect.left)
                        changes &= (~uint64_t{0} << (m_rect.left - base)) << 1;
                    if (m_rect.right - base < 64)
                        changes &= (uint64_t{1} << (m_rect.right - base)) - 1;
                    // Where every run the word's changes end is short, none is measured
                    // against the lengths one by one.
                    value = AllShort(base, changes, start)
                                ? TakeChanges<kNearCapacity, true>(y, base, value, changes, start,
                                                                   rowsLeft, written, sink)
                                : TakeChanges<kNearCapacity, false>(y, base, value, changes, start,
                                                                    rowsLeft, written, sink);
                }
            } else {
                for (int32_t x = m_rect.left; x < m_rect.right; ++x) {
                    const uint8_t bit = BitAt(row, x);
                    if (bit != value) {
                        EndRun<kNearCapacity>(y, start, x - start, value, x, rowsLeft, written,
                                              sink);
                        start = x;
                        value = bit;
                    }
                }
            }
            const int32_t len = m_rect.right - start;
            if (len >= m_minLen && len < m_maxLen)
                Record<kNearCapacity>(start, len, value, rowsLeft, written, sink);
        }
        if (written < m_capacity) {
            ++written;
            sink.EndMarker(m_rect.right);
        }
        sinkOut = sink;
        return written;
    }

    static constexpr uint8_t kClear = 0;
    static constexpr uint8_t kSet = 0x80;

    // Takes the changes of a word (columns from base on), the first ending the run of
    // value that began at start; returns the value of the run the last one begins. The
    // runs alternate in value, so the changes are taken two at a time, one ending a run of
    // clear bits and one a run of set bits: each step knows the value of its run and
    // nothing chooses by it. kShort: every run they end is known to be short.
    template <bool kNearCapacity, bool kShort, typename Sink>
    uint8_t TakeChanges(int32_t y, int32_t base, uint8_t value, uint64_t changes, int32_t &start,
                        int32_t rowsLeft, int32_t &written, Sink &sink) const {
        if (value != kClear && changes != 0) {
            TakeChange<kNearCapacity, kShort>(y, base, kSet, changes, start, rowsLeft, written,
                                              sink);
            value = kClear;
        }
        while (changes != 0) {
            TakeChange<kNearCapacity, kShort>(y, base, kClear, changes, start, rowsLeft, written,
                                              sink);
            if (changes == 0)
                return kSet;
            TakeChange<kNearCapacity, kShort>(y, base, kSet, changes, start, rowsLeft, written,
                                              sink);
        }
        return value;
    }

    // The change at the lowest set bit of changes (columns from base on) ends the run of
    // value that began at start; the next run begins there.
    template <bool kNearCapacity, bool kShort, typename Sink>
    void TakeChange(int32_t y, int32_t base, uint8_t value, uint64_t &changes, int32_t &start,
                    int32_t rowsLeft, int32_t &written, Sink &sink) const {
        const int32_t x = base + LowestBitPlace(changes);
        if (kShort)
            Record<kNearCapacity>(start, x - start, value, rowsLeft, written, sink);
        else
            EndRun<kNearCapacity>(y, start, x - start, value, x, rowsLeft, written, sink);
        start = x;
        changes &= changes - 1;
    }

    // Whether every run that the changes of a word (columns from base on) end is short,
    // the first of them begun at start: each change lies within the reach of the one
    // before it, the columns in reach of a change found by moving the changes up by one
    // and spreading them upwards step by step.
    bool AllShort(int32_t base, uint64_t changes, int32_t start) const {
        if (changes == 0 || base + LowestBitPlace(changes) - start > m_shortReach)
            return false;
        uint64_t inReach = changes << 1;
        for (const int32_t step : m_reachSteps)
            inReach |= inReach << step;
        return (changes & (changes - 1) & ~inReach) == 0;
    }

    template <bool kNearCapacity, typename Sink>
    void Record(int32_t start, int32_t len, uint8_t value, int32_t rowsLeft, int32_t &written,
                Sink &sink) const {
        // Room stays for the end markers of this and every later row.
        if (kNearCapacity && written + rowsLeft >= m_capacity)
            return;
        ++written;
        sink.Run(start, len, value);
    }

    bool NeighbourHas(int32_t y, int32_t x, uint8_t value) const {
        const uint8_t *above = m_image + static_cast<int64_t>(y - 1) * m_rowBytes;
        const uint8_t *below = m_image + static_cast<int64_t>(y + 1) * m_rowBytes;
        return BitAt(above, x) == value || BitAt(below, x) == value;
    }

    // A long run is kept unless it continues into a patch of its value in the rows
    // above or below that makes it maxLen or longer.
    bool PassesNeighbourTest(int32_t y, int32_t start, int32_t len, uint8_t value,
                             int32_t after) const {
        int32_t n = len;
        for (int32_t c = start; c >= m_rect.left; --c) {
            if (!NeighbourHas(y, c, value))
                break;
            if (++n >= m_maxLen)
                break;
        }
        for (int32_t c = after; c < m_rect.right && n < m_maxLen; ++c) {
            if (!NeighbourHas(y, c, value))
                break;
            ++n;
        }
        return n < m_maxLen;
    }

    template <bool kNearCapacity, typename Sink>
    void EndRun(int32_t y, int32_t start, int32_t len, uint8_t value, int32_t after,
                int32_t rowsLeft, int32_t &written, Sink &sink) const {
        // The common short run (minLen <= len and 2 len < maxLen) in one comparison; a
        // run shorter than minLen wraps round to above every span.
        if (static_cast<uint32_t>(len) - static_cast<uint32_t>(m_minLen) < m_shortSpan) {
            Record<kNearCapacity>(start, len, value, rowsLeft, written, sink);
            return;
        }
        if (len < m_minLen)
            return;
        const bool inner = m_rect.top < y && y < m_rect.bottom - 1;
        if (len < m_maxLen && inner && PassesNeighbourTest(y, start, len, value, after))
            Record<kNearCapacity>(start, len, value, rowsLeft, written, sink);
    }

    // How many lengths from minLen on are short: kept without the neighbour test. A length
    // is short when 2 len < maxLen, that is below (maxLen + 1) / 2 (rounded down).
    static uint32_t ShortSpan(int32_t minLen, int32_t maxLen) {
        return static_cast<uint32_t>(std::max<int64_t>(ShortEnd(maxLen) - minLen, 0));
    }
    static int64_t ShortEnd(int32_t maxLen) { return maxLen > 0 ? (int64_t{maxLen} + 1) / 2 : 0; }

    // How far a change may lie from the one before it for the run between them to be
    // short: every run is at least one long, so where minLen is at most one, a length
    // below the short end is all it takes; -1 where the lengths are measured one by one.
    static int32_t ShortReach(int32_t minLen, int32_t maxLen) {
        return minLen <= 1 && ShortEnd(maxLen) >= 2 ? static_cast<int32_t>(ShortEnd(maxLen) - 1)
                                                    : -1;
    }

    // The steps that spread each bit of a word over the reach above it: doubling the
    // columns taken in, the last step only as far as the reach; 0 where none is left.
    // Six steps take in all 64 columns.
    using Reach_Steps = std::array<int32_t, 6>;
    static Reach_Steps ReachSteps(int32_t reach) {
        Reach_Steps steps{};
        int32_t taken = 1;
        for (int32_t &step : steps) {
            step = std::max(std::min(taken, reach - taken), 0);
            taken += step;
        }
        return steps;
    }

    const uint8_t *m_image;
    int32_t m_rowBytes;
    VX_RECT m_rect;
    int32_t m_minLen;
    int32_t m_maxLen;
    int32_t m_capacity;
    uint32_t m_shortSpan;
    int32_t m_shortReach;
    Reach_Steps m_reachSteps;
    int32_t m_written = 0;
};

} // namespace bit_runs
} // namespace lpr
