#pragma once

#include "tools/lpr-train/char_synthesis.h"
#include "tools/lpr-train/plate_geometry.h"

#include <QString>
#include <vector>

namespace kestrune::train {

// Where a character comes from, for hold-out and the report. The *Cut origins are
// characters cut by the engine's own segmentation from a labelled plate picture.
enum class Origin {
    BinaryCrop,
    GreyCrop,
    CcpdPlate,
    EasyprPlate,
    LprnetPlate,
    Rendered,
    CcpdCropCut,
    EasyprCropCut,
    LprnetCropCut,
    CcpdSceneCut,
    PlateFontCut // plates drawn from the plate font's glyphs, cut by the engine
};
const char *originName(Origin origin);
// Real pictures, as against characters rendered from fonts or drawn plates.
bool isRealOrigin(Origin origin);

// Which part of the data a picture belongs to: never the same plate or file in two.
// Excluded: a plate whose label does not belong to its picture (found by the trainer).
enum class Split { Train, Validation, HeldOut, Excluded };
Split splitOf(const QString &groupKey);

struct RealChar {
    int classIndex = -1;
    Origin origin = Origin::BinaryCrop;
    QString key; // relative path, the hold-out group
    Split split = Split::Train;
    GlyphSource glyph;
};

struct RealPlate {
    Origin origin = Origin::CcpdPlate;
    QString key;
    Split split = Split::Train;
    std::vector<int> classes; // seven class indices
    GreyImage grey;           // plate polarity: characters bright
    PlateFit fit;
};

// One labelled picture of a plate crop folder.
struct CropLabel {
    QString file;
    QString plate;
};

// The labels of a plate crop folder (plates/<set>/labels.tsv), each replaced by the true
// plate where the folder's label-corrections.tsv names one (some crops carry another
// plate's label).
std::vector<CropLabel> readCropLabels(const QString &setDir);

// chars/<character>/ crops under the shared data folder.
std::vector<RealChar> loadCharCrops(const QString &dataDir);

// plates/ccpd-crops, plates/easypr-crops and plates/lprnet-crops with their labels; plates whose
// text is not seven known characters are left out, fitted or not.
std::vector<RealPlate> loadPlates(const QString &dataDir);

// A real crop as the plate reader would get it (no variation).
CharRegion cleanRegion(const RealChar &sample);

} // namespace kestrune::train
