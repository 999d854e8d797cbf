#pragma once

// The pieces the account forms share: rows of a title beside a control, the red
// required-field mark, the bordered choice button, and the 50-point bar with "提交" and
// "取消" under a form that rides on the keyboard's top edge.

#include <functional>
#include <optional>

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "platform/view_controller.h"

namespace kestrune {

class Button;
class Label;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
struct KeyboardFrameChange;

namespace account_form {

inline constexpr qreal kBarHeight = 50;

// Registration and profile edit: rows 40 points apart, 30 high.
QRectF profileTitleFrame(int row);
QRectF profileControlFrame(int row, qreal screenWidth);
// Password screens: rows 50 points apart, 40 high.
QRectF passwordTitleFrame(int row);
QRectF passwordControlFrame(int row, qreal screenWidth);

// A row title in the system font of 15 points.
Label *titleLabel(const QRectF &frame, const QString &text, const QColor &color, QWidget *parent);
// The required-field mark: a red bold "*" just right of the control.
Label *starLabWithFrame(const QRectF &controlFrame, QWidget *parent);
// A choice button: "button_bg" background, black left-aligned title inset by 10, grey border.
Button *choiceButton(const QRectF &frame, const QString &title, QWidget *parent);

// The bar under a form, with its two theme-blue buttons: [0] "提交", [1] "取消". Each tap
// calls onTap with the button while `context` lives; with firstTag >= 0 the buttons are
// tagged firstTag and firstTag + 1. "提交" is the form's main button: Enter in the last
// field of `parent` presses it.
struct FormBar {
    QWidget *bar = nullptr;
    Button *buttons[2] = {nullptr, nullptr};
};
FormBar makeFormBar(qreal screenWidth, QWidget *parent, QObject *context,
                    std::function<void(Button *)> onTap, int firstTag = -1);

// A plain table that fills the view, without separators of its own and with an empty
// footer (no lines under the last row).
TableView *plainTableFillingView(QWidget *view, TableViewDataSource *dataSource,
                                 TableViewDelegate *delegate);

} // namespace account_form

// A form screen's view: the form part (usually a scroll view) fills it above the bar, and
// the bar lies at its bottom, or directly on the keyboard's top edge while a keyboard is up.
class FormScreenView : public QWidget {
    Q_OBJECT
public:
    explicit FormScreenView(QWidget *parent = nullptr);

    // The form part may be null (the rows then lie on the view itself).
    void setParts(QWidget *form, QWidget *bar);
    // Follows a keyboard frame change (window coordinates).
    void keyboardChange(const KeyboardFrameChange &change);
    // The keyboard's top in this view's coordinates, none while no keyboard is up.
    std::optional<qreal> keyboardTop() const { return m_keyboardTop; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();

    QPointer<QWidget> m_form;
    QPointer<QWidget> m_bar;
    std::optional<qreal> m_keyboardTop;
};

// A screen whose view is a FormScreenView of the device's size.
class AccountFormScreen : public ViewController {
    Q_OBJECT
public:
    using ViewController::ViewController;

protected:
    QWidget *loadView() override;
    FormScreenView *formView() const { return m_formView; }
    // From now on the bar rides on the keyboard's top edge.
    void followKeyboard();

private:
    FormScreenView *m_formView = nullptr;
};

} // namespace kestrune
