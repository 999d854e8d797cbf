#pragma once

#include <QImage>
#include <QString>

#include <vector>

struct LPR_Handle;

namespace kestrune::texteval {

// What one binarisation attempt of the character stage made of a plate crop.
struct AttemptReading {
    int boxes = 0;         // character boxes of a fit at or above the score threshold
    bool accepted = false; // the text rules accepted the text
    QString text;          // the characters read, as text (also when not accepted)
    int layout = -1;
    float fitScore = 0;
    float meanConfidence = 0;
};

// Reads a whole image as one plate candidate, the way candidate recognition reads a
// located plate (at half size when wider than the full-size search's 200 pixels): grey
// (R + G) / 2, colour class from the crop's two grey halves (blue or
// yellow by chroma, else the engine's plate colour prototypes), then each binarisation attempt (two
// for a known colour, four for an undetermined one) through the character stage.
std::vector<AttemptReading> readPlateCrop(const QImage &image, LPR_Handle *engine);

} // namespace kestrune::texteval
