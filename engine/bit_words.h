// Words of 64 bits: where their lowest set bit is, and eight bytes read as one.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace lpr {
namespace bit_runs {

// Where the lowest set bit of a word is, from the word's lowest set bit times a de Bruijn
// sequence: the top six bits of the product differ for each of the 64 places.
constexpr uint64_t kDeBruijn64 = 0x03f79d71b4cb0a89u;
constexpr std::array<uint8_t, 64> PlacesOfLowestBits() {
    std::array<uint8_t, 64> table{};
    for (int32_t place = 0; place < 64; ++place)
        table[((uint64_t{1} << place) * kDeBruijn64) >> 58] = static_cast<uint8_t>(place);
    return table;
}
constexpr std::array<uint8_t, 64> kPlaceOfLowestBit = PlacesOfLowestBits();

inline int32_t LowestBitPlaceByTable(uint64_t word) {
    return kPlaceOfLowestBit[((word & (~word + 1)) * kDeBruijn64) >> 58];
}

// The place of the lowest set bit of a word that is not 0: one instruction where the
// compiler offers it, the table elsewhere.
inline int32_t LowestBitPlace(uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(word);
#else
    return LowestBitPlaceByTable(word);
#endif
}

// Whether the machine keeps the lowest byte of a word first; the compiler knows the
// answer and leaves only the branch taken.
inline bool LowestByteFirst() {
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Eight bytes as one word, the first in the lowest byte, whatever the machine's byte
// order.
inline uint64_t WordOfBytes(const uint8_t *bytes) {
    uint64_t word = 0;
    if (LowestByteFirst()) {
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }
    for (int32_t k = 0; k < 8; ++k)
        word |= static_cast<uint64_t>(bytes[k]) << (8 * k);
    return word;
}

} // namespace bit_runs
} // namespace lpr
