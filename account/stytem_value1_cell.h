#pragma once

// A title-and-value row: the title on the left half, the value right-aligned in light grey
// on the right half. Used by the profile view and the personal centre.

#include "platform/table_view.h"

namespace kestrune {

class Label;

class StytemValue1Cell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 44;
    static constexpr qreal kDetailPoints = 17;
    static constexpr qreal kMinDetailPoints = 12;
    static QString identifier() { return QStringLiteral("StytemValue1Cell"); }

    explicit StytemValue1Cell(QWidget *parent = nullptr);

    // Registers the cell with the table under its identifier.
    static void registerCell(TableView *table);
    // A cell of that identifier; the table must have been given to registerCell first.
    static StytemValue1Cell *cellForTableView(TableView *table, const IndexPath &path);

    Label *titleLable() const { return m_titleLable; }
    // Shrinks the value's font (down to 12 points) until its text fits the label.
    void fitDetailText();
    Label *detailLable() const { return m_detailLable; }

private:
    Label *m_titleLable = nullptr;
    Label *m_detailLable = nullptr;
};

} // namespace kestrune
