#pragma once

// Enter in a form, for desktop users: the return key in the last text field of a form
// presses the form's main button (as a tap on it would, so a disabled button does nothing).
// A screen names its main button once, on the view that holds its fields; the fields need
// nothing of their own. Enter in any other field only does what the field does.

class QAbstractButton;
class QWidget;

namespace kestrune {

void setFormSubmitButton(QWidget *form, QAbstractButton *button);
QAbstractButton *formSubmitButton(const QWidget *form);

// Called by a text field on the return key. Presses the main button of the nearest form
// around the field when the field is that form's last one (the lowest, then the rightmost,
// of its shown and editable fields); returns whether it did.
bool submitFormFromField(QWidget *field);

} // namespace kestrune
