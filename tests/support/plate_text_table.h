// Plate texts with every Chinese character class of the engine in every position a plate
// layout lets it take, in the engine's GBK and as the UTF-8 a caller must receive, for the
// tests of the result text from the engine through its tools and the engine bridge.
#pragma once

#include <string>
#include <vector>

#include "engine/gbk_table.h"
#include "engine/records.h"

namespace kestrune::test {

struct Plate_Text_Case {
    std::string name;
    std::string gbk;   // the engine's reading
    int32_t plateType; // internal plate type of the reading
    std::string utf8;  // the result text
};

inline std::vector<Plate_Text_Case> EveryChineseClassInEveryPosition() {
    const auto gbk = [](int c) {
        return std::string(reinterpret_cast<const char *>(lpr::kChineseClasses[c].gbk), 2);
    };
    const auto utf8 = [](int c) {
        return std::string(reinterpret_cast<const char *>(lpr::kChineseClasses[c].utf8), 3);
    };
    const int beijing = 0;
    std::vector<Plate_Text_Case> cases;
    for (int c = 0; c < lpr::kChineseClassCount; ++c) {
        const std::string name = "class " + std::to_string(c) + " " + utf8(c);
        cases.push_back(
            {name + " first", gbk(c) + "A12345", lpr::kPlateTypeBlue, utf8(c) + "A12345"});
        cases.push_back({name + " after W J", "WJ" + gbk(c) + "12345", lpr::kPlateTypeArmedPolice,
                         "WJ" + utf8(c) + "12345"});
        cases.push_back({name + " last", gbk(beijing) + "B3587" + gbk(c), lpr::kPlateTypeYellow,
                         utf8(beijing) + "B3587" + utf8(c)});
        cases.push_back({name + " first and last", gbk(c) + "B3587" + gbk(c), lpr::kPlateTypeTwoRow,
                         utf8(c) + "B3587" + utf8(c)});
        cases.push_back({name + " first of eight", gbk(c) + "A123456", lpr::kPlateTypeEightChar,
                         utf8(c) + "A123456"});
        // A police plate ends in 警 whatever was read there.
        cases.push_back({name + " last of a police plate", gbk(beijing) + "A1234" + gbk(c),
                         lpr::kPlateTypePolice, utf8(beijing) + "A1234" + utf8(lpr::kClassPolice)});
    }
    return cases;
}

} // namespace kestrune::test
