// The table of components that labelling builds from runs, as parallel arrays, and the
// labelling of one row's runs against the row above.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/bit_components.h"
#include "engine/bit_words.h"

namespace lpr {
namespace bit_runs {

// The rows a box spans, its top negated. Every run of a row has the same, so they are
// made once per row and written as one.
struct Box_Rows {
    int32_t negTop;
    int32_t bottom;
};

inline Box_Rows RowsOf(int32_t y) {
    return Box_Rows{-y, y + 1};
}

// A component's box with its left and top negated, so that joining two boxes is four
// maxima and needs no branch.
struct Flipped_Box {
    int32_t negLeft;
    int32_t right;
    Box_Rows rows;
};

// The components found so far. The parent links are walked for every run and the boxes
// read only where a run joins or merges, so the links are kept apart and dense. A
// component stands alone while it is its own parent; one merged into another points at it
// (or, after the walks have shortened the chain, at one further up).
class Component_Table {
public:
    // Bytes an entry takes in the arrays: parent, place in the kept order, box, polarity.
    static constexpr int32_t kEntryBytes = 2 * sizeof(int32_t) + sizeof(Flipped_Box) + 1;

    // memory holds capacity entries of kEntryBytes, aligned for int32.
    Component_Table(uint8_t *memory, int32_t capacity)
        : m_box(reinterpret_cast<Flipped_Box *>(memory)),
          m_parent(reinterpret_cast<int32_t *>(m_box + capacity)), m_order(m_parent + capacity),
          m_polarity(reinterpret_cast<uint8_t *>(m_order + capacity)) {}

    int32_t size() const { return m_n; }

    // The component a label stands for. Each link passed is pointed two steps up (path
    // halving), so that long chains of merges are walked once.
    int32_t RootOf(int32_t label) {
        while (m_parent[label] != label) {
            const int32_t up = m_parent[m_parent[label]];
            m_parent[label] = up;
            label = up;
        }
        return label;
    }

    // Merges the component other into into; nothing changes when they are the same. The
    // bottom is taken as a maximum too: into reaches the current row, other no further.
    void Merge(int32_t other, int32_t into) {
        Flipped_Box &b = m_box[into];
        const Flipped_Box o = m_box[other];
        b.negLeft = std::max(b.negLeft, o.negLeft);
        b.rows.negTop = std::max(b.rows.negTop, o.rows.negTop);
        b.right = std::max(b.right, o.right);
        b.rows.bottom = std::max(b.rows.bottom, o.rows.bottom);
        m_parent[other] = into;
    }

    // The run of columns start .. end - 1 of the row of rows opens the next component.
    // The rows come made for the whole row: only the columns are new to the box.
    int32_t Open(int32_t start, int32_t end, Box_Rows rows, uint8_t value) {
        const int32_t c = m_n++;
        m_parent[c] = c;
        Flipped_Box &b = m_box[c];
        b.negLeft = -start;
        b.right = end;
        b.rows = rows;
        m_polarity[c] = value;
        return c;
    }

    // A run joins component c: it reaches the run's row, and its top is above it already.
    void Join(int32_t c, int32_t start, int32_t end, Box_Rows rows) {
        Flipped_Box &b = m_box[c];
        b.negLeft = std::max(b.negLeft, -start);
        b.right = std::max(b.right, end);
        b.rows.bottom = rows.bottom;
    }

