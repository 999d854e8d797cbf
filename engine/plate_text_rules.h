// The rules that turn a plate's character reading into its text: plate type and colour
// class from the fitted layout and from particular characters (trailer, police, Hong Kong,
// learner, armed-police plates), the preferred provinces, and the confidence a reading needs
// to be accepted. The rules work on codes, confidences and candidate lists alone; reading
// the characters is plate_text_reading's work.
#pragma once

#include <cstdint>

#include "engine/char_classifier.h"
#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Characters one reading holds at most (ten candidate lists).
constexpr int32_t kMaxReadChars = 10;
// Position of the last character of a seven-character plate.
constexpr int32_t kLastCharPosition = 6;

// What the classifier made of one plate's characters.
struct Plate_Reading {
    int32_t count;
    Char_Code codes[kMaxReadChars];
    Char_Candidates candidates[kMaxReadChars];
    // The last character read again with any class allowed, when LastCharRereadWanted.
    bool lastReread;
    Char_Code lastAnyCode;
    Char_Candidates lastAnyCandidates;
};

// The layout-0 rules need the last character read with any class allowed: a plate of 粤
// without Z second (it may end in 港), or a yellow plate (it may end in 学). colourClass is
// the candidate's.
bool LastCharRereadWanted(const Char_Code *codes, int32_t count, int32_t layout,
                          int32_t colourClass);

// Applies the rules to a reading of the detail's layout and colour class. Writes the
// detail's codes, confidences, lowConfidenceMean, plate type and colour class; when the
// mean confidence reaches the settings' threshold also meanConfidence, charCount and the
// boxes (count of them), and returns true.
bool ApplyPlateTextRules(const Plate_Reading &reading, const PlateRECT *boxes,
                         const Engine_Settings &settings, Plate_Detail *detail);

// The layout-0 rules of the last character (Hong Kong after 粤Z, learner on yellow plates)
// on the detail's codes and the reading's candidates.
void RecheckLastChar(Plate_Reading *reading, Plate_Detail *detail);

} // namespace lpr
