#pragma once

// The five choice buttons of a form ([0] person type, [1] sub-bureau, [2] unit, [3] police
// area, [4] responsible area) with the popup list they open and the cascade between them.
// The registration and profile edit screens each hold one.

#include <array>
#include <functional>

#include <QObject>
#include <QPointer>

#include "account/dept_cascade.h"

class QWidget;

namespace kestrune {

class AccountView;
class Button;

class DeptPicker : public QObject {
    Q_OBJECT
public:
    // Tags are tagBase + level. The picker list is made with the view's bounds.
    DeptPicker(QWidget *view, int tagBase, QObject *parent = nullptr);
    ~DeptPicker() override;

    void setButton(int level, Button *button);
    Button *button(int level) const { return m_buttons[level]; }
    int tagBase() const { return m_tagBase; }

    DeptCascade &cascade() { return m_cascade; }
    const DeptCascade &cascade() const { return m_cascade; }
    AccountView *accountView() const { return m_accountView; }
    // The items of the list opened last (none when its lookup found nothing).
    const std::optional<QList<UserDept>> &dataArray() const { return m_dataArray; }

    // Asks for the department document; a document that arrives replaces the empty one.
    void requestDocument();

    // btnAreaClick: ends editing in the view and opens the level's list.
    void open(int level);
    // What a tap on a row of the open list does (the list then closes).
    void choose(int level, int row);

    // Called after each choice with the level and the item (profile edit writes it through).
    std::function<void(int level, const UserDept &item)> onChosen;

private:
    QPointer<QWidget> m_view;
    int m_tagBase;
    std::array<Button *, kDeptLevels> m_buttons = {};
    DeptCascade m_cascade;
    AccountView *m_accountView = nullptr;
    std::optional<QList<UserDept>> m_dataArray;
};

} // namespace kestrune
