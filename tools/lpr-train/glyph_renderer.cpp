/*
 * Renders a class's text as bright-on-dark glyph images from installed system fonts. The
 * constructor keeps only the listed faces that the font database reports, so either list may be
 * empty, and render then returns nothing for that kind of class. For each kept face, render draws
 * three stroke widths through renderGlyph. renderGlyph fits the outline into a 48 x 96 cell inside
 * a 40-pixel black border and copies it into a FloatImage together with the cell's box.
 */
#include "tools/lpr-train/glyph_renderer.h"

#include "tools/lpr-train/char_classes.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>

namespace kestrune::train {

namespace {

// A 1:2 cell like the plate's 45 x 90 mm cell; the margin leaves room for thickened strokes.
constexpr int kCellHeight = 96;
constexpr int kCellWidth = 48;
constexpr int kMargin = 40;

bool familyInstalled(const QString &family) {
    return QFontDatabase::families().contains(family);
}

GlyphSource renderGlyph(const QString &text, const QFont &font, bool chinese, double strokeWidth) {
    QPainterPath path;
    // The path sits with its baseline at y = 0, so placement below relies on the outline's bounds,
    // not on font metrics.
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    // Fill the cell's height; squeeze wide glyphs to the cell's width, keep narrow ones
    // (1, I-like strokes) at their own proportions. Chinese characters fill the cell.
    const double sy = kCellHeight / std::max(1.0, bounds.height());
    // Example: bounds 100 x 140 give sy = 96/140 ≈ 0.69 and, for a Latin glyph, sx = min(0.69,
    // 0.48) = 0.48, so the glyph is 48 pixels wide. Bounds 20 x 140 keep sx = 0.69, about 14
    // pixels wide, centred 17 pixels in. The 1.0 floor keeps an empty outline from dividing by
    // zero.
    double sx = chinese ? kCellWidth / std::max(1.0, bounds.width())
                        : std::min(sy, kCellWidth / std::max(1.0, bounds.width()));
    const double glyphW = bounds.width() * sx;
    // QTransform calls apply to points last first: the outline's top-left moves to the origin, is
    // then scaled, then placed in the cell.
    QTransform transform;
    transform.translate(kMargin + (kCellWidth - glyphW) / 2, kMargin);
    transform.scale(sx, sy);
    transform.translate(-bounds.left(), -bounds.top());
    QPainterPath placed = transform.map(path);
    if (strokeWidth > 0) {
        QPainterPathStroker stroker;
        stroker.setWidth(strokeWidth);
        stroker.setJoinStyle(Qt::RoundJoin);
        // A stroke of width w reaches w/2 on each side of the outline, so the union thickens the
        // ink by w/2.
        placed = placed.united(stroker.createStroke(placed));
    }
    QImage image(kCellWidth + 2 * kMargin, kCellHeight + 2 * kMargin,
                 QImage::Format_ARGB32_Premultiplied);
    // White fill on black makes the red channel the antialiased coverage, 0 to 255.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(placed, Qt::white);
    }
    GlyphSource source;
    source.image = FloatImage(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            source.image.at(x, y) = float(qRed(line[x]));
    }
    // The stroke thickening grows the ink a little past the cell.
    const int grow = int(strokeWidth / 2);
    source.cell = {kMargin - grow, kMargin - grow, kCellWidth + 2 * grow, kCellHeight + 2 * grow};
    return source;
}

} // namespace

GlyphRenderer::GlyphRenderer() {
    const std::vector<Face> chinese = {{"Noto Sans CJK SC", QFont::Normal},
                                       {"Noto Sans CJK SC", QFont::Bold},
                                       {"WenQuanYi Micro Hei", QFont::Normal},
                                       {"Noto Serif CJK SC", QFont::Bold}};
    const std::vector<Face> latin = {
        {"Routed Gothic", QFont::Normal},         {"OSP-DIN", QFont::Normal},
        {"DejaVu Sans Condensed", QFont::Normal}, {"DejaVu Sans Condensed", QFont::Bold},
        {"DejaVu Sans Mono", QFont::Normal},      {"DejaVu Sans", QFont::Bold}};
    for (const Face &face : chinese)
        if (familyInstalled(face.family))
            m_chinese.push_back(face);
    for (const Face &face : latin)
        if (familyInstalled(face.family))
            m_latin.push_back(face);
}

std::vector<GlyphSource> GlyphRenderer::render(int classIndex) const {
    const bool chinese = isChineseClass(classIndex);
    const QString text = classText(classIndex);
    std::vector<GlyphSource> out;
    for (const Face &face : chinese ? m_chinese : m_latin) {
        QFont font(face.family);
        font.setPixelSize(200);
        font.setWeight(QFont::Weight(face.weight));
        // Without merging, Qt draws no fallback font for a character the face lacks, so each
        // source comes from the named face alone.
        font.setStyleStrategy(QFont::NoFontMerging);
        // Three sources per face, grouped by face in list order.
        for (double stroke : {0.0, 3.0, 6.0})
            out.push_back(renderGlyph(text, font, chinese, stroke));
    }
    return out;
}

QStringList GlyphRenderer::chineseFaces() const {
    QStringList names;
    for (const Face &face : m_chinese)
        names << QStringLiteral("%1 %2").arg(face.family).arg(face.weight);
    return names;
}

QStringList GlyphRenderer::latinFaces() const {
    QStringList names;
    for (const Face &face : m_latin)
        names << QStringLiteral("%1 %2").arg(face.family).arg(face.weight);
    return names;
}

} // namespace kestrune::train
