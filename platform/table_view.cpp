/*
 * A table of sections and rows built on the scroll view: recomputeLayout asks the data source and
 * delegate for counts and heights and stores each section's row tops and heights.
 * layoutVisibleCells then places cells only for rows near the viewport. It takes new cells from
 * the data source and returns off-screen ones to per-identifier reuse pools. Selection and the
 * swipe-to-delete row are kept by index path, so a cell picks them up whenever it is made visible.
 * A mouse-transparent overlay on the content view paints the separator lines that separatorLines
 * computes. Layout must be recomputed before cells are placed, which every caller here does in
 * that order.
 */
#include "platform/table_view.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVariantAnimation>

#include "platform/theme.h"

namespace kestrune {

namespace {

// Separators start this many points from the left edge.
constexpr qreal kSeparatorInset = 15;
const QColor kSelectionGrey(0xd9, 0xd9, 0xd9);

// Paints the table's separator lines above the cells; touches pass through.
class SeparatorOverlay : public QWidget {
public:
    // Parented to the content view, the overlay scrolls with the rows.
    explicit SeparatorOverlay(TableView *table, QWidget *parent) : QWidget(parent), m_table(table) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (m_table->separatorStyle() == TableView::SeparatorStyle::None)
            return;
        QPainter p(this);
        // One device pixel in points: 0.5 at ratio 2; ratios below 1 count as 1.
        const qreal pixel = 1.0 / std::max<qreal>(1, devicePixelRatioF());
        // Each line is filled as a rectangle line.dx() wide and one pixel high, starting at its
        // y1.
        for (const QLineF &line : m_table->separatorLines())
            p.fillRect(QRectF(line.x1(), line.y1(), line.dx(), pixel), m_table->separatorColor());
    }

private:
    TableView *m_table;
};

// The part of the cell under its content that shows the selection grey.
class SelectionView : public QWidget {
public:
    explicit SelectionView(TableViewCell *cell) : QWidget(cell), m_cell(cell) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // The level runs from 0 to 1 during the fade and becomes the grey's alpha.
        if (m_cell->selectionLevel() <= 0)
            return;
        QPainter p(this);
        QColor c = kSelectionGrey;
        c.setAlphaF(float(m_cell->selectionLevel()));
        p.fillRect(rect(), c);
    }

private:
    TableViewCell *m_cell;
};

} // namespace

// ---- TableViewCell ----

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier) {
    m_selectionView = new SelectionView(this);
    m_deleteButton = new QPushButton(this);
    m_deleteButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton->setFont(systemFont(17));
    m_deleteButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #ff3b30; color: white; border: none; }"));
    m_deleteButton->hide();
    // The click reaches the table only while the cell is attached; m_table is cleared when the
    // table is destroyed or the cell is discarded.
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (m_table)
            m_table->confirmDelete();
    });
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    // Default size until the table gives the cell its row rectangle.
    resize(320, 44);
}

// The label is made on first use and positioned at once.
QLabel *TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = new QLabel(m_contentView);
        m_textLabel->setFont(systemFont(17));
        m_textLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
        m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_textLabel->show();
        layoutParts();
    }
    return m_textLabel;
}

// Setting the same view again is a no-op; otherwise the old background is deleted and the cell
// takes the new one.
void TableViewCell::setBackgroundView(QWidget *view) {
    if (m_backgroundView == view)
        return;
    delete m_backgroundView;
    m_backgroundView = view;
    if (view) {
        view->setParent(this);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->lower();
        view->show();
    }
    layoutParts();
}

void TableViewCell::setBackgroundColor(const QColor &color) {
    m_backgroundColor = color;
    update();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    m_selected = selected;
    if (m_selectionAnimation)
        m_selectionAnimation->stop();
    // With SelectionStyle None the level goes to 0 even when selected: the cell counts as selected
    // but shows no grey.
    const qreal target = (selected && m_selectionStyle != SelectionStyle::None) ? 1.0 : 0.0;
    if (!animated) {
        m_selectionLevel = target;
        m_selectionView->update();
        return;
    }
    // The fade starts from the current level, so reversing mid-fade continues smoothly over 300
    // ms.
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_selectionLevel);
    animation->setEndValue(target);
    animation->setDuration(300);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_selectionLevel = v.toReal();
        m_selectionView->update();
    });
    m_selectionAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TableViewCell::setSwipeOffset(qreal offset, const QString &deleteTitle) {
    m_swipeOffset = offset;
    m_deleteButton->setText(deleteTitle);
    m_deleteButton->setVisible(offset > 0);
    layoutParts();
    update();
}

