// The table of components that labelling builds from runs, as parallel arrays, and the
// labelling of one row's runs against the row above.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/bit_components.h"

namespace lpr {
namespace bit_runs {

// A component's box with its left and top negated, so that joining two boxes is four
// maxima and needs no branch.
struct Flipped_Box {
    int32_t negLeft;
    int32_t negTop;
    int32_t right;
    int32_t bottom;
};

inline Flipped_Box RunBox(int32_t start, int32_t end, int32_t y) {
    return Flipped_Box{-start, -y, end, y + 1};
}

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
        b.negTop = std::max(b.negTop, o.negTop);
        b.right = std::max(b.right, o.right);
        b.bottom = std::max(b.bottom, o.bottom);
        m_parent[other] = into;
    }

    // A run opens the next component.
    int32_t Open(Flipped_Box run, uint8_t value) {
        const int32_t c = m_n++;
        m_parent[c] = c;
        m_box[c] = run;
        m_polarity[c] = value;
        return c;
    }

    // A run joins component c: it reaches the run's row, and its top is above it already.
    void Join(int32_t c, Flipped_Box run) {
        Flipped_Box &b = m_box[c];
        b.negLeft = std::max(b.negLeft, run.negLeft);
        b.right = std::max(b.right, run.right);
        b.bottom = run.bottom;
    }

    // The components kept: first the merged ones are dropped, then those outside the
    // heights or touching the image border, each time by moving the last entry into the
    // gap and looking at the moved one again. Returns how many are left.
    int32_t Keep(int32_t minHeight, int32_t maxHeight, int32_t w, int32_t h) {
        const int32_t unmerged = RemoveWhere(
            m_n, [&](int32_t k) { return k; }, [&](int32_t c) { return m_parent[c] != c; });
        return RemoveWhere(
            unmerged, [&](int32_t k) { return m_order[k]; },
            [&](int32_t c) {
                const Flipped_Box &b = m_box[c];
                const int32_t height = b.bottom + b.negTop;
                const bool inside =
                    (b.negLeft < 0) & (b.negTop < 0) & (b.right < w) & (b.bottom < h);
                return (height < minHeight) | (height > maxHeight) | !inside;
            });
    }

    // The k-th component left by Keep; its parent is its own index in the table.
    Edge_Component Kept(int32_t k) const {
        const int32_t c = m_order[k];
        const Flipped_Box &b = m_box[c];
        return Edge_Component{-b.negLeft, -b.negTop, b.right, b.bottom, c, 0, 0, m_polarity[c]};
    }

private:
    // Compacts the list of n entries, the k-th being at(k), into m_order by moving the last
    // entry into every dropped one; the entry moved in is looked at again. Each step
    // either keeps an entry or drops one, chosen without a branch: which is as good as
    // random on noise. at(k) may read m_order[k]: only places at or before i are written,
    // and an entry is read before its place is.
    template <typename At, typename Drop> int32_t RemoveWhere(int32_t n, At at, Drop drop) {
        int32_t i = 0;
        int32_t from = 0; // where the entry looked at next comes from
        while (i < n) {
            const int32_t c = at(from);
            const bool dropped = drop(c);
            m_order[i] = c;
            i += dropped ? 0 : 1;
            n -= dropped ? 1 : 0;
            from = dropped ? n : i;
        }
        return n;
    }

    Flipped_Box *m_box;
    int32_t *m_parent;
    int32_t *m_order;
    uint8_t *m_polarity;
    int32_t m_n = 0;
};

} // namespace bit_runs
} // namespace lpr
