/*
 * Stores each form's main button as a dynamic property holding a QPointer, so a deleted button
 * reads back as null. On Enter, finds the field's nearest form and presses its button only from
 * the last field.
 */
#include "platform/form_submit.h"

#include <algorithm>

#include <QAbstractButton>
#include <QPointer>
#include <QVariant>

#include "platform/text_field.h"

namespace kestrune {

namespace {

const char kSubmitProperty[] = "kestrune_formSubmitButton";

// Starts at the field's parent, so a field is never its own form.
QWidget *formAround(QWidget *field) {
    for (QWidget *w = field ? field->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (formSubmitButton(w))
            return w;
    }
    return nullptr;
}

bool takesText(const TextField *field, const QWidget *form) {
    return field->isVisibleTo(form) && field->isEnabled() && !field->isReadOnly();
}

} // namespace

void setFormSubmitButton(QWidget *form, QAbstractButton *button) {
    if (form)
        form->setProperty(kSubmitProperty, QVariant::fromValue(QPointer<QObject>(button)));
}

QAbstractButton *formSubmitButton(const QWidget *form) {
    if (!form)
        return nullptr;
    const QVariant value = form->property(kSubmitProperty);
    return value.isValid() ? qobject_cast<QAbstractButton *>(value.value<QPointer<QObject>>())
                           : nullptr;
}

bool submitFormFromField(QWidget *field) {
    QWidget *form = formAround(field);
    if (!form)
        return false;
    const TextField *last = nullptr;
    QPoint lastAt;
    for (const TextField *candidate : form->findChildren<TextField *>()) {
        if (!takesText(candidate, form))
            continue;
        const QPoint at = candidate->mapTo(form, QPoint(0, 0));
        // Positions compare row first: a field at y 200 beats one at y 10, and on equal y the
        // larger x wins.
        if (!last || std::pair(at.y(), at.x()) > std::pair(lastAt.y(), lastAt.x())) {
            last = candidate;
            lastAt = at;
        }
    }
    QAbstractButton *button = formSubmitButton(form);
    // Enter in any field other than the last one, or with a hidden or disabled button, presses
    // nothing.
    if (last != field || !button->isEnabled() || !button->isVisibleTo(form))
        return false;
    button->click();
    return true;
}

} // namespace kestrune
