/*
 * Lays out a full-width, fixed-height row with a title label on the left half and a right-aligned
 * light-grey detail label on the right half. It hooks the cell into a table's reuse by identifier:
 * registerCell must run on the table before cellForTableView, which returns null for a null table
 * or for a dequeued cell of another type.
 */
#include "account/stytem_value1_cell.h"

#include "platform/device_profile.h"
#include "platform/label.h"
#include "platform/theme.h"

#include "ui/view_size.h"
#include <QFontMetricsF>

namespace kestrune {

StytemValue1Cell::StytemValue1Cell(QWidget *parent) : TableViewCell(identifier(), parent) {
    // On a 375-wide screen half is 187.5, so the title spans 15 to 187.5 and the detail spans
    // 187.5 to 360, which leaves 15 at each edge.
    const qreal half = DeviceProfile::current().width / 2.0;
    // Full width from the start: the separator lines are drawn for the cell's bounds.
    resize(DeviceProfile::current().width, int(kRowHeight));
    m_titleLable = new Label(contentView());
    setFrame(m_titleLable, QRectF(15, 0, half - 15, kRowHeight));
    m_detailLable = new Label(contentView());
    setFrame(m_detailLable, QRectF(half, 0, half - 15, kRowHeight));
    m_detailLable->setTextColor(lightGreyColor());
    m_detailLable->setTextAlignment(Qt::AlignRight);
}

void StytemValue1Cell::fitDetailText() {
    // Long numbers (identity and bank cards) shrink to fit rather than lose digits.
    const qreal room = m_detailLable->width();
    // The size steps down one point at a time from 17 until the text fits or 12 is reached; at 12
    // the font is set even if the text still overflows.
    qreal size = kDetailPoints;
    while (size > kMinDetailPoints &&
           QFontMetricsF(systemFont(size)).horizontalAdvance(m_detailLable->text()) > room)
        size -= 1;
    m_detailLable->setFont(systemFont(size));
}

void StytemValue1Cell::registerCell(TableView *table) {
    // A null table is ignored.
    if (table)
        table->registerCellFactory(identifier(), [] { return new StytemValue1Cell; });
}

StytemValue1Cell *StytemValue1Cell::cellForTableView(TableView *table, const IndexPath &) {
    return table ? qobject_cast<StytemValue1Cell *>(
                       table->dequeueReusableCellWithIdentifier(identifier()))
                 : nullptr;
}

} // namespace kestrune
