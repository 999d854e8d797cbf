#pragma once

#include "tools/lpr-train/plate_crop_reading.h"

#include <QString>

#include <array>
#include <map>
#include <vector>

namespace kestrune::texteval {

using train::AttemptReading;

constexpr int kPositions = 8;

// Counts over a set of labelled plate crops.
struct TextFigures {
    int plates = 0;
    int fitFirstAttempt = 0; // the first attempt fits the labelled number of characters
    int fitAnyAttempt = 0;   // some attempt does
    int accepted = 0;        // some attempt's text is accepted
    int exact = 0;           // the first accepted text equals the label
    std::array<int, kPositions> positionPlates{}; // plates with a character at the position
    std::array<int, kPositions> positionRight{};  // ... read right by the first accepted text

    void add(const QString &label, const std::vector<AttemptReading> &attempts);
};

// A Markdown table: one row per set, then the total.
QString figuresTable(const std::map<QString, TextFigures> &sets);

} // namespace kestrune::texteval
