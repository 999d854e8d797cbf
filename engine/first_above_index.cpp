#include "engine/first_above_index.h"

#include <algorithm>
#include <limits>

namespace lpr {
namespace {

constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();

} // namespace

bool First_Above_Index::Build(int32_t n, Work_Arena *arena) {
    m_n = n;
    m_leaves = 1;
    while (m_leaves < n)
        m_leaves *= 2;
    const int64_t bytes = int64_t{16} * m_leaves;
    if (bytes > ArenaFreeB(arena))
        return false;
    m_tree = static_cast<int64_t *>(ArenaAllocB(static_cast<int32_t>(bytes), arena));
    if (m_tree == nullptr)
        return false;
    std::fill(m_tree, m_tree + 2 * m_leaves, kLeast);
    return true;
}

void First_Above_Index::Release(Work_Arena *arena) {
    ArenaReleaseB(m_tree, arena);
    m_tree = nullptr;
}

void First_Above_Index::Set(int32_t index, int64_t value) {
    int32_t node = m_leaves + index;
    m_tree[node] = value;
    for (node /= 2; node >= 1; node /= 2)
        m_tree[node] = std::max(m_tree[2 * node], m_tree[2 * node + 1]);
}

void First_Above_Index::Settle() {
    for (int32_t node = m_leaves - 1; node >= 1; --node)
        m_tree[node] = std::max(m_tree[2 * node], m_tree[2 * node + 1]);
}

int32_t First_Above_Index::FirstAbove(int32_t from, int64_t t) const {
    if (from >= m_n)
        return m_n;
    // Climb from the leaf of `from`: whenever the node is a left child, its right sibling
    // covers the next indexes; the first node on the way whose maximum exceeds t holds the
    // answer, found by descending to its leftmost leaf above t.
    int32_t node = m_leaves + from;
    if (m_tree[node] > t)
        return from;
    while (true) {
        if (node == 1)
            return m_n;
        if ((node & 1) == 0 && m_tree[node + 1] > t) {
            node = node + 1;
            break;
        }
        node /= 2;
    }
    while (node < m_leaves)
        node = m_tree[2 * node] > t ? 2 * node : 2 * node + 1;
    return std::min(node - m_leaves, m_n);
}

} // namespace lpr
