// GBK and UTF-8 bytes of the Chinese characters the engine reads, in classifier class
// order: the 31 provinces first (京 津 沪 ... 赣, the order of the province table), then
// 港 学, the military regions 军 空 海 北 沈 兰 济 南 广 成, then 警 消 边 通 森 金 电 挂.
#pragma once

#include <cstdint>

namespace lpr {

struct Gbk_Char {
    uint8_t gbk[4];  // two GBK bytes, NUL-filled
    uint8_t utf8[4]; // three UTF-8 bytes and a NUL
};

constexpr int kChineseClassCount = 51;
constexpr int kProvinceCount = 31; // classes 0 .. 30
constexpr int kClassHongKong = 31; // 港
constexpr int kClassLearner = 32;  // 学
constexpr int kClassPolice = 43;   // 警
constexpr int kClassTrailer = 50;  // 挂

extern const Gbk_Char kChineseClasses[kChineseClassCount];

// 16-bit character code of a Chinese character: first GBK byte in the low half.
inline uint16_t GbkCharCode(const Gbk_Char &c) {
    return static_cast<uint16_t>(c.gbk[0] | (c.gbk[1] << 8));
}

// Index among the first classCount Chinese classes of the two GBK bytes at text, or -1.
inline int FindChineseClass(const uint8_t *text, int classCount = kChineseClassCount) {
    for (int i = 0; i < classCount; ++i) {
        if (text[0] == kChineseClasses[i].gbk[0] && text[1] == kChineseClasses[i].gbk[1]) {
            return i;
        }
    }
    return -1;
}

// Index in the province table of the two GBK bytes at text, or -1.
inline int FindProvince(const uint8_t *text) {
    return FindChineseClass(text, kProvinceCount);
}

} // namespace lpr
