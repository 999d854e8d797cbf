// A work arena over heap blocks for tests, with checks that a stage gave back what it took.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/context.h"

namespace kestrune::test {

class TestArena {
public:
    explicit TestArena(int32_t sizeA = 491520, int32_t sizeB = 4000000)
        : blockA_(static_cast<std::size_t>(sizeA)), blockB_(static_cast<std::size_t>(sizeB)) {
        lpr::ArenaInit(&arena_, blockA_.data(), sizeA, blockB_.data(), sizeB);
    }
    lpr::Work_Arena *get() { return &arena_; }
    // Both stacks are back where they started.
    bool empty() const { return arena_.topA == blockA_.data() && arena_.topB == blockB_.data(); }

private:
    std::vector<uint8_t> blockA_;
    std::vector<uint8_t> blockB_;
    lpr::Work_Arena arena_{};
};

} // namespace kestrune::test
