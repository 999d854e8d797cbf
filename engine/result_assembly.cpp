#include "engine/result_assembly.h"

#include <cstring>

#include "engine/gbk_table.h"
#include "engine/local_time.h"

namespace lpr {
namespace {

constexpr size_t kResultTextBytes = sizeof(LPR_Result{}.text);

void SetResultText(LPR_Result *result, const Plate_Record &record) {
    // The record's text is at most 15 bytes and a NUL; the rest of the field stays zero,
    // which the conversion relies on.
    std::memset(result->text, 0, kResultTextBytes);
    std::memcpy(result->text, record.text, strnlen(record.text, kPlateTextBytes - 1));
}

// Where the last character of a GBK text starts: a byte of 0x81 or more opens a two-byte
// character.
size_t LastCharacterAt(const uint8_t *text, size_t length) {
    size_t last = 0;
    for (size_t at = 0; at < length; at += text[at] >= 0x81 ? 2 : 1)
        last = at;
    return last;
}

} // namespace

int32_t ResultPlateType(int32_t internalType, int32_t colourClass) {
    switch (internalType) {
    case kPlateTypeNone:
        if (colourClass == kPlateColourBlue)
            return 1;
        if (colourClass == kPlateColourYellow)
            return 3;
        return 0;
    case kPlateTypeBlue:
    case kPlateTypeBlack:
    case kPlateTypeYellow:
    case kPlateTypeTwoRow:
    case kPlateTypePolice:
    case kPlateTypeArmedPolice:
        return internalType;
    case kPlateTypeEightChar:
        return 8;
    case kPlateTypeLetterFirst:
    case kPlateTypeLayout6:
        return 7;
    default:
        return internalType >= 10 ? 8 : 0;
    }
}

int32_t ResultVehicleColour(int32_t value) {
    switch (value) {
    case kVehicleColourWhite:
        return 1;
    case kVehicleColourGrey:
        return 2;
    case kVehicleColourYellow:
        return 3;
    case kVehicleColourRed:
        return 4;
    case kVehicleColourGreen:
        return 5;
    case kVehicleColourBlue:
        return 6;
    case kVehicleColourBlack:
        return 7;
    default:
        return 0;
    }
}

int32_t ResultDirection(int32_t direction) {
    if (direction == kDirectionDown)
        return 0;
    if (direction == kDirectionUp)
        return 1;
    return -1;
}

void ConvertResultText(LPR_Result *result, int32_t plateType) {
    uint8_t *text = reinterpret_cast<uint8_t *>(result->text);
    size_t length = strnlen(result->text, kResultTextBytes);
    if (length == kResultTextBytes) {
        std::memset(result->text, 0, kResultTextBytes); // not a terminated text
        return;
    }

    // A police plate always ends in 警: whatever two-byte character the reading ended in
    // at bytes 7 and 8 becomes 警. Texts of another shape keep their characters.
    const Gbk_Char &police = kChineseClasses[kClassPolice];
    if (plateType == kResultTypePolice && length == 9 && LastCharacterAt(text, length) == 7) {
        text[7] = police.gbk[0];
        text[8] = police.gbk[1];
    }

    // Every character becomes UTF-8. A two-byte character outside the engine's classes, a
    // lone lead byte or a text too long for the field cannot be shown right, so the whole
    // text is emptied: a caller shows no plate rather than a wrong one.
    char utf8[kResultTextBytes] = {};
    size_t out = 0;
    for (size_t at = 0; at < length;) {
        const uint8_t *character = text + at;
        const size_t bytes = *character < 0x80 ? 1 : 3;
        const int chinese = bytes == 1 ? -1 : FindChineseClass(character);
        if ((bytes == 3 && (at + 1 >= length || chinese < 0)) || out + bytes >= kResultTextBytes) {
            std::memset(result->text, 0, kResultTextBytes);
            return;
        }
        std::memcpy(utf8 + out, bytes == 1 ? character : kChineseClasses[chinese].utf8, bytes);
        out += bytes;
        at += bytes == 1 ? 1 : 2;
    }
    std::memcpy(result->text, utf8, kResultTextBytes);
}

void ExpandResultRect(int32_t imageHeight, int32_t imageWidth, VX_RECT *rect, int32_t plateType) {
    const int32_t h = rect->bottom - rect->top + 1;
    const int32_t w = rect->right - rect->left + 1;
    int32_t dx;
    int32_t dy;
    if (plateType == kResultTypeTwoRow) {
        dy = static_cast<int32_t>(static_cast<double>(h) * 3.0 / 38.0);
        dx = static_cast<int32_t>(static_cast<double>(w) * 1.0 / 14.0);
    } else {
        dy = static_cast<int32_t>(static_cast<double>(h) * 5.0 / 18.0);
        dx = static_cast<int32_t>(static_cast<double>(w) * 31.0 / 818.0);
    }
    rect->left = rect->left - dx > 0 ? rect->left - dx : 0;
    rect->top = rect->top - dy > 0 ? rect->top - dy : 0;
    if (rect->right + dx < imageWidth)
        rect->right += dx;
    if (rect->bottom + dy < imageHeight)
        rect->bottom += dy;
}

int64_t FrameBytes(int32_t width, int32_t height, uint8_t pixelLayout) {
    const int64_t w = width;
    const int64_t h = height;
    if (pixelLayout == kPixelLayoutYUV)
        return w * h + 2 * (w / 2) * h;
    return w * h * 3;
}

int32_t AssembleResults(const Plate_Record *records, int32_t plateCount, int32_t maxPlates,
                        int32_t runMode, int32_t width, int32_t height, uint8_t pixelLayout,
                        LPR_Result *results) {
    int32_t n = plateCount < maxPlates ? plateCount : maxPlates;
    if (n < 0)
        n = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Plate_Record &record = records[i];
        LPR_Result *result = &results[i];
        result->plateType = ResultPlateType(record.plateType, record.colourClass);
        result->vehicleColour1 = ResultVehicleColour(record.vehicleColour1);
        result->vehicleColour2 = ResultVehicleColour(record.vehicleColour2);
        SetResultText(result, record);
        ConvertResultText(result, result->plateType);
        result->confidence = static_cast<float>(record.score / 100.0);
        VX_RECT rect{record.left, record.top, record.right, record.bottom};
        ExpandResultRect(height, width, &rect, result->plateType);
        result->left = rect.left;
        result->top = rect.top;
        result->right = rect.right;
        result->bottom = rect.bottom;
        if (runMode == 1) {
            // The frame holds a frame of this call's size in the configured layout.
            if (result->frameBuffer != nullptr && record.frame != nullptr) {
                std::memcpy(result->frameBuffer, record.frame,
                            static_cast<size_t>(FrameBytes(width, height, pixelLayout)));
            }
            result->direction = ResultDirection(record.direction);
            StampRecord(result, StampOf(record));
            n = 1;
            break;
        }
    }
    if (n == 0) {
        results[0].vehicleColour1 = ResultVehicleColour(records[0].vehicleColour1);
        results[0].vehicleColour2 = ResultVehicleColour(records[0].vehicleColour2);
    }
    return n;
}

} // namespace lpr
