#pragma once

// Separator lines drawn into a table cell's background, by the row's place in its section:
// long lines span the cell, short lines start after a left space.

#include <QColor>
#include <QRectF>
#include <QVector>
#include <QWidget>

#include "platform/table_view.h"

namespace kestrune {

// A cell background: a fill and thin lines over it.
class CellLinesView : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QRectF rect;
        QColor color;
        bool operator==(const Line &o) const { return rect == o.rect && color == o.color; }
    };

    explicit CellLinesView(const QRectF &bounds, const QColor &fill, QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    const QVector<Line> &lines() const { return m_lines; }
    void addLine(const Line &line);
    // Rounds the top and/or bottom corners of the fill (used by the grouped look).
    void setRoundedCorners(bool top, bool bottom, qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QVector<Line> m_lines;
    bool m_roundTop = false;
    bool m_roundBottom = false;
    qreal m_radius = 0;
};

// The same as below with section lines on.
void addLineforPlainCell(TableView *table, TableViewCell *cell, const IndexPath &indexPath,
                         qreal leftSpace);
// Gives the cell a new background view that fills it and carries its separator lines.
void addLineforPlainCell(TableView *table, TableViewCell *cell, const IndexPath &indexPath,
                         qreal leftSpace, bool hasSectionLine);
// One line, one device pixel thick, at the top (up) or bottom of the bounds; a long line
// spans the bounds, a short one starts after the left space.
void layerAddLine(CellLinesView *layer, bool up, bool isLong, const QColor &color,
                  const QRectF &bounds, qreal leftSpace);
// A variant that rounds the section's outer corners (radius 5) and insets the inner
// separators by 2 points.
void addRadiusforCell(TableView *table, TableViewCell *cell, const IndexPath &indexPath);

} // namespace kestrune