    // The components kept: first the merged ones are dropped, then those outside the
    // heights or touching the image border, each time by moving the last entry into the
    // gap and looking at the moved one again. Returns how many are left, and puts the
    // first `limit` of them in their order (read with Kept).
    //
    // Where each removal leaves an entry follows from the lists of merged and of kept
    // ones. The first removal leaves the n1 entries that stand alone: one before n1 stays
    // in its place, and those from n1 on fill the gaps before n1 (the merged entries
    // there), the last one the first gap. The second leaves the n2 kept ones: one whose
    // place after the first is before n2 stays there, and those further back fill the
    // other places before n2, the one furthest back the first. Only the kept ones are
    // placed, so the walks after the first pass cost nothing for the many dropped.
    int32_t Keep(int32_t minHeight, int32_t maxHeight, int32_t w, int32_t h, int32_t limit) {
        const int32_t m = m_n;
        // The first pass only marks each entry, merged in bit 0 and kept in bit 1, without
        // a branch or a store that depends on the entries before it, so that it runs on
        // many at once (dropping is as good as random on noise). The links are not needed
        // any more and hold the marks.
        int32_t *const flags = m_parent;
        // A height is kept when its distance above minHeight, taken as unsigned, is at
        // most the span; a box is inside when all four of its distances are negative.
        // Each test gives a mask (all bits or none) or a sign bit, and together they give
        // the sign bit of the kept ones: fewer steps than turning each test into 0 or 1.
        const int32_t anyHeight = maxHeight >= minHeight ? -1 : 0;
        const auto span = static_cast<uint32_t>(maxHeight) - static_cast<uint32_t>(minHeight);
        for (int32_t c = 0; c < m; ++c) {
            const Flipped_Box &b = m_box[c];
            const uint32_t above = static_cast<uint32_t>(b.rows.bottom + b.rows.negTop) -
                                   static_cast<uint32_t>(minHeight);
            const int32_t outsideHeights = -static_cast<int32_t>(above > span);
            const int32_t alone = -static_cast<int32_t>(flags[c] == c);
            const int32_t keptSign = b.negLeft & b.rows.negTop & (b.right - w) &
                                     (b.rows.bottom - h) & alone & anyHeight & ~outsideHeights;
            flags[c] =
                (~alone & 1) | static_cast<int32_t>(static_cast<uint32_t>(keptSign) >> 31 << 1);
        }
        // The marks as bytes in the order array, which holds nothing yet: a pass of its
        // own costs less than the marking pass writing bytes (read through locals, which
        // the byte stores cannot be taken to change).
        auto *const marks = reinterpret_cast<uint8_t *>(m_order);
        const int32_t *const wideMarks = flags;
        for (int32_t c = 0; c < m; ++c)
            marks[c] = static_cast<uint8_t>(wideMarks[c]);
        // The second lists the marked entries in the link array, whose marks are not
        // needed any more: the merged ones from the front, the kept ones from the back
        // (there are at most m of both), which are then turned round into the order of
        // the table.
        int32_t *const merged = m_parent;
        int32_t *mergedEnd = merged;
        int32_t *kept = m_parent + m;
        ListMarked(marks, m, mergedEnd, kept);
        std::reverse(kept, m_parent + m);
        const auto mergedCount = static_cast<int32_t>(mergedEnd - merged);
        const auto n2 = static_cast<int32_t>(m_parent + m - kept);
        const Places places{merged, mergedCount, m};
        // The order takes the place of the marks: n2 places are needed at most.
        m_kept = m_order;
        const int32_t count = std::min(n2, limit);
        std::fill(m_kept, m_kept + count, -1);
        // Kept entries before n1 stay where they are after the first removal; those from
        // n1 on (the tail of the list) move into gaps, the last one to the first gap.
        const int32_t n1 = m - mergedCount;
        const int32_t tail = static_cast<int32_t>(std::lower_bound(kept, kept + n2, n1) - kept);
        // Those whose place is before count stay there.
        for (int32_t j = 0; j < tail && kept[j] < count; ++j)
            m_kept[kept[j]] = kept[j];
        int32_t mergedBefore = mergedCount;
        for (int32_t j = n2 - 1; j >= tail; --j) {
            const int32_t place = places.GapGoingDown(kept[j], mergedBefore);
            if (place >= n2)
                break;
            if (place < count)
                m_kept[place] = kept[j];
        }
        // The places left before count take those placed from n2 on, the one furthest
        // back first: the kept ones before n1 from the back of their part of the list,
        // the moved ones in the order of the list, merged by place. There are at least
        // as many of them as places left, so one of the two is always placed from n2 on.
        int32_t head = tail - 1;
        int32_t moved = tail;
        mergedBefore = 0;
        int32_t movedPlace = moved < n2 ? places.GapGoingUp(kept[moved], mergedBefore) : -1;
        for (int32_t k = 0; k < count; ++k) {
            if (m_kept[k] >= 0)
                continue;
            const int32_t headPlace = head >= 0 ? kept[head] : -1;
            if (headPlace > movedPlace) {
                m_kept[k] = kept[head--];
            } else {
                m_kept[k] = kept[moved++];
                movedPlace = moved < n2 ? places.GapGoingUp(kept[moved], mergedBefore) : -1;
            }
        }
        return n2;
    }

