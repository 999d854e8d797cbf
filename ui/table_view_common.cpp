/*
 * Draws a table cell's background and separator lines as a CellLinesView that replaces the cell's
 * background view. The helpers pick the fill from the cell, size the layer to the row the table
 * will give it, and add one-device-pixel lines by the row's place in its section. The grouped
 * variant rounds the section's outer corners instead.
 */
#include "ui/table_view_common.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/device_profile.h"
#include "ui/color_hex.h"

namespace kestrune {

namespace {

qreal onePixel() {
    // A device scale below 1 is treated as 1, so a line is at most one point thick; at scale 3 it
    // is one third of a point.
    return 1.0 / std::max(1, DeviceProfile::current().scale);
}

QColor fillOf(const TableViewCell *cell) {
    // Fill precedence: a visible cell background colour, then the fill of an earlier lines layer
    // (so redrawing keeps it), then an auto-filled background view's window colour, else white at
    // 80% opacity.
    if (cell->backgroundColor().isValid() && cell->backgroundColor().alpha() > 0)
        return cell->backgroundColor();
    if (const auto *lines = qobject_cast<const CellLinesView *>(cell->backgroundView()))
        return lines->fillColor();
    if (cell->backgroundView() && cell->backgroundView()->autoFillBackground())
        return cell->backgroundView()->palette().color(QPalette::Window);
    return QColor::fromRgbF(1, 1, 1, 0.8f);
}

} // namespace

CellLinesView::CellLinesView(const QRectF &bounds, const QColor &fill, QWidget *parent)
    : QWidget(parent), m_fill(fill) {
    setGeometry(bounds.toRect());
    // The layer lets touches pass through to the cell beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CellLinesView::addLine(const Line &line) {
    m_lines << line;
    update();
}

void CellLinesView::setRoundedCorners(bool top, bool bottom, qreal radius) {
    m_roundTop = top;
    m_roundBottom = bottom;
    m_radius = radius;
    update();
}

void CellLinesView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_radius > 0 && (m_roundTop || m_roundBottom)) {
        QPainterPath path;
        path.addRoundedRect(bounds, m_radius, m_radius);
        // Square off the corners that are not rounded.
        const qreal r = m_radius;
        if (!m_roundTop)
            path.addRect(QRectF(0, 0, bounds.width(), r));
        if (!m_roundBottom)
            path.addRect(QRectF(0, bounds.height() - r, bounds.width(), r));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), m_fill);
    } else {
        p.fillRect(bounds, m_fill);
    }
    // Antialiasing is turned off so the thin lines land on whole pixels instead of blurring across
    // two.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Line &line : m_lines)
        p.fillRect(line.rect, line.color);
}

void layerAddLine(CellLinesView *layer, bool up, bool isLong, const QColor &color,
                  const QRectF &bounds, qreal leftSpace) {
    const qreal pixel = onePixel();
    // A short line is inset from the left by leftSpace and ends at the right edge: with width 320
    // and leftSpace 15 it covers x 15 and width 305.
    const qreal x = isLong ? bounds.left() : bounds.left() + leftSpace;
    const qreal w = isLong ? bounds.width() : bounds.width() - leftSpace;
    // A bottom line sits one pixel above the bottom edge so that it stays inside the bounds.
    const qreal y = up ? 0 : bounds.height() - pixel;
    layer->addLine({QRectF(x, y, w, pixel), color});
}

void addLineforPlainCell(TableView *table, TableViewCell *cell, const IndexPath &indexPath,
                         qreal leftSpace) {
    addLineforPlainCell(table, cell, indexPath, leftSpace, true);
}

void addLineforPlainCell(TableView *table, TableViewCell *cell, const IndexPath &indexPath,
                         qreal leftSpace, bool hasSectionLine) {
    const QRectF bounds(0, 0, cell->width(), cell->height());
    // The cell is sized by the table when shown; size it now to the row it will take.
    QRectF b = bounds;
    // rectForRowAtIndexPath gives a null rect when the table has no layout for the row, and the
    // cell's current size is used in that case.
    const QRectF row = table->rectForRowAtIndexPath(indexPath);
    if (!row.isNull())
        b = QRectF(0, 0, row.width(), row.height());
    auto *layer = new CellLinesView(b, fillOf(cell));
    const QColor shortColor = colorWithHexString(QStringLiteral("0xdddddd"));
    const QColor sectionColor = table->separatorColor();
    // The section's row count comes from the table's data source when it has one, otherwise from
    // the table. For an empty section last is -1, so no row is last.
    const int last = table->dataSource()
                         ? table->dataSource()->numberOfRowsInSection(table, indexPath.section) - 1
                         : table->numberOfRowsInSection(indexPath.section) - 1;
    const bool first = indexPath.row == 0;
    const bool isLast = indexPath.row == last;
    // A lone row gets long top and bottom lines only with section lines on. The first row gets a
    // long top line and a short bottom line, the last row a long bottom line, and a middle row
    // only a short bottom line.
    if (first && isLast) {
        if (hasSectionLine) {
            layerAddLine(layer, true, true, sectionColor, b, leftSpace);
            layerAddLine(layer, false, true, sectionColor, b, leftSpace);
        }
    } else if (first) {
        if (hasSectionLine)
            layerAddLine(layer, true, true, sectionColor, b, leftSpace);
        layerAddLine(layer, false, false, shortColor, b, leftSpace);
    } else if (isLast) {
        if (hasSectionLine)
            layerAddLine(layer, false, true, sectionColor, b, leftSpace);
    } else {
        layerAddLine(layer, false, false, shortColor, b, leftSpace);
    }
    cell->setBackgroundView(layer);
}

void addRadiusforCell(TableView *table, TableViewCell *cell, const IndexPath &indexPath) {
    const QRectF row = table->rectForRowAtIndexPath(indexPath);
    const QRectF b = row.isNull() ? QRectF(cell->rect()) : QRectF(0, 0, row.width(), row.height());
    auto *layer = new CellLinesView(b, fillOf(cell));
    // Here the row count always comes from the table itself, not from its data source.
    const int last = table->numberOfRowsInSection(indexPath.section) - 1;
    const bool first = indexPath.row == 0;
    const bool isLast = indexPath.row == last;
    layer->setRoundedCorners(first, isLast, 5);
    // Every row except the last gets a bottom separator in the table's separator colour, inset 2
    // points on the left; the last row's rounded bottom closes the section.
    if (!isLast)
        layerAddLine(layer, false, false, table->separatorColor(), b, 2);
    cell->setBackgroundView(layer);
}

} // namespace kestrune
