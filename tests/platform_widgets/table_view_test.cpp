/*
 * Tests for TableView, driven by one object that is both its data source and its delegate. The
 * fixture fills one section of three rows and reloads. Each test then changes Rows' fields and
 * reloads, or drives the table with taps, drags and wheel events, and checks layout, selection,
 * swipe-to-delete, cell reuse, separators and the footer. Rows deletes from its own lists before
 * telling the table, so the row counts match when the table asks again.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "platform/table_view.h"
#include "widget_test_support.h"

namespace kestrune::test {
namespace {

// A table owner with a list of rows per section, counting what the table asks.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // The row titles per section. The table reads its counts and titles from here, so a test
    // changes them and then calls reloadData.
    QVector<QStringList> sections{
        {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}};
    QList<IndexPath> selected;
    // Counts the cells built when dequeue had nothing to reuse; the reuse test compares against
    // this number.
    int cellsMade = 0;
    // The answer given to canEditRowAtIndexPath; false stops a swipe from showing a delete button.
    bool editable = true;

    int numberOfSectionsInTableView(TableView *) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView *, int section) override {
        return int(sections[section].size());
    }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override {
        TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell) {
            cell = new TableViewCell(QStringLiteral("row"));
            ++cellsMade;
        }
        cell->textLabel()->setText(sections[path.section][path.row]);
        return cell;
    }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return editable; }
    void commitDeleteForRowAtIndexPath(TableView *table, const IndexPath &path) override {
        // Removes the row from the model before deleting it from the table, so the table's row
        // count afterwards matches numberOfRowsInSection.
        sections[path.section].removeAt(path.row);
        table->deleteRowsAtIndexPaths({path}, TableView::RowAnimation::Left);
    }
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &path) override {
        // The first row of each section is 80 high and the rest are 44. With a 10-high header, the
        // rows of section 0 run 10..90, 90..134 and 134..178.
        return path.row == 0 ? 80 : 44;
    }
    qreal heightForHeaderInSection(TableView *, int) override { return 10; }
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &path) override {
        selected << path;
        // Deselects at once with animation, so the cell shows a fading highlight afterwards.
        table->deselectRowAtIndexPath(path, true);
    }
};

struct TableFixture : ::testing::Test {
    test::HostWindow host;
    // Initialised as a member after host, so the host window already exists to be its parent.
    TableView *table = new TableView(&host.window);
    Rows rows;

    void SetUp() override {
        table->setGeometry(0, 0, 375, 667);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->show();
        table->reloadData();
    }
};

TEST_F(TableFixture, LaysOutSectionsWithTheirRowHeights) {
    rows.sections << QStringList{QStringLiteral("丁"), QStringLiteral("戊")};
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 2);
    // Section 1 starts at section 0's end, 178, plus its own 10-high header, so its first row
    // begins at 188 and the point y = 190 falls inside it.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), QRectF(0, 10, 375, 80));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), QRectF(0, 134, 375, 44));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), QRectF(0, 188, 375, 80));
    EXPECT_EQ(table->indexPathForRowAtPoint(QPointF(5, 190)), (IndexPath{1, 0}));
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->textLabel()->text(), QStringLiteral("戊"));
}

TEST_F(TableFixture, TapSelectsAndDeselectsWithAnimation) {
    // y = 120 lies in row 1, which runs from 90 to 134.
    test::tap(table, QPointF(100, 120));
    ASSERT_EQ(rows.selected, QList<IndexPath>{(IndexPath{0, 1})});
    TableViewCell *cell = table->cellForRowAtIndexPath({0, 1});
    EXPECT_FALSE(cell->isSelected());
    EXPECT_GT(cell->selectionLevel(), 0.5); // still fading out
    EXPECT_TRUE(test::waitUntil([cell] { return cell->selectionLevel() == 0; }));
}

TEST_F(TableFixture, SwipeShowsDeleteAndConfirmDeletes) {
    // A sideways drag on the second row reveals "删除".
    test::drag(table, QPointF(300, 120), QPointF(150, 122));
    // The drag starts at y = 120, inside row 1, and the 2-pixel vertical drift still counts as
    // sideways.
    ASSERT_EQ(table->rowShowingDeleteButton(), (IndexPath{0, 1}));
    TableViewCell *cell = table->cellForRowAtIndexPath({0, 1});
    auto *button = cell->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("删除"));
    EXPECT_TRUE(test::saveScreenshot(table, QStringLiteral("table_swipe_delete.png")));
    // A tap elsewhere hides it without selecting anything.
    test::tap(table, QPointF(100, 40));
    EXPECT_FALSE(table->rowShowingDeleteButton().has_value());
    EXPECT_TRUE(rows.selected.isEmpty());
    // Show again, tap the button: the row goes.
    table->showDeleteButtonForRowAtIndexPath({0, 1});
    QTest::mouseClick(table->cellForRowAtIndexPath({0, 1})->findChild<QPushButton *>(),
                      Qt::LeftButton);
    EXPECT_EQ(rows.sections[0], (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(TableFixture, RowsThatCannotBeEditedDoNotSwipe) {
    rows.editable = false;
    test::drag(table, QPointF(300, 120), QPointF(150, 122));
    EXPECT_FALSE(table->rowShowingDeleteButton().has_value());
}

TEST_F(TableFixture, CellsAreReusedWhileScrolling) {
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QString::number(i);
    rows.sections = {many};
    table->reloadData();
    const int madeForFirstScreen = rows.cellsMade;
    // Only the rows on the first screen get cells, well under 20 of the 200.
    EXPECT_LT(madeForFirstScreen, 20);
    // Drag up by a few screens, then wheel back down a bit.
    for (int i = 0; i < 5; ++i)
        test::drag(table, QPointF(100, 600), QPointF(100, 100));
    EXPECT_GT(table->contentOffset().y(), 2000);
    // Scrolling past 2000 pixels of rows builds almost no new cells; rows that leave the view give
    // their cells back for reuse.
    EXPECT_LT(rows.cellsMade, madeForFirstScreen + 5);
    const qreal before = table->contentOffset().y();
    // A positive vertical angle delta of 120 scrolls towards the top.
    QWheelEvent wheel(QPointF(100, 100), table->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table, &wheel);
    EXPECT_LT(table->contentOffset().y(), before);
    // The cells on show are the rows under the viewport.
    for (TableViewCell *cell : table->visibleCells()) {
        const auto path = table->indexPathForCell(cell);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(cell->textLabel()->text(), QString::number(path->row));
    }
}

TEST_F(TableFixture, EmptyFooterStopsTheSeparatorLinesAtTheLastRow) {
    const auto linesBelowRows = [this] {
        const qreal rowsBottom = table->rectForRowAtIndexPath({0, 2}).bottom();
        int below = 0;
        for (const QLineF &line : table->separatorLines())
            below += line.y1() > rowsBottom ? 1 : 0;
        return below;
    };
    // Without a footer, the table draws separators below the last row to fill the view.
    EXPECT_GT(linesBelowRows(), 5);
    table->setTableFooterView(new QWidget);
    EXPECT_EQ(linesBelowRows(), 0);
    // Only one line per row.
    EXPECT_EQ(table->separatorLines().size(), 3);
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    EXPECT_TRUE(table->separatorLines().isEmpty());
}

// The content ends at the footer's own height: the height it was given, or what its
// contents ask for; an empty widget that was never sized adds nothing.
TEST_F(TableFixture, FooterAddsItsRealHeightOnly) {
    // The header's 10 plus the row heights 80, 44 and 44 gives 178.
    const qreal rowsBottom = 10 + 80 + 44 + 44;
    table->setTableFooterView(new QWidget);
    EXPECT_EQ(table->contentSize().height(), rowsBottom);
    // The empty footer sits at the end of the content, at the full table width and 0 high.
    EXPECT_EQ(table->tableFooterView()->geometry(), QRect(0, int(rowsBottom), 375, 0));

    auto *sized = new QWidget;
    sized->resize(100, 30);
    table->setTableFooterView(sized);
    EXPECT_EQ(table->contentSize().height(), rowsBottom + 30);
    table->reloadData();
    // Reloading keeps the footer's 30 pixels.
    EXPECT_EQ(table->contentSize().height(), rowsBottom + 30);
}

TEST(TableViewCell, BackgroundViewIsReplaced) {
    TableViewCell cell(QStringLiteral("x"));
    QPointer<QWidget> first = new QWidget;
    cell.setBackgroundView(first);
    EXPECT_EQ(cell.backgroundView(), first);
    cell.setBackgroundView(new QWidget);
    // Replacing the background view deletes the old one, so the guard turns null.
    EXPECT_TRUE(first.isNull());
}

} // namespace
} // namespace kestrune::test