    // The k-th component left by Keep; its parent is its own index in the table.
    Edge_Component Kept(int32_t k) const {
        const int32_t c = m_kept[k];
        const Flipped_Box &b = m_box[c];
        return Edge_Component{-b.negLeft, -b.rows.negTop, b.right, b.rows.bottom, c, 0,
                              0,          m_polarity[c]};
    }

private:
    // Lists the entries marked merged (bit 0 of their mark) after merged and those marked
    // kept (bit 1) before kept, 64 at a time, so that only the marked entries take a step
    // each.
    static void ListMarked(const uint8_t *marks, int32_t m, int32_t *&merged, int32_t *&kept) {
        int32_t base = 0;
        for (; base + 64 <= m; base += 64)
            ListGroup(marks + base, base, merged, kept);
        if (base < m) {
            // The last group's marks, past the last entry read as 0.
            std::array<uint8_t, 64> group{};
            std::copy(marks + base, marks + m, group.data());
            ListGroup(group.data(), base, merged, kept);
        }
    }

    // The marks of eight entries are read as one word, and one bit of each gathered into
    // a byte by a multiplication: where every byte is 0 or 1, byte i of the word lands in
    // bit 56 + i, and nothing else reaches the top byte.
    static void ListGroup(const uint8_t *marks, int32_t base, int32_t *&merged, int32_t *&kept) {
        constexpr uint64_t kLowBits = 0x0101010101010101u;
        constexpr uint64_t kGather = 0x0102040810204080u;
        uint64_t mergedBits = 0;
        uint64_t keptBits = 0;
        for (int32_t k = 0; k < 8; ++k) {
            const uint64_t word = WordOfBytes(marks + 8 * k);
            mergedBits |= (((word & kLowBits) * kGather) >> 56) << (8 * k);
            keptBits |= ((((word >> 1) & kLowBits) * kGather) >> 56) << (8 * k);
        }
        for (; mergedBits != 0; mergedBits &= mergedBits - 1)
            *merged++ = base + LowestBitPlace(mergedBits);
        for (; keptBits != 0; keptBits &= keptBits - 1)
            *--kept = base + LowestBitPlace(keptBits);
    }

    // Where the first removal puts an entry from n1 on that stands alone: the entries
    // from there to the end that stand alone fill the gaps (the merged entries before
    // n1, the first of the list) in turn from the last one, so it takes the gap of their
    // number behind it.
    struct Places {
        const int32_t *merged; // the merged entries, in the order of the table
        int32_t mergedCount;
        int32_t m;

        // The gap of c, from the number of merged entries before it.
        int32_t GapOf(int32_t c, int32_t mergedBefore) const {
            return merged[(m - 1 - c) - (mergedCount - mergedBefore)];
        }
        // The same for entries taken from the back (upTo: the number before the last one
        // taken, or mergedCount) ...
        int32_t GapGoingDown(int32_t c, int32_t &upTo) const {
            upTo = FirstAtLeastBelow(c, upTo);
            return GapOf(c, upTo);
        }
        // ... and from the front (from: the number before the last one taken, or 0).
        int32_t GapGoingUp(int32_t c, int32_t &from) const {
            from = FirstAtLeastFrom(c, from);
            return GapOf(c, from);
        }

        // The first merged entry of at least c, known to be at most upTo (before it:
        // their number). The entries taken one after another lie close together, so the
        // search steps back from upTo by doubling steps before it halves the last one.
        int32_t FirstAtLeastBelow(int32_t c, int32_t upTo) const {
            int32_t high = upTo;
            int32_t step = 1;
            while (high - step > 0 && merged[high - step] >= c) {
                high -= step;
                step *= 2;
            }
            const int32_t low = std::max(high - step, 0);
            return static_cast<int32_t>(std::lower_bound(merged + low, merged + high, c) - merged);
        }
        // The same known to be at least from, stepping forward.
        int32_t FirstAtLeastFrom(int32_t c, int32_t from) const {
            int32_t low = from;
            int32_t step = 1;
            while (low + step <= mergedCount && merged[low + step - 1] < c) {
                low += step;
                step *= 2;
            }
            const int32_t high = std::min(low + step - 1, mergedCount);
            return static_cast<int32_t>(std::lower_bound(merged + low, merged + high, c) - merged);
        }
    };

    Flipped_Box *m_box;
    int32_t *m_parent;
    int32_t *m_order;
    int32_t *m_kept = nullptr; // the order Keep leaves, in the order array
    uint8_t *m_polarity;
    int32_t m_n = 0;
};

} // namespace bit_runs
} // namespace lpr
