#pragma once

#include "tools/lpr-train/engine_features.h"

#include "engine/context.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace kestrune::train {

// What one binarisation attempt of the character stage made of a plate crop.
struct AttemptReading {
    int boxes = 0;         // character boxes of a fit at or above the score threshold
    bool accepted = false; // the text rules accepted the text
    QString text;          // the characters read, as text (also when not accepted)
    int layout = -1;
    float fitScore = 0;
    float meanConfidence = 0;
    // The classifier's features of each fitted box, exactly as the text rules read them,
    // and their boxes in the given image's pixels (filled only when asked for).
    std::vector<FeatureVector> features;
    std::vector<QRect> cuts;
};

// An engine context of its own (plate widths 70 to 400, R,G,B pixels, no preferred
// province) for reading plate crops on one thread.
class CropReadingEngine {
public:
    CropReadingEngine();
    ~CropReadingEngine();
    CropReadingEngine(const CropReadingEngine &) = delete;
    CropReadingEngine &operator=(const CropReadingEngine &) = delete;

    bool ok() const { return m_ok; }
    lpr::Engine_Settings *settings() { return &m_settings; }

private:
    lpr::Engine_Settings m_settings{};
    bool m_ok = false;
};

// Reads a whole image as one plate candidate, the way candidate recognition reads a
// located plate (at half size when wider than the full-size search's 200 pixels): grey
// (R + G) / 2, colour class from the crop's two grey halves (blue or
// yellow by chroma, else the engine's plate colour prototypes), then each binarisation attempt (two
// for a known colour, four for an undetermined one) through the character stage. twoRow
// hands the crop over as the locator hands over a two-row plate, so that the two-row
// layouts are fitted.
std::vector<AttemptReading> readPlateCrop(const QImage &image, CropReadingEngine &engine,
                                          bool withFeatures = false, bool twoRow = false);

} // namespace kestrune::train
