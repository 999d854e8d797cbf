/*
 * Turns a classifier reading into plate text on the attempt detail. ApplyPlateTextRules works on
 * its own copy of the reading and copies its codes and confidences into the detail. It derives
 * type and colour class from the layout, then from the colour class, and runs the character rules
 * in a fixed order: trailer on layout 5, last-character recheck on layout 0, W and J on layout 3,
 * then preferred provinces and the police mark. MeanConfidence decides acceptance last, so count
 * and boxes are written only for an accepted reading.
 */
#include "engine/plate_text_rules.h"

#include <algorithm>
#include <functional>

#include "engine/char_classes.h"

namespace lpr {

namespace {

constexpr int32_t kProvinceChuan = 16; // 川
constexpr int32_t kProvinceYue = 27;   // 粤
constexpr int32_t kProvinceGan = 30;   // 赣

// The index must lie within kCharClassCodes; the result is the code the rules compare against.
uint16_t CodeOf(int32_t classIndex) {
    return kCharClassCodes[classIndex];
}

bool IsLetterAToZ(uint16_t code) {
    return code >= 'A' && code <= 'Z';
}

// Any code with a nonzero high byte counts as Chinese, which digits and A to Z never have.
bool IsChinese(uint16_t code) {
    return (code >> 8) != 0;
}

// Digits have codes below this.
constexpr uint16_t kFirstNonDigitCode = 58;
// Candidates of a character that the rules look at.
constexpr int32_t kCandidatesConsidered = 3;
// Preferred-province confidences.
constexpr int32_t kPreferredFloor = 80;
constexpr int32_t kFirstPreferredBonus = 20;
constexpr int32_t kMaxConfidence = 100;
constexpr int32_t kReplaceChuanBelow = 70;
constexpr int32_t kReplaceBelow = 45;
constexpr int32_t kReplaceGanBelow = 60;
// Four or more thin 1s make the average meaningless.
constexpr int32_t kMaxOnes = 4;
constexpr float kTwoRowBonus = 5.0f;

// Only the first three entries are searched, so a code ranked fourth or lower does not count.
bool AmongFirstCandidates(const Char_Candidates &candidates, uint16_t code) {
    const uint16_t *end = candidates.codes + kCandidatesConsidered;
    return std::find(candidates.codes, end, code) != end;
}

// Layouts without a case here give kPlateTypeNone, which ApplyPlateTextRules then replaces from
// the colour class.
int32_t LayoutPlateType(int32_t layout) {
    switch (layout) {
    case 1:
        return kPlateTypePolice;
    case 2:
        return kPlateTypeEightChar;
    case 3:
        return kPlateTypeArmedPolice;
    case 5:
        return kPlateTypeTwoRow;
    case 6:
        return kPlateTypeLayout6;
    default:
        return kPlateTypeNone;
    }
}

// The colour class once the layout is known: letter-first and two-row plates have theirs.
int32_t LayoutColourClass(int32_t layout, uint16_t firstCode, int32_t colourClass) {
    // For layout 0 a first code 'B' gives white, while a Chinese first code keeps the candidate's
    // class.
    switch (layout) {
    case 0:
        return IsLetterAToZ(firstCode) ? kPlateColourWhite : colourClass;
    case 2:
    case 3:
    case 6:
        return kPlateColourWhite;
    case 5:
        return kPlateColourYellow;
    default:
        return colourClass;
    }
}

int32_t ColourPlateType(int32_t colourClass) {
    switch (colourClass) {
    case kPlateColourBlue:
        return kPlateTypeBlue;
    case kPlateColourBlack:
        return kPlateTypeBlack;
    case kPlateColourYellow:
        return kPlateTypeYellow;
    default:
        return kPlateTypeNone;
    }
}

// The list ends at the first zero or after eight entries. A listed first character is raised to at
// least 80, plus 20 at the list head, capped at 100: 50 becomes 100 at the head and 80 elsewhere.
// An unlisted one may be replaced by the head, keeping its confidence.
void ApplyPreferredProvinces(const uint16_t *preferred, Char_Code *first) {
    int32_t listed = 0;
    while (listed < 8 && preferred[listed] != 0) {
        ++listed;
    }
    const uint16_t *found = std::find(preferred, preferred + listed, first->code);
    if (found != preferred + listed) {
        int32_t p = std::max<int32_t>(first->confidence, kPreferredFloor);
        if (found == preferred) {
            p += kFirstPreferredBonus;
        }
        first->confidence = static_cast<uint8_t>(std::min(p, kMaxConfidence));
        return;
    }
    if (listed == 0) {
        return;
    }
    const int32_t p = first->confidence;
    bool replace = false;
    // An unlisted 川 is replaced below 70; any other first character below 45, the police code at
    // any confidence, and 赣 below 60. At confidence 65, 川 is replaced and another unlisted
    // character is kept.
    if (first->code == CodeOf(kProvinceChuan) && preferred[0] != CodeOf(kProvinceChuan)) {
        replace = p < kReplaceChuanBelow;
    } else {
        replace = p < kReplaceBelow || first->code == CodeOf(kPoliceClass) ||
                  (p < kReplaceGanBelow && first->code == CodeOf(kProvinceGan));
    }
    if (replace) {
        first->code = preferred[0];
    }
}

// Averages from position from on, leaving out each '1' read at or above threshold. With threshold
// 70, A 90, 1 95, 1 60 give (90 + 60) / 2 = 75. Four or more '1's, or nothing counted, give 0.
float MeanConfidence(const Char_Code *codes, int32_t count, int32_t from, int32_t threshold) {
    int32_t ones = 0;
    int32_t sum = 0;
    int32_t counted = 0;
    for (int32_t i = from; i < count; ++i) {
        const bool one = codes[i].code == '1';
        ones += one ? 1 : 0;
        if (!one || codes[i].confidence < threshold) {
            sum += codes[i].confidence;
            ++counted;
        }
    }
    if (ones >= kMaxOnes || counted == 0) {
        return 0.0f;
    }
    return static_cast<float>(sum) / static_cast<float>(counted);
}

} // namespace

// Sees the codes as first read. It must pick the same two cases in which RecheckLastChar uses the
// reread: 粤 without Z second, or a colour class that LayoutColourClass makes yellow.
bool LastCharRereadWanted(const Char_Code *codes, int32_t count, int32_t layout,
                          int32_t colourClass) {
    if (layout != 0 || count <= kLastCharPosition) {
        return false;
    }
    if (codes[0].code == CodeOf(kProvinceYue)) {
        return codes[1].code != 'Z';
    }
    return LayoutColourClass(layout, codes[0].code, colourClass) == kPlateColourYellow;
}

void RecheckLastChar(Plate_Reading *reading, Plate_Detail *detail) {
    if (reading->count <= kLastCharPosition) {
        return;
    }
    Char_Code *codes = detail->codes;
    Char_Code &last = codes[kLastCharPosition];
    Char_Candidates &lastCandidates = reading->candidates[kLastCharPosition];
    const Char_Code keptCode = last;
    const Char_Candidates keptCandidates = lastCandidates;
    // readAnyClass takes the any-class result only when a reread was done; restore puts back the
    // first reading.
    auto readAnyClass = [&]() {
        if (reading->lastReread) {
            last = reading->lastAnyCode;
            lastCandidates = reading->lastAnyCandidates;
        }
    };
    auto restore = [&]() {
        last = keptCode;
        lastCandidates = keptCandidates;
    };
    const uint16_t hongKong = CodeOf(kHongKongClass);
    // For 粤 without Z second, a reread 港 sets Z second. A non-digit (code 58 or above) becomes 港
    // with Z only when 港 is among its first three candidates, otherwise the first reading returns.
    // A reread digit is kept.
    if (codes[0].code == CodeOf(kProvinceYue)) {
        if (codes[1].code != 'Z') {
            readAnyClass();
            if (last.code == hongKong) {
                codes[1].code = 'Z';
            } else if (last.code >= kFirstNonDigitCode) {
                if (AmongFirstCandidates(lastCandidates, hongKong)) {
                    codes[1].code = 'Z';
                    last.code = hongKong;
                } else {
                    restore();
                }
            }
        } else {
            last.code = hongKong;
        }
        // Only a last 港 makes a Hong Kong plate, overriding the type from the layout.
        if (last.code == hongKong) {
            detail->plateType = kPlateTypeHongKong;
        }
    } else if (detail->colourClass == kPlateColourYellow) {
        readAnyClass();
        if (last.code != CodeOf(kLearnerClass)) {
            restore();
        }
    }
}

bool ApplyPlateTextRules(const Plate_Reading &input, const PlateRECT *boxes,
                         const Engine_Settings &settings, Plate_Detail *detail) {
    // A copy, so RecheckLastChar's rewrites never reach the caller; the clamp keeps every loop
    // within the arrays.
    Plate_Reading reading = input;
    const int32_t count = std::clamp(reading.count, 0, kMaxReadChars);
    reading.count = count;
    const int32_t layout = detail->layout;
    Char_Code *codes = detail->codes;
    std::copy(reading.codes, reading.codes + count, codes);

    int32_t sorted[kMaxReadChars];
    for (int32_t i = 0; i < count; ++i) {
        detail->confidences[i] = codes[i].confidence;
        sorted[i] = codes[i].confidence;
    }
    std::sort(sorted, sorted + count, std::greater<int32_t>());
    // After the descending sort the three lowest sit at the end: 95, 90, 88, 70, 66, 60, 55 give
    // (55 + 60 + 66) / 3 = 60.33.
    detail->lowConfidenceMean =
        count < 3
            ? 0.0f
            : static_cast<float>(sorted[count - 1] + sorted[count - 2] + sorted[count - 3]) / 3.0f;

    // On layout 5 a Chinese last character becomes the trailer class before the type and colour
    // rules run.
    if (layout == 5 && count > kLastCharPosition && IsChinese(codes[kLastCharPosition].code)) {
        codes[kLastCharPosition].code = CodeOf(kTrailerClass);
    }
    detail->plateType = LayoutPlateType(layout);
    // This type later keeps the preferred-province rule off a letter first.
    if (layout == 0 && count > 0 && IsLetterAToZ(codes[0].code)) {
        detail->plateType = kPlateTypeLetterFirst;
    }
    detail->colourClass =
        LayoutColourClass(layout, count > 0 ? codes[0].code : 0, detail->colourClass);
    // Layout 3 gets W and J in its first two positions, whatever was read.
    if (layout == 0) {
        RecheckLastChar(&reading, detail);
    } else if (layout == 3 && count > 1) {
        codes[0].code = 'W';
        codes[1].code = 'J';
    }
    // Types still unset come from the colour class set above.
    if (detail->plateType == kPlateTypeNone) {
        detail->plateType = ColourPlateType(detail->colourClass);
    }
    // Armed-police and letter-first plates skip the preferred list.
    if (count > 0 && detail->plateType != kPlateTypeArmedPolice &&
        detail->plateType != kPlateTypeLetterFirst) {
        ApplyPreferredProvinces(settings.preferredProvinces, &codes[0]);
    }
    const uint16_t police = CodeOf(kPoliceClass);
    // A police plate takes the police code last when that code is among the last position's first
    // three candidates.
    if (detail->plateType == kPlateTypePolice && count > kLastCharPosition &&
        codes[kLastCharPosition].code != police &&
        AmongFirstCandidates(reading.candidates[kLastCharPosition], police)) {
        codes[kLastCharPosition].code = police;
    }

    // Layouts 3 and 5 leave out their first two characters; on layout 5 a mean of 58 becomes 63
    // and passes a threshold of 60.
    const int32_t from = layout == 3 || layout == 5 ? 2 : 0;
    float mean = MeanConfidence(codes, count, from, settings.charConfidenceThreshold);
    if (layout == 5) {
        mean += kTwoRowBonus;
    }
    // A rejected reading still leaves its codes, confidences, type and colour class on the detail.
    if (count == 0 || mean < settings.charConfidenceThreshold) {
        return false;
    }
    detail->meanConfidence = mean;
    detail->charCount = count;
    // Boxes beyond kMaxDetailBoxes are dropped while charCount still holds count.
    for (int32_t i = 0; i < count && i < kMaxDetailBoxes; ++i) {
        detail->boxes[i][0] = boxes[i].left;
        detail->boxes[i][1] = boxes[i].top;
        detail->boxes[i][2] = boxes[i].right;
        detail->boxes[i][3] = boxes[i].bottom;
    }
    return true;
}

} // namespace lpr
