#pragma once

// The picker the screens hold: a centred popup list of UserDept items by name. A screen makes
// it once with its view's bounds (it is never added to a view), and for each picking sets
// the items and the handler and shows it.

#include <functional>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "ui/popup_list_view.h"
#include "ui/user_dept.h"

namespace kestrune {

class AccountView : public QWidget,
                    private WQPopupListViewDataSource,
                    private WQPopupListViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 44;

    explicit AccountView(const QRectF &frame, QWidget *parent = nullptr);
    ~AccountView() override;

    void setDataArray(const QList<UserDept> &items);
    const QList<UserDept> &dataArray() const { return m_dataArray; }
    QList<UserDept> readonlyDataArray() const { return m_dataArray; }

    // true shows the list, false closes it; acts on every call.
    void setShow(bool show);
    bool show() const { return m_show; }

    void setAccountViewHandler(std::function<void(const IndexPath &)> handler) {
        m_handler = std::move(handler);
    }
    const std::function<void(const IndexPath &)> &AccountViewHandler() const { return m_handler; }

    WQPopupListView *popupListView() const { return m_popup; }

private:
    int numberOfRowsInSection(int section) override;
    TableViewCell *itemCell(const IndexPath &indexPath) override;
    std::optional<qreal> itemCellHeight(const IndexPath &) override { return kRowHeight; }
    void clickedListViewAtIndexPath(const IndexPath &indexPath) override;

    QPointer<WQPopupListView> m_popup;
    QList<UserDept> m_dataArray;
    std::function<void(const IndexPath &)> m_handler;
    bool m_show = false;
};

} // namespace kestrune
