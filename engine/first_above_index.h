// A value per index, changeable one at a time, that answers "the first index from here on
// whose value exceeds t" in logarithmic time (a tree of maxima over the indexes).
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

class First_Above_Index {
public:
    // Room for n values, all at the least value; from stack B. Returns false (and holds
    // nothing) when it does not fit.
    bool Build(int32_t n, Work_Arena *arena);
    // Gives the tree back to stack B (with everything taken after it).
    void Release(Work_Arena *arena);

    void Set(int32_t index, int64_t value);
    // Many values at once: Place each, then Settle once (the tree is wrong in between).
    void Place(int32_t index, int64_t value) { m_tree[m_leaves + index] = value; }
    void Settle();
    // The least index >= from whose value exceeds t; n when there is none.
    int32_t FirstAbove(int32_t from, int64_t t) const;

private:
    int32_t m_n = 0;
    int32_t m_leaves = 1; // a power of two, at least n
    int64_t *m_tree = nullptr;
};

} // namespace lpr
