// The table of components that labelling builds from runs, as parallel arrays, and the
// labelling of one row's runs against the row above.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/bit_components.h"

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
    // gap and looking at the moved one again. Returns how many are left.
    //
    // Both removals are done at once from where they leave each entry. The first leaves
    // the n1 entries that stand alone: an entry before n1 stays in its place, and the
    // entries of n1 on that stand alone fill the gaps before n1, the last one the first
    // gap. The second leaves the n2 kept ones of that order: a kept one before n2 stays,
    // and the kept ones from n2 on fill the gaps, the one furthest back the first gap.
    // Every step below is chosen without a branch, as dropping is as good as random on
    // noise. The links are not needed any more and hold the flags of the entries.
    int32_t Keep(int32_t minHeight, int32_t maxHeight, int32_t w, int32_t h) {
        const int32_t m = m_n;
        int32_t *flags = m_parent; // the links turn into the flags of the entries
        // A height is kept when its distance above minHeight, taken as unsigned, is at
        // most the span; a box is inside when all four of its distances are negative.
        const int32_t anyHeight = maxHeight >= minHeight ? 1 : 0;
        const auto span = static_cast<uint32_t>(maxHeight) - static_cast<uint32_t>(minHeight);
        int32_t n1 = 0;
        int32_t n2 = 0;
        for (int32_t c = 0; c < m; ++c) {
            const Flipped_Box &b = m_box[c];
            const uint32_t above = static_cast<uint32_t>(b.rows.bottom + b.rows.negTop) -
                                   static_cast<uint32_t>(minHeight);
            const bool inside =
                (b.negLeft & b.rows.negTop & (b.right - w) & (b.rows.bottom - h)) < 0;
            const int32_t alone = flags[c] == c ? 1 : 0;
            const int32_t kept = alone & anyHeight & (above <= span ? 1 : 0) & (inside ? 1 : 0);
            flags[c] = alone | (kept << 1);
            n1 += alone;
            n2 += kept;
        }
        // m_order: the kept ones [0, n2), those that fill the second removal's gaps
        // [n2, n1), those that fill the first removal's gaps [n1, m). The steps read a
        // filler before knowing whether they take it: the place before each list holds
        // a number too.
        int32_t *gapFill = m_order + n1;
        int32_t holes = 0;
        for (int32_t c = m - 1; c >= n1; --c) {
            gapFill[holes] = c;
            holes += flags[c] & 1;
        }
        if (n1 > 0)
            gapFill[-1] = 0;
        // The order the first removal leaves, from the back: entries that stand alone
        // stay, the gaps take the gap fillers from the last one.
        int32_t *keptFill = m_order + n2;
        int32_t fills = 0;
        for (int32_t k = n1 - 1; k >= n2; --k) {
            const int32_t alone = flags[k] & 1;
            holes -= 1 - alone;
            const int32_t c = Select(alone, k, gapFill[holes - alone]);
            keptFill[fills] = c;
            fills += flags[c] >> 1;
        }
        if (n2 > 0)
            keptFill[-1] = 0;
        // The front of that order: kept entries stay, the others take the kept ones
        // from the back.
        holes = 0;
        fills = 0;
        for (int32_t k = 0; k < n2; ++k) {
            const int32_t alone = flags[k] & 1;
            const int32_t c = Select(alone, k, gapFill[holes - alone]);
            holes += 1 - alone;
            const int32_t isKept = flags[c] >> 1;
            m_order[k] = Select(isKept, c, keptFill[fills - isKept]);
            fills += 1 - isKept;
        }
        return n2;
    }

    // The k-th component left by Keep; its parent is its own index in the table.
    Edge_Component Kept(int32_t k) const {
        const int32_t c = m_order[k];
        const Flipped_Box &b = m_box[c];
        return Edge_Component{-b.negLeft, -b.rows.negTop, b.right, b.rows.bottom, c, 0,
                              0,          m_polarity[c]};
    }

private:
    // a when which is 1, b when it is 0, by masking rather than branching.
    static int32_t Select(int32_t which, int32_t a, int32_t b) { return b + ((a - b) & -which); }

    Flipped_Box *m_box;
    int32_t *m_parent;
    int32_t *m_order;
    uint8_t *m_polarity;
    int32_t m_n = 0;
};

} // namespace bit_runs
} // namespace lpr
