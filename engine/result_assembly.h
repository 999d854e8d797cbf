// Turns the engine's plate records into the public result records: code maps,
// confidence, the plate text from GBK to UTF-8 and the widened rectangle.
#pragma once

#include <cstdint>

#include "engine/lpr.h"
#include "engine/records.h"

namespace lpr {

// Result plate types that change the text conversion and the rectangle.
constexpr int32_t kResultTypeTwoRow = 4;
constexpr int32_t kResultTypePolice = 5;

// Result plate type of an internal plate type; type 0 falls back on the colour class.
int32_t ResultPlateType(int32_t internalType, int32_t colourClass);
// Result colour code (1 white .. 7 black, 0 unknown) of a vehicle colour value.
int32_t ResultVehicleColour(int32_t value);
// 0 moving down the image, 1 up, -1 unknown.
int32_t ResultDirection(int32_t direction);

// Converts the result's GBK text to UTF-8 in place; a police plate's last character
// becomes 警. The text is emptied when a character is not one the engine reads or the
// converted text would not fit the text field.
void ConvertResultText(LPR_Result *result, int32_t plateType);

// Widens a plate rectangle (inclusive edges) to frame the whole plate, within the image.
void ExpandResultRect(int32_t imageHeight, int32_t imageWidth, VX_RECT *rect, int32_t plateType);

// Bytes of one frame of the given size in the pixel layout.
int64_t FrameBytes(int32_t width, int32_t height, uint8_t pixelLayout);

// Fills results from the first plates of records (at most maxPlates, one in runMode 1)
// and returns how many. With no plate only the vehicle colours of results[0] are
// written, from record 0.
int32_t AssembleResults(const Plate_Record *records, int32_t plateCount, int32_t maxPlates,
                        int32_t runMode, int32_t width, int32_t height, uint8_t pixelLayout,
                        LPR_Result *results);

} // namespace lpr
