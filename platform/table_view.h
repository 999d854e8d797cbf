#pragma once

// A plain-style table: sections of rows with fixed heights per row, cells made by the owner
// (and reused by identifier), selection with an animated deselect, swipe-to-delete with a
// "删除" button, a footer view (an empty one ends the separator lines at the last row), a
// separator colour, and cell background views. Rows scroll with a finger drag and the wheel.

#include <functional>

#include <QColor>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QVector>

#include "platform/scroll_view.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace kestrune {

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath &o) const { return section == o.section && row == o.row; }
    bool operator!=(const IndexPath &o) const { return !(*this == o); }
    bool operator<(const IndexPath &o) const {
        return section != o.section ? section < o.section : row < o.row;
    }
};

class TableView;

class TableViewCell : public QWidget {
    Q_OBJECT
public:
    enum class SelectionStyle { None, Default };

    explicit TableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // Subviews go here; it fills the cell and slides aside while the delete button shows.
    QWidget *contentView() const { return m_contentView; }
    // The default cell's text label, made on first use, filling the content view with a
    // 15-point margin on each side.
    QLabel *textLabel();

    // The view behind the content (the cell takes ownership and destroys the old one).
    void setBackgroundView(QWidget *view);
    QWidget *backgroundView() const { return m_backgroundView; }
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    SelectionStyle selectionStyle() const { return m_selectionStyle; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animated);
    // The grey of the selection, 0 (none) to 1; animates on an animated deselect.
    qreal selectionLevel() const { return m_selectionLevel; }

    // Called before the cell is handed out again by dequeueReusableCellWithIdentifier.
    virtual void prepareForReuse() {}

    // The index path the cell shows now, or none.
    QPointer<TableView> tableView() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TableView;
    void setSwipeOffset(qreal offset, const QString &deleteTitle);
    void layoutParts();

    QString m_reuseIdentifier;
    QWidget *m_contentView = nullptr;
    QWidget *m_selectionView = nullptr;
    QPointer<QWidget> m_backgroundView;
    QLabel *m_textLabel = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QColor m_backgroundColor = Qt::white;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    bool m_selected = false;
    qreal m_selectionLevel = 0;
    qreal m_swipeOffset = 0;
    QPointer<QVariantAnimation> m_selectionAnimation;
    QPointer<TableView> m_table;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView *) { return 1; }
    virtual int numberOfRowsInSection(TableView *table, int section) = 0;
    virtual TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) = 0;
    // Rows that may be swiped to delete.
    virtual bool canEditRowAtIndexPath(TableView *, const IndexPath &) { return false; }
    // The delete button was tapped: update the data, then delete or reload the rows.
    virtual void commitDeleteForRowAtIndexPath(TableView *, const IndexPath &) {}
    virtual QString titleForDeleteConfirmationButton(TableView *, const IndexPath &) {
        return QStringLiteral("删除");
    }
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // Negative: the table's rowHeight().
    virtual qreal heightForRowAtIndexPath(TableView *, const IndexPath &) { return -1; }
    virtual qreal heightForHeaderInSection(TableView *, int) { return 0; }
    // A view for the section's header (the table takes ownership); none leaves it blank.
    virtual QWidget *viewForHeaderInSection(TableView *, int) { return nullptr; }
    virtual void didSelectRowAtIndexPath(TableView *, const IndexPath &) {}
};

class TableView : public ScrollView {
    Q_OBJECT
public:
    enum class SeparatorStyle { None, SingleLine };
    enum class RowAnimation { None, Fade, Left };

    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    // Neither is owned. Setting one reloads nothing; call reloadData().
    void setDataSource(TableViewDataSource *dataSource) { m_dataSource = dataSource; }
    TableViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(TableViewDelegate *delegate) { m_delegate = delegate; }
    TableViewDelegate *delegate() const { return m_delegate; }

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height) { m_rowHeight = height; }
    void setSeparatorStyle(SeparatorStyle style);
    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorColor(const QColor &color);
    QColor separatorColor() const { return m_separatorColor; }
    void setBackgroundColor(const QColor &color);

    // A view below the last row (taken over; the old one is destroyed). Any footer, an
    // empty one too, stops the separator lines at the last row. It adds the height it
    // has when set (a widget never resized: its size hint, nothing when empty).
    void setTableFooterView(QWidget *footer);
    QWidget *tableFooterView() const { return m_footer; }

    // Cells of this identifier are made by the factory when the reuse queue is empty.
    void registerCellFactory(const QString &identifier, std::function<TableViewCell *()> factory);
    // A reused cell, a new one from the registered factory, or null.
    TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);

    void reloadData();
    // The data source already reflects the change; the rows go (with a short animation).
    void deleteRowsAtIndexPaths(const QVector<IndexPath> &paths, RowAnimation animation);

    int numberOfSections() const { return m_rowsPerSection.size(); }
    int numberOfRowsInSection(int section) const;
    QRectF rectForRowAtIndexPath(const IndexPath &path) const; // content coordinates
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF &contentPoint) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell *cell) const;
    // The cell on show for the row, or null when the row is off screen.
    TableViewCell *cellForRowAtIndexPath(const IndexPath &path) const;
    QList<TableViewCell *> visibleCells() const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath &path, bool animated);
    void deselectRowAtIndexPath(const IndexPath &path, bool animated);

    // Swipe to delete, also usable without a finger (tests, keyboards).
    void showDeleteButtonForRowAtIndexPath(const IndexPath &path);
    void hideDeleteButton();
    std::optional<IndexPath> rowShowingDeleteButton() const { return m_swipeRow; }
    // Taps the delete button of the row that shows it.
    void confirmDelete();

    // The separator lines drawn now, in content coordinates (for checks and painting).
    QVector<QLineF> separatorLines() const;

    // A tap on the row, as a finger would make it (selection and the delegate's call).
    void tapRowAtIndexPath(const IndexPath &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void offsetChanged() override;
    bool beginSideSwipe(const QPointF &contentPoint) override;
    void sideSwipeMoved(qreal dx) override;
    void sideSwipeEnded(qreal dx, qreal velocityX) override;
    void touchBegan(const QPointF &contentPoint) override;

private:
    struct SectionLayout {
        qreal top = 0;
        qreal headerHeight = 0;
        QVector<qreal> rowTops;
        QVector<qreal> rowHeights;
    };

    void recomputeLayout();
    void layoutVisibleCells();
    void enqueue(TableViewCell *cell);
    void removeAllVisibleCells();
    void setSwipe(const IndexPath &path, qreal offset);
    qreal deleteButtonWidth() const { return 74; }

    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    qreal m_rowHeight = 44;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QColor m_separatorColor{0xc8, 0xc7, 0xcc};
    QPointer<QWidget> m_footer;
    int m_footerHeight = 0;
    QWidget *m_separatorOverlay = nullptr;

    QVector<int> m_rowsPerSection;
    QVector<SectionLayout> m_sections;
    qreal m_rowsBottom = 0;
    QMap<IndexPath, TableViewCell *> m_visible;
    QHash<QString, QList<TableViewCell *>> m_reusePool;
    QHash<QString, std::function<TableViewCell *()>> m_factories;
    QMap<int, QPointer<QWidget>> m_headerViews;
    std::optional<IndexPath> m_selected;
    std::optional<IndexPath> m_swipeRow;
    qreal m_swipeOffset = 0;
    qreal m_swipeStartOffset = 0;
    bool m_swipeHidOnPress = false;
    bool m_inLayout = false;
};

} // namespace kestrune
