// Plain records that the engine's stages hand to one another, and the numberings they
// share. Layouts are fixed: every field is a fixed-width type and the sizes are checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lpr {

// ---- Shared numberings ------------------------------------------------------------------

// Plate colour class (int32).
constexpr int32_t kPlateColourUndetermined = 0;
constexpr int32_t kPlateColourBlue = 1;
constexpr int32_t kPlateColourYellow = 2;
constexpr int32_t kPlateColourWhite = 3;
constexpr int32_t kPlateColourBlack = 4;
constexpr int32_t kPlateColourGreen = 5;

// Internal plate type (int32), set by the plate text rules. The layout numbers in the
// names are those of the layout fitting.
constexpr int32_t kPlateTypeNone = 0;
constexpr int32_t kPlateTypeBlue = 1;
constexpr int32_t kPlateTypeBlack = 2;
constexpr int32_t kPlateTypeYellow = 3;
constexpr int32_t kPlateTypeTwoRow = 4;      // layout 5
constexpr int32_t kPlateTypePolice = 5;      // ends in 警, layout 1
constexpr int32_t kPlateTypeArmedPolice = 6; // begins with W J, layout 3
constexpr int32_t kPlateTypeEightChar = 7;   // layout 2
constexpr int32_t kPlateTypeLetterFirst = 8;
constexpr int32_t kPlateTypeLayout6 = 9;
constexpr int32_t kPlateTypeHongKong = 11; // ends in 港

// Vehicle colour value (int32), also the pixel colour codes of the colour analysis.
constexpr int32_t kVehicleColourWhite = 0;
constexpr int32_t kVehicleColourGrey = 1;
constexpr int32_t kVehicleColourYellow = 2;
constexpr int32_t kVehicleColourRed = 4;
constexpr int32_t kVehicleColourGreen = 5;
constexpr int32_t kVehicleColourBlue = 6;
constexpr int32_t kVehicleColourBlack = 8;

// Pixel layout of the source image (the settings' byte).
constexpr uint8_t kPixelLayoutRGB = 0;
constexpr uint8_t kPixelLayoutBGR = 1;
constexpr uint8_t kPixelLayoutYUV = 2;

// Polarity of an edge component: the value of its bits in the packed bit image.
constexpr uint8_t kPolarityBright = 0x80;
constexpr uint8_t kPolarityDark = 0;

// Direction of travel of a tracked plate.
constexpr int32_t kDirectionUp = 3;
constexpr int32_t kDirectionDown = 4;

// Capacities shared by the driver and its stages.
constexpr int kMaxPlateRecords = 20; // records of one recognise call
constexpr int kMaxResultSlots = 20;  // result slots of one candidate pass
constexpr int kMaxCandidates = 20;   // candidates the locator returns per pass
constexpr int kPlateTextBytes = 16;  // Plate_Record text, NUL included
constexpr int kMaxDetailCodes = 20;
constexpr int kMaxDetailBoxes = 16;
constexpr int kVideoSlotCount = 8;
constexpr int kVideoSlotReadings = 50;

// ---- Rectangles -------------------------------------------------------------------------

// Each user states whether right and bottom are inclusive or one past the end.
struct VX_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Character boxes.
struct PlateRECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// ---- Characters and readings ------------------------------------------------------------

// A letter or digit in ASCII, or a Chinese character as its two GBK bytes with the first
// (lead) byte in the low half.
struct Char_Code {
    uint16_t code;
    uint8_t confidence; // 0..100
};

// One plate candidate of the locator. Rectangle in working-image pixels, right and bottom
// one past the last column and row.
struct Plate_Area {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t score;          // lower is better
    int32_t componentCount; // components of its own polarity; weight of colour1
    uint8_t colour1[3];     // R, G, B mean of its own pixels
    uint8_t polarity;       // kPolarityBright or kPolarityDark
    int32_t oppositeCount;  // components of the other polarity absorbed; weight of colour2
    uint8_t colour2[3];     // R, G, B mean of the other pixels (plate background)
    int32_t colourClass;    // plate colour class
    uint8_t twoRow;
    uint8_t removed;     // locator's own bookkeeping
    VX_RECT rightEndBox; // box of the component reaching furthest right
    VX_RECT leftEndBox;  // box of the component starting furthest left
};

// The reading of one candidate by one binarisation attempt.
struct Plate_Detail {
    float fitScore;       // 0..100, layout fit
    float meanConfidence; // mean character confidence of the accepted text
    int32_t textWidth;    // width of the character line in pixels
    int32_t charCount;
    int32_t plateType; // internal plate type
    int32_t layout;
    int32_t rows;        // 1 or 2
    int32_t colourClass; // plate colour class
    Char_Code codes[kMaxDetailCodes];
    float lowConfidenceMean;           // mean of the three lowest confidences
    int32_t boxes[kMaxDetailBoxes][4]; // left, top, right, bottom in crop pixels
    int32_t confidences[kMaxDetailBoxes];
};

// The engine's internal plate result.
struct Plate_Record {
    char text[kPlateTextBytes]; // GBK, NUL-terminated
    int32_t colourClass;        // plate colour class
    int32_t plateType;          // internal plate type
    int32_t score;              // 0..100
    int32_t direction;          // kDirectionUp / kDirectionDown (tracking only)
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    const uint8_t *frame; // pixels the plate was read in
    int32_t vehicleColour1;
    int32_t vehicleColour2;
    int32_t year;  // in full
    int32_t month; // 1..12
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
};

// Voting slot of the second video mode.
struct Video_Slot {
    Plate_Record readings[kVideoSlotReadings]; // in arrival order
    int32_t readingCount;
    int32_t age; // frames since the last matching reading
    uint8_t active;
    uint8_t *frameBuffer; // frameWidth x frameHeight x 3, frame of the first reading
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
    int32_t frameWidth; // size of the frame copied into the frame buffer
    int32_t frameHeight;
};

// ---- Layout checks ----------------------------------------------------------------------

static_assert(sizeof(VX_RECT) == 16, "VX_RECT is four int32");
static_assert(sizeof(PlateRECT) == 8, "PlateRECT is four int16");
static_assert(sizeof(Char_Code) == 4, "Char_Code is a code and a confidence");
static_assert(offsetof(Plate_Area, colour1) == 24 && offsetof(Plate_Area, polarity) == 27,
              "Plate_Area colour 1 and polarity follow the counts");
static_assert(offsetof(Plate_Area, colourClass) == 36 && offsetof(Plate_Area, twoRow) == 40,
              "Plate_Area class and flags");
static_assert(sizeof(Plate_Area) == 76, "Plate_Area layout");
static_assert(offsetof(Plate_Detail, codes) == 32 && offsetof(Plate_Detail, boxes) == 116,
              "Plate_Detail layout");
static_assert(sizeof(Plate_Detail) == 436, "Plate_Detail layout");
static_assert(offsetof(Plate_Record, frame) == 48, "Plate_Record layout");
static_assert(sizeof(Plate_Record) == (sizeof(void *) == 8 ? 96 : 88), "Plate_Record layout");
static_assert(offsetof(Video_Slot, readingCount) == kVideoSlotReadings * sizeof(Plate_Record),
              "Video_Slot readings come first");

} // namespace lpr
