/*
 * Factories for the shared submit button, single-line input and multi-line input. Each creates the
 * widget, sets its frame and look, and returns it to the caller's parent, which then owns it.
 */
#include "ui/standard_controls.h"

#include "platform/button.h"
#include "platform/text_field.h"
#include "platform/text_view.h"
#include "platform/theme.h"
#include "ui/color_hex.h"
#include "ui/image_common.h"
#include "ui/view_size.h"

namespace kestrune {

Button *commintBtnWithFrame(const QRectF &frame, const QString &title, QObject *target,
                            std::function<void()> action, QWidget *parent) {
    auto *button = new Button(parent);
    setFrame(button, frame);
    button->setTitle(title);
    button->setBackgroundImage(imageWithColor(themeColor()));
    button->setTitleColor(redColor(), Button::State::Highlighted);
    // The connection's context is the target, or the button itself when no target is given, so the
    // action stops firing once that object is destroyed. A null action leaves the button
    // unconnected.
    if (action)
        QObject::connect(button, &Button::clicked, target ? target : button, std::move(action));
    return button;
}

TextField *userTFWithFrame(const QRectF &frame, const QString &placeholdText, QWidget *parent) {
    auto *field = new TextField(parent);
    setFrame(field, frame);
    field->setPlaceholder(placeholdText);
    field->setBorder(1, greyColor());
    field->setBackgroundColor(whiteColor());
    field->setBorderStyle(TextField::BorderStyle::Bezel);
    // The two border handlers restore each other's colour: grey while idle, orange between
    // editingDidBegin and editingDidEnd.
    QObject::connect(field, &TextField::editingDidBegin, field,
                     [field] { field->setBorder(1, orangeColor()); });
    QObject::connect(field, &TextField::editingDidEnd, field,
                     [field] { field->setBorder(1, greyColor()); });
    // Pressing return only gives up the focus; the returned value is whatever resignFirstResponder
    // reports.
    field->shouldReturn = [](TextField *f) { return f->resignFirstResponder(); };
    return field;
}

TextView *cartInfoTVWithFrame(const QRectF &frame, QWidget *parent) {
    auto *view = new TextView(parent);
    setFrame(view, frame);
    view->setBorder(1, greyColor());
    view->setBackgroundColor(whiteColor());
    return view;
}

} // namespace kestrune
