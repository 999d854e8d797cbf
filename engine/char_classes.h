// The 85 character classes the classifier knows, the position type codes that limit a
// position to a range of them, and the map from the distance ratio to a confidence.
#pragma once

#include <array>
#include <cstdint>

namespace lpr {

constexpr int32_t kCharClassCount = 85;

// Class index ranges.
constexpr int32_t kFirstProvinceClass = 0;  // 31 provinces, 京 .. 赣
constexpr int32_t kHongKongClass = 31;      // 港
constexpr int32_t kLearnerClass = 32;       // 学
constexpr int32_t kFirstMilitaryClass = 33; // 军 空 海 北 沈 兰 济 南 广 成
constexpr int32_t kLastMilitaryClass = 42;
constexpr int32_t kPoliceClass = 43;  // 警
constexpr int32_t kTrailerClass = 50; // 挂
constexpr int32_t kLastChineseClass = 50;
constexpr int32_t kFirstLetterClass = 51; // A .. Z without I and O
constexpr int32_t kFirstDigitClass = 75;  // 0 .. 9
constexpr int32_t kLastClass = 84;

// Character code of each class: the GBK bytes of a Chinese character with the lead byte in
// the low half, or the ASCII code of a letter or digit.
extern const uint16_t kCharClassCodes[kCharClassCount];

// The character of each class in UTF-8 ("京", "A", "0"), as the labelled data names them.
extern const char *const kCharClassNames[kCharClassCount];

// The class of a code, or -1 when no class has it.
int32_t CharClassOfCode(uint16_t code);

// Inclusive class range of a position type code.
struct Char_Class_Range {
    int32_t first;
    int32_t last;
};

// True when the byte is one of the five position type codes `*` `+` `@` `%` `&`; fills the
// range. Any other pattern byte stands for itself.
bool PositionTypeRange(char type, Char_Class_Range *range);

// Confidence 0..100 of a distance ratio t (0..255): entry i is floor(2.5 i + 0.5) up to 20,
// floor(50 + 0.625 (i - 20) + 0.5) up to 100, then 100. Computed in integers, which is exact
// for these halves and eighths.
constexpr std::array<uint8_t, 256> MakeConfidenceMap() {
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) {
        int value = 100;
        if (i <= 20) {
            value = (5 * i + 1) / 2;
        } else if (i <= 100) {
            value = (404 + 5 * (i - 20)) / 8;
        }
        map[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
    }
    return map;
}

inline constexpr std::array<uint8_t, 256> kConfidenceMap = MakeConfidenceMap();

// Index t (0..255) into the confidence map for the best and second-best distances:
// 256 (1 - best / second) rounded, from the ratio in 16.16 fixed point; 255 when second is 0.
int32_t ConfidenceIndex(int32_t best, int32_t second);

// Confidence of a reading from the best and second-best distances.
uint8_t CharConfidence(int32_t best, int32_t second);

} // namespace lpr