void TableViewCell::layoutParts() {
    // Content, selection and background slide left by the rounded offset, and the delete button
    // fills the uncovered strip. On width 320 with offset 80, content spans x -80 to 240 and the
    // button covers 240 to 320.
    const int shift = int(std::lround(m_swipeOffset));
    const QRect slid = rect().translated(-shift, 0);
    m_contentView->setGeometry(slid);
    m_selectionView->setGeometry(slid);
    if (m_backgroundView)
        m_backgroundView->setGeometry(slid);
    m_deleteButton->setGeometry(width() - shift, 0, shift, height());
    // The label is inset 15 on each side; a cell 30 or narrower gets a zero-width label.
    if (m_textLabel)
        m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
    // The raises leave background, selection, delete button and content view stacked from bottom
    // to top.
    m_selectionView->raise();
    m_deleteButton->raise();
    m_contentView->raise();
}

void TableViewCell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void TableViewCell::paintEvent(QPaintEvent *) {
    // A fully transparent colour paints nothing; otherwise only the part left of the uncovered
    // strip is filled.
    if (m_backgroundColor.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width() - m_swipeOffset, height()), m_backgroundColor);
}

// ---- TableView ----

TableView::TableView(QWidget *parent) : ScrollView(parent) {
    setAutoFillBackground(true);
    setBackgroundColor(whiteColor());
    // The overlay lives in the content view so its coordinates match row tops.
    m_separatorOverlay = new SeparatorOverlay(this, contentView());
    connect(this, &ScrollView::tapped, this, [this](const QPointF &point) {
        // touchBegan sets this flag when the press closed a delete button, so that touch's tap
        // does not also select a row.
        if (m_swipeHidOnPress) {
            m_swipeHidOnPress = false;
            return;
        }
        // Taps on headers, the footer or empty space find no row and do nothing.
        if (const auto path = indexPathForRowAtPoint(point))
            tapRowAtIndexPath(*path);
    });
}

TableView::~TableView() {
    // Cells may refer back to the table while they are destroyed with it.
    for (TableViewCell *cell : std::as_const(m_visible))
        cell->m_table = nullptr;
}

void TableView::setSeparatorStyle(SeparatorStyle style) {
    m_separatorStyle = style;
    m_separatorOverlay->update();
}

void TableView::setSeparatorColor(const QColor &color) {
    m_separatorColor = color;
    m_separatorOverlay->update();
}

