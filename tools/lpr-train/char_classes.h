#pragma once

#include <QString>

namespace kestrune::train {

// The classifier's 85 classes in table order (provinces, marks marks, military
// regions, letters, digits); the index is what the model tables are indexed by.
constexpr int kClassCount = 85;
constexpr int kFirstLetterClass = 51;
constexpr int kFirstDigitClass = 75;
constexpr int kFirstMilitaryClass = 33;
constexpr int kLastMilitaryClass = 42;
constexpr int kLastChineseClass = 50;

// The character of class i as text.
QString classText(int classIndex);

// Class index of a one-character text, -1 when it is no class.
int classOfText(const QString &character);

bool isChineseClass(int classIndex);

// Position type codes and their inclusive class ranges.
struct PositionType {
    char code;
    int first;
    int last;
};
constexpr PositionType kPositionTypes[] = {
    {'*', 0, 84}, {'+', 0, 50}, {'@', 51, 75}, {'%', 75, 84}, {'&', 51, 84},
};

// The narrowest position type a character of this class is read with on a one-row
// plate at the given position (0 = first character).
PositionType plateTypeForPosition(int position);

} // namespace kestrune::train
