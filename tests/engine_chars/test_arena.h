// A work arena over heap blocks for tests, with checks that a stage gave back what it took.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/context.h"

namespace kestrune::test {

class TestArena {
public:
    explicit TestArena(int32_t sizeA = 491520, int32_t sizeB = 4000000)
        : m_blockA(static_cast<std::size_t>(sizeA)), m_blockB(static_cast<std::size_t>(sizeB)) {
        lpr::ArenaInit(&m_arena, m_blockA.data(), sizeA, m_blockB.data(), sizeB);
    }
    lpr::Work_Arena *get() { return &m_arena; }
    // Both stacks are back where they started.
    bool empty() const {
        return m_arena.topA == m_blockA.data() && m_arena.topB == m_blockB.data();
    }

private:
    std::vector<uint8_t> m_blockA;
    std::vector<uint8_t> m_blockB;
    lpr::Work_Arena m_arena{};
};

} // namespace kestrune::test
