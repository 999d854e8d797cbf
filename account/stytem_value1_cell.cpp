#include "account/stytem_value1_cell.h"

#include "platform/device_profile.h"
#include "platform/label.h"
#include "platform/theme.h"
#include "ui/view_size.h"

namespace kestrune {

StytemValue1Cell::StytemValue1Cell(QWidget *parent) : TableViewCell(identifier(), parent) {
    const qreal half = DeviceProfile::current().width / 2.0;
    m_titleLable = new Label(contentView());
    setFrame(m_titleLable, QRectF(15, 0, half - 15, kRowHeight));
    m_detailLable = new Label(contentView());
    setFrame(m_detailLable, QRectF(half, 0, half - 15, kRowHeight));
    m_detailLable->setTextColor(colors::lightGrey());
    m_detailLable->setTextAlignment(Qt::AlignRight);
}

void StytemValue1Cell::registerCell(TableView *table) {
    if (table)
        table->registerCellFactory(identifier(), [] { return new StytemValue1Cell; });
}

StytemValue1Cell *StytemValue1Cell::cellForTableView(TableView *table, const IndexPath &) {
    return table ? qobject_cast<StytemValue1Cell *>(
                       table->dequeueReusableCellWithIdentifier(identifier()))
                 : nullptr;
}

} // namespace kestrune
