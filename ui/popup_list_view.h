#pragma once

// A popup list: a rounded table that opens below or above a bound view, or (type 2, the
// form the application uses) 250 x 300 points in the middle of the key window over a dimmed
// backdrop. A row tap reports the row and closes the list; a backdrop tap closes it
// without a choice. Touches are ignored from the moment the list starts closing, so a
// handler runs at most once per opening; a show during the closing animation stops it.
// While it shows it holds the keyboard focus: Escape closes it as a backdrop tap does.

#include <optional>

#include <QPointer>
#include <QWidget>

#include "platform/table_view.h"

class QGraphicsOpacityEffect;
class QParallelAnimationGroup;

namespace kestrune {

class WQPopupListViewDataSource {
public:
    virtual ~WQPopupListViewDataSource() = default;
    virtual int numberOfRowsInSection(int section) = 0;
    virtual TableViewCell *itemCell(const IndexPath &indexPath) = 0;
    // Optional: no answer means the popup's default (1 section, row height 0).
    virtual std::optional<int> numberOfSections() { return std::nullopt; }
    virtual std::optional<qreal> itemCellHeight(const IndexPath &) { return std::nullopt; }
    virtual QString titleInSection(int) { return QString(); }
};

class WQPopupListViewDelegate {
public:
    virtual ~WQPopupListViewDelegate() = default;
    virtual void clickedListViewAtIndexPath(const IndexPath &indexPath) = 0;
};

// Gives the view a soft light-grey shadow (offset 1, 1, radius 5).
void shadowBorder(QWidget *view);

class WQPopupListView : public QWidget, private TableViewDataSource, private TableViewDelegate {
    Q_OBJECT
public:
    enum PopupType { Below = 0, Above = 1, Centred = 2 };
    static constexpr int kAnimationMs = 350;
    static constexpr qreal kListWidth = 250;
    static constexpr qreal kListHeight = 300;

    WQPopupListView(QWidget *boundView, WQPopupListViewDataSource *dataSource,
                    WQPopupListViewDelegate *delegate, int popupType);
    ~WQPopupListView() override;

    void show();
    void dismiss();
    void reloadListData();
    void bindToView(QWidget *view) { m_boundView = view; }
    void backTapAction() { dismiss(); }

    TableView *tableView() const { return m_tableView; }
    QWidget *boundView() const { return m_boundView; }
    bool isShowing() const { return m_isShowing; }
    // True from the start of a dismiss until its animation has ended.
    bool isClosing() const { return m_closing; }
    // True while the opening or closing animation runs.
    bool isAnimating() const { return !m_animation.isNull(); }
    WQPopupListViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(WQPopupListViewDelegate *delegate) { m_delegate = delegate; }
    WQPopupListViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(WQPopupListViewDataSource *dataSource) { m_dataSource = dataSource; }
    int popupType() const { return m_popupType; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The table's source and delegate.
    int numberOfSectionsInTableView(TableView *) override;
    int numberOfRowsInSection(TableView *, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *, const IndexPath &path) override;
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &path) override;
    void didSelectRowAtIndexPath(TableView *, const IndexPath &path) override;

    void stopAnimation();
    void finishClosing();
    void applyRoundedClip();
    QRectF boundFrame() const;

    QPointer<QWidget> m_boundView;
    WQPopupListViewDataSource *m_dataSource = nullptr;
    WQPopupListViewDelegate *m_delegate = nullptr;
    int m_popupType = Centred;
    bool m_isShowing = false;
    bool m_closing = false;
    bool m_pressed = false;
    QPointer<TableView> m_tableView;
    QPointer<QGraphicsOpacityEffect> m_opacity;
    QPointer<QParallelAnimationGroup> m_animation;
};

} // namespace kestrune
