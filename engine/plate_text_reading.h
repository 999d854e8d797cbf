// Reads the characters of a fitted plate with the classifier and has the plate text rules
// judge the reading.
#pragma once

#include <cstdint>

#include "engine/char_model.h"
#include "engine/context.h"
#include "engine/plate_text_rules.h"
#include "engine/records.h"

namespace lpr {

// Reads count boxes (left, top, right, bottom, inclusive, crop pixels) of the pipeline's
// grey crop with the position pattern of the attempt detail's layout: reading receives the
// codes, candidates and, when the rules want it, the last character read with any class.
// False when the boxes cannot be read (a degenerate box, no pattern, no room).
bool ReadPlateChars(const PlateRECT *boxes, int32_t count, Engine_Settings *settings,
                    Plate_Reading *reading, const Char_Model &model = EmbeddedCharModel());

// Reads the characters and applies the plate text rules to the pipeline's attempt detail;
// sets the pipeline's textAccepted flag when the text is accepted, clears it otherwise.
// Returns 0.
int32_t RecognizePlateChars(const PlateRECT *boxes, int32_t count, Engine_Settings *settings);

} // namespace lpr
