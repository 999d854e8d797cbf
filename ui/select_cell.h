#pragma once

// Two spare table cells: a title with a right-aligned content text, and a title with a text
// field supplied by the user of the cell.

#include <QPointer>

#include "platform/table_view.h"

namespace kestrune {

class Button;
class Label;
class TextField;

class SelectCell : public TableViewCell {
    Q_OBJECT
public:
    explicit SelectCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    Label *titleLabel() const { return m_titleLabel; }
    Button *checkButton() const { return m_checkButton; } // never made
    Label *contentLabel() const { return m_contentLabel; }

    void title(const QString &text);
    void yearTime(const QString &, const QString &) {}

private:
    Label *m_titleLabel = nullptr;
    Button *m_checkButton = nullptr;
    Label *m_contentLabel = nullptr;
};

class InputTextCell : public TableViewCell {
    Q_OBJECT
public:
    explicit InputTextCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr)
        : TableViewCell(reuseIdentifier, parent) {}

    // Made by whoever uses the cell.
    QPointer<Label> titleLabel;
    QPointer<TextField> numberTF;
};

} // namespace kestrune
