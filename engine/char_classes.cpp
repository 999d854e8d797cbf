#include "engine/char_classes.h"

namespace lpr {

namespace {

constexpr uint16_t Gbk(uint8_t lead, uint8_t trail) {
    return static_cast<uint16_t>(lead | (trail << 8));
}

} // namespace

const uint16_t kCharClassCodes[kCharClassCount] = {
    // Provinces: 京 津 沪 冀 黑 吉 辽 豫 晋 陕 宁 甘 新 蒙 青 藏 川 贵 湘 鄂 闽 苏 浙 皖 鲁 桂 云
    // 粤
    // 琼 渝 赣
    Gbk(0xBE, 0xA9), Gbk(0xBD, 0xF2), Gbk(0xBB, 0xA6), Gbk(0xBC, 0xBD), Gbk(0xBA, 0xDA),
    Gbk(0xBC, 0xAA), Gbk(0xC1, 0xC9), Gbk(0xD4, 0xA5), Gbk(0xBD, 0xFA), Gbk(0xC9, 0xC2),
    Gbk(0xC4, 0xFE), Gbk(0xB8, 0xCA), Gbk(0xD0, 0xC2), Gbk(0xC3, 0xC9), Gbk(0xC7, 0xE0),
    Gbk(0xB2, 0xD8), Gbk(0xB4, 0xA8), Gbk(0xB9, 0xF3), Gbk(0xCF, 0xE6), Gbk(0xB6, 0xF5),
    Gbk(0xC3, 0xF6), Gbk(0xCB, 0xD5), Gbk(0xD5, 0xE3), Gbk(0xCD, 0xEE), Gbk(0xC2, 0xB3),
    Gbk(0xB9, 0xF0), Gbk(0xD4, 0xC6), Gbk(0xD4, 0xC1), Gbk(0xC7, 0xED), Gbk(0xD3, 0xE5),
    Gbk(0xB8, 0xD3),
    // 港 学
    Gbk(0xB8, 0xDB), Gbk(0xD1, 0xA7),
    // Military regions: 军 空 海 北 沈 兰 济 南 广 成
    Gbk(0xBE, 0xFC), Gbk(0xBF, 0xD5), Gbk(0xBA, 0xA3), Gbk(0xB1, 0xB1), Gbk(0xC9, 0xF2),
    Gbk(0xC0, 0xBC), Gbk(0xBC, 0xC3), Gbk(0xC4, 0xCF), Gbk(0xB9, 0xE3), Gbk(0xB3, 0xC9),
    // 警 消 边 通 森 金 电 挂
    Gbk(0xBE, 0xAF), Gbk(0xCF, 0xFB), Gbk(0xB1, 0xDF), Gbk(0xCD, 0xA8), Gbk(0xC9, 0xAD),
    Gbk(0xBD, 0xF0), Gbk(0xB5, 0xE7), Gbk(0xB9, 0xD2),
    // Letters without I and O
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J', 'K', 'L', 'M', 'N', 'P', 'Q', 'R', 'S', 'T', 'U',
    'V', 'W', 'X', 'Y', 'Z',
    // Digits
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

const char *const kCharClassNames[kCharClassCount] = {
    "京", "津", "沪", "冀", "黑", "吉", "辽", "豫", "晋", "陕", "宁", "甘", "新", "蒙", "青",
    "藏", "川", "贵", "湘", "鄂", "闽", "苏", "浙", "皖", "鲁", "桂", "云", "粤", "琼", "渝",
    "赣", "港", "学", "军", "空", "海", "北", "沈", "兰", "济", "南", "广", "成", "警", "消",
    "边", "通", "森", "金", "电", "挂", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "J",
    "K",  "L",  "M",  "N",  "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9"};

int32_t CharClassOfCode(uint16_t code) {
    for (int32_t c = 0; c < kCharClassCount; ++c) {
        if (kCharClassCodes[c] == code) {
            return c;
        }
    }
    return -1;
}

bool PositionTypeRange(char type, Char_Class_Range *range) {
    switch (type) {
    case '*':
        *range = {0, 84};
        return true;
    case '+':
        *range = {0, 50};
        return true;
    case '@':
        *range = {51, 75};
        return true;
    case '%':
        *range = {75, 84};
        return true;
    case '&':
        *range = {51, 84};
        return true;
    default:
        return false;
    }
}

int32_t ConfidenceIndex(int32_t best, int32_t second) {
    // q = d1 / d2 in 16.16, t = (1 - q) in 8.8 rounded; 64-bit so no ratio overflows.
    int64_t q = 0;
    if (second != 0) {
        q = (static_cast<int64_t>(best) * 65536) / second;
    }
    int64_t t = ((((65536 - q) & 0xFFFFFF) * 256) + 32768) >> 16;
    if (t > 255) {
        t = 255;
    }
    return static_cast<int32_t>(t);
}

uint8_t CharConfidence(int32_t best, int32_t second) {
    return kConfidenceMap[static_cast<std::size_t>(ConfidenceIndex(best, second))];
}

} // namespace lpr