void TableView::setBackgroundColor(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TableView::setTableFooterView(QWidget *footer) {
    if (m_footer == footer)
        return;
    delete m_footer;
    m_footer = footer;
    // The footer's height is read once, now: the height it was given, or what its own
    // contents ask for (nothing for an empty widget), never a default window size.
    m_footerHeight = 0;
    if (footer) {
        m_footerHeight = footer->testAttribute(Qt::WA_Resized)
                             ? footer->height()
                             : std::max(0, footer->sizeHint().height());
        footer->setParent(contentView());
        footer->show();
    }
    recomputeLayout();
    layoutVisibleCells();
}

void TableView::registerCellFactory(const QString &identifier,
                                    std::function<TableViewCell *()> factory) {
    m_factories.insert(identifier, std::move(factory));
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier) {
    // An unknown identifier gets an empty pool here. A pooled cell is reset before
    // prepareForReuse. Otherwise the registered factory builds one, and an unregistered identifier
    // yields nullptr.
    QList<TableViewCell *> &pool = m_reusePool[identifier];
    if (!pool.isEmpty()) {
        TableViewCell *cell = pool.takeLast();
        cell->setSelected(false, false);
        cell->setSwipeOffset(0, QString());
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = m_factories.constFind(identifier);
    return factory != m_factories.constEnd() ? (*factory)() : nullptr;
}

int TableView::numberOfRowsInSection(int section) const {
    return section >= 0 && section < m_rowsPerSection.size() ? m_rowsPerSection[section] : 0;
}

void TableView::reloadData() {
    // Reloading drops selection and any open swipe and returns every visible cell to the pools
    // before rebuilding.
    m_selected.reset();
    m_swipeRow.reset();
    m_swipeOffset = 0;
    removeAllVisibleCells();
    recomputeLayout();
    layoutVisibleCells();
}

void TableView::deleteRowsAtIndexPaths(const QVector<IndexPath> &paths, RowAnimation animation) {
    // The paths and animation are ignored; the whole table reloads from the data source.
    Q_UNUSED(paths);
    Q_UNUSED(animation);
    // The rows below move up at once; the data source already holds the new rows.
    reloadData();
}

void TableView::recomputeLayout() {
    // Header views are deleted and asked for anew on every recompute, so each returned header
    // lives only until the next one.
    m_rowsPerSection.clear();
    m_sections.clear();
    for (auto it = m_headerViews.begin(); it != m_headerViews.end(); ++it)
        delete it.value();
    m_headerViews.clear();
    qreal y = 0;
    // No data source means no sections; a negative count counts as 0.
    const int sections =
        m_dataSource ? std::max(0, m_dataSource->numberOfSectionsInTableView(this)) : 0;
    for (int s = 0; s < sections; ++s) {
        SectionLayout layout;
        layout.top = y;
        // A negative header height counts as 0, and the header view is requested only for a
        // positive height.
        layout.headerHeight =
            m_delegate ? std::max<qreal>(0, m_delegate->heightForHeaderInSection(this, s)) : 0;
        if (layout.headerHeight > 0 && m_delegate) {
            if (QWidget *header = m_delegate->viewForHeaderInSection(this, s)) {
                header->setParent(contentView());
                header->setGeometry(QRectF(0, y, width(), layout.headerHeight).toRect());
                header->show();
                m_headerViews.insert(s, header);
            }
        }
        y += layout.headerHeight;
        // Reached only with sections > 0, which needs a data source.
        const int rows = std::max(0, m_dataSource->numberOfRowsInSection(this, s));
        m_rowsPerSection << rows;
        for (int r = 0; r < rows; ++r) {
            // A negative height or no delegate gives the default row height; 0 stays a zero-height
            // row.
            qreal h = m_delegate ? m_delegate->heightForRowAtIndexPath(this, {s, r}) : -1;
            if (h < 0)
                h = m_rowHeight;
            // Tops accumulate: with a 22-high header at y 0 and 44-high rows, the rows start at
            // 22, 66 and 110.
            layout.rowTops << y;
            layout.rowHeights << h;
            y += h;
        }
        m_sections << layout;
    }
    // Bottom of the last row, before the footer; filler separators start below it.
    m_rowsBottom = y;
    if (m_footer) {
        m_footer->setGeometry(0, int(std::lround(y)), width(), m_footerHeight);
        y += m_footerHeight;
    }
    setContentSize(QSizeF(width(), y));
    m_separatorOverlay->setGeometry(contentView()->rect());
    m_separatorOverlay->update();
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath &path) const {
    // A path out of range gives a null rect, which layoutVisibleCells treats as off screen.
    if (path.section < 0 || path.section >= m_sections.size())
        return QRectF();
    const SectionLayout &s = m_sections[path.section];
    if (path.row < 0 || path.row >= s.rowTops.size())
        return QRectF();
    return QRectF(0, s.rowTops[path.row], width(), s.rowHeights[path.row]);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF &point) const {
    // Rows are half-open ranges, so a point exactly on a boundary belongs to the lower row.
    for (int s = 0; s < m_sections.size(); ++s) {
        const SectionLayout &layout = m_sections[s];
        for (int r = 0; r < layout.rowTops.size(); ++r) {
            if (point.y() >= layout.rowTops[r] &&
                point.y() < layout.rowTops[r] + layout.rowHeights[r])
                return IndexPath{s, r};
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell *cell) const {
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return std::nullopt;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &path) const {
    // Only visible rows have cells; any other path gives nullptr.
    return m_visible.value(path, nullptr);
}

QList<TableViewCell *> TableView::visibleCells() const {
    return m_visible.values();
}

void TableView::enqueue(TableViewCell *cell) {
    // A queued cell is hidden and reset. A cell with an empty reuse identifier is detached and
    // deleted instead of pooled.
    cell->hide();
    cell->setSelected(false, false);
    cell->setSwipeOffset(0, QString());
    if (cell->reuseIdentifier().isEmpty()) {
        cell->m_table = nullptr;
        cell->deleteLater();
    } else {
        m_reusePool[cell->reuseIdentifier()] << cell;
    }
}

void TableView::removeAllVisibleCells() {
    const auto cells = m_visible;
    m_visible.clear();
    for (TableViewCell *cell : cells)
        enqueue(cell);
}

void TableView::layoutVisibleCells() {
    // A nested call during a pass returns at once, and without a data source nothing is placed.
    if (m_inLayout || !m_dataSource)
        return;
    m_inLayout = true;
    // The band reaches one point past each edge: at offset 100 and height 400, rows touching 99 to
    // 501 count as visible.
    const qreal top = contentOffset().y() - 1;
    const qreal bottom = contentOffset().y() + height() + 1;
    // Cells that went off screen go back to the reuse queue.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const QRectF r = rectForRowAtIndexPath(it.key());
        // Rows that vanished from the layout or left the band give their cells back.
        if (r.isNull() || r.bottom() < top || r.top() > bottom) {
            TableViewCell *cell = it.value();
            it = m_visible.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
    for (int s = 0; s < m_sections.size(); ++s) {
        const SectionLayout &layout = m_sections[s];
        for (int r = 0; r < layout.rowTops.size(); ++r) {
            const QRectF rowRect(0, layout.rowTops[r], width(), layout.rowHeights[r]);
            if (rowRect.bottom() < top || rowRect.top() > bottom)
                continue;
            const IndexPath path{s, r};
            TableViewCell *cell = m_visible.value(path, nullptr);
            if (!cell) {
                // A null cell skips that row. A new cell takes the stored selection and swipe
                // without animation.
                cell = m_dataSource->cellForRowAtIndexPath(this, path);
                if (!cell)
                    continue;
                cell->m_table = this;
                cell->setParent(contentView());
                m_visible.insert(path, cell);
                cell->setSelected(m_selected && *m_selected == path, false);
                cell->setSwipeOffset(m_swipeRow && *m_swipeRow == path ? m_swipeOffset : 0,
                                     m_dataSource->titleForDeleteConfirmationButton(this, path));
            }
            // Geometry is set on every pass, so cells already visible follow layout changes.
            cell->setGeometry(rowRect.toRect());
            cell->show();
        }
    }
    // Raised so the lines stay above cells just added to the content view.
    m_separatorOverlay->raise();
    m_separatorOverlay->update();
    m_inLayout = false;
}

QVector<QLineF> TableView::separatorLines() const {
    QVector<QLineF> lines;
    if (m_separatorStyle == SeparatorStyle::None)
        return lines;
    const qreal pixel = 1.0 / std::max<qreal>(1, devicePixelRatioF());
    const qreal w = width();
    for (const SectionLayout &layout : m_sections) {
        for (int r = 0; r < layout.rowTops.size(); ++r) {
            // Each row's line sits on its bottom pixel, the last row included.
            const qreal y = layout.rowTops[r] + layout.rowHeights[r] - pixel;
            lines << QLineF(kSeparatorInset, y, w, y);
        }
    }
    if (!m_footer) {
        // Without a footer the lines go on below the last row, as empty rows.
        const qreal end = std::max<qreal>(contentView()->height(), contentOffset().y() + height());
        for (qreal y = m_rowsBottom + m_rowHeight; y <= end; y += m_rowHeight)
            lines << QLineF(kSeparatorInset, y - pixel, w, y - pixel);
    }
    return lines;
}

void TableView::tapRowAtIndexPath(const IndexPath &path) {
    if (path.section >= m_sections.size() || path.row >= numberOfRowsInSection(path.section))
        return;
    // While a delete button is open, a tap only closes it.
    if (m_swipeRow) {
        hideDeleteButton();
        return;
    }
    selectRowAtIndexPath(path, false);
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, path);
}

void TableView::selectRowAtIndexPath(const IndexPath &path, bool animated) {
    // Only one path is stored as selected, so the previous visible cell loses its grey.
    if (m_selected && *m_selected != path) {
        if (TableViewCell *old = cellForRowAtIndexPath(*m_selected))
            old->setSelected(false, false);
    }
    m_selected = path;
    if (TableViewCell *cell = cellForRowAtIndexPath(path))
        cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &path, bool animated) {
    // The stored selection is cleared only for a matching path, but the cell is deselected either
    // way.
    if (m_selected && *m_selected == path)
        m_selected.reset();
    if (TableViewCell *cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
}

void TableView::setSwipe(const IndexPath &path, qreal offset) {
    // One offset serves the single swipe row; an off-screen row gets it when its cell is made.
    m_swipeOffset = offset;
    if (TableViewCell *cell = cellForRowAtIndexPath(path))
        cell->setSwipeOffset(
            offset, m_dataSource ? m_dataSource->titleForDeleteConfirmationButton(this, path)
                                 : QStringLiteral("删除"));
}

void TableView::showDeleteButtonForRowAtIndexPath(const IndexPath &path) {
    // Rows the data source cannot edit are ignored; opening one row closes any other.
    if (!m_dataSource || !m_dataSource->canEditRowAtIndexPath(this, path))
        return;
    if (m_swipeRow && *m_swipeRow != path)
        hideDeleteButton();
    m_swipeRow = path;
    setSwipe(path, deleteButtonWidth());
}

void TableView::hideDeleteButton() {
    if (!m_swipeRow)
        return;
    // The path is copied before the reset because setSwipe still needs it.
    const IndexPath path = *m_swipeRow;
    m_swipeRow.reset();
    setSwipe(path, 0);
}

void TableView::confirmDelete() {
    if (!m_swipeRow)
        return;
    const IndexPath path = *m_swipeRow;
    // The swipe state is cleared before the data source is asked to commit the delete.
    hideDeleteButton();
    if (m_dataSource)
        m_dataSource->commitDeleteForRowAtIndexPath(this, path);
}

void TableView::touchBegan(const QPointF &contentPoint) {
    Q_UNUSED(contentPoint);
    // The flag is reset for every press and set only when this press closed a delete button.
    m_swipeHidOnPress = false;
    if (m_swipeRow) {
        hideDeleteButton();
        m_swipeHidOnPress = true;
    }
}

bool TableView::beginSideSwipe(const QPointF &contentPoint) {
    const auto path = indexPathForRowAtPoint(contentPoint);
    // Returning false leaves the drag to normal scrolling.
    if (!path || !m_dataSource || !m_dataSource->canEditRowAtIndexPath(this, *path))
        return false;
    m_swipeHidOnPress = false;
    if (m_swipeRow && *m_swipeRow != *path)
        hideDeleteButton();
    // Swiping an already open row continues from its current offset; otherwise it starts at 0.
    m_swipeStartOffset = (m_swipeRow && *m_swipeRow == *path) ? m_swipeOffset : 0;
    m_swipeRow = path;
    return true;
}

void TableView::sideSwipeMoved(qreal dx) {
    if (m_swipeRow)
        setSwipe(*m_swipeRow, std::clamp<qreal>(m_swipeStartOffset - dx, 0, width() * 0.6));
}

void TableView::sideSwipeEnded(qreal dx, qreal velocityX) {
    if (!m_swipeRow)
        return;
    const qreal offset = std::clamp<qreal>(m_swipeStartOffset - dx, 0, width() * 0.6);
    // The row snaps open past half the button width, or on a leftward flick faster than 300 points
    // per second. Otherwise it closes.
    if (offset > deleteButtonWidth() / 2 || velocityX < -300)
        setSwipe(*m_swipeRow, deleteButtonWidth());
    else
        hideDeleteButton();
}

void TableView::resizeEvent(QResizeEvent *event) {
    ScrollView::resizeEvent(event);
    // Row, header and footer widths follow the view width, so a resize relays out everything.
    recomputeLayout();
    layoutVisibleCells();
}

void TableView::offsetChanged() {
    // Each offset change reruns the visible-cell pass, recycling and creating cells.
    layoutVisibleCells();
}

} // namespace kestrune
