/*
 * Adapts a list of UserDept items to a centred popup list. The view serves as the popup's data
 * source and delegate: one row per item, each 44 points high with the name centred, and a tap goes
 * to the stored handler. The popup is built hidden in the constructor and deleted by hand in the
 * destructor.
 */
#include "ui/account_view.h"

#include <QLabel>

#include "ui/view_size.h"

namespace kestrune {

AccountView::AccountView(const QRectF &frame, QWidget *parent) : QWidget(parent) {
    setFrame(this, frame);
    // Only the popup is ever shown; this widget itself stays hidden.
    QWidget::hide();
    m_popup = new WQPopupListView(this, this, this, WQPopupListView::Centred);
}

AccountView::~AccountView() {
    // The popup's callbacks point at this object's data-source and delegate bases, so they are
    // cleared before the popup is deleted.
    if (m_popup) {
        m_popup->setDataSource(nullptr);
        m_popup->setDelegate(nullptr);
        delete m_popup.data();
    }
}

void AccountView::setDataArray(const QList<UserDept> &items) {
    m_dataArray = items;
    if (m_popup)
        m_popup->reloadListData();
}

void AccountView::setShow(bool show) {
    m_show = show;
    if (!m_popup)
        return;
    if (show)
        m_popup->show();
    else
        m_popup->dismiss();
}

int AccountView::numberOfRowsInSection(int) {
    return int(m_dataArray.size());
}

TableViewCell *AccountView::itemCell(const IndexPath &indexPath) {
    // Short lists: a new cell for every row.
    auto *cell = new TableViewCell(QString());
    // A row outside the list still gets a cell, just an empty one, rather than an out-of-range
    // index.
    if (indexPath.row >= 0 && indexPath.row < m_dataArray.size()) {
        cell->textLabel()->setText(m_dataArray[indexPath.row].name);
        cell->textLabel()->setAlignment(Qt::AlignCenter);
    }
    return cell;
}

void AccountView::clickedListViewAtIndexPath(const IndexPath &indexPath) {
    if (m_handler) {
        // The copy keeps the running handler alive even if it calls setAccountViewHandler on this
        // view.
        const auto handler = m_handler; // the handler may replace itself
        handler(indexPath);
    }
}

} // namespace kestrune
