#pragma once

#include "tools/lpr-train/char_synthesis.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrune::train {

// Renders plate characters from the open fonts installed with the system, squeezed to
// plate proportions (45 x 90 mm cells), bright on dark, at a high resolution that
// the synthesis then brings down to plate sizes.
class GlyphRenderer {
public:
    GlyphRenderer();

    // Every face usable for the class (Chinese faces for Chinese classes, Latin faces
    // for letters and digits), each in several stroke widths.
    std::vector<GlyphSource> render(int classIndex) const;

    // Faces that were found, for the report.
    QStringList chineseFaces() const;
    QStringList latinFaces() const;

private:
    struct Face {
        QString family;
        int weight;
    };
    std::vector<Face> m_chinese;
    std::vector<Face> m_latin;
};

} // namespace kestrune::train
