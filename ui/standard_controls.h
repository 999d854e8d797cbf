#pragma once

// The standard controls every screen makes the same way: the submit button, the bordered
// single-line input and the bordered multi-line input.

#include <functional>

#include <QRectF>
#include <QString>

class QObject;
class QWidget;

namespace kestrune {

class Button;
class TextField;
class TextView;

// A plain button on a stretched theme-blue background; white title, red while pressed. The
// action runs on touch-up-inside while `target` lives (null: as long as the button lives).
Button *commintBtnWithFrame(const QRectF &frame, const QString &title, QObject *target,
                            std::function<void()> action, QWidget *parent = nullptr);

// A white input with a 1-point grey border that turns orange while it has the focus; the
// return key gives up the focus.
TextField *userTFWithFrame(const QRectF &frame, const QString &placeholdText,
                           QWidget *parent = nullptr);

// A white multi-line input with a 1-point grey border.
TextView *cartInfoTVWithFrame(const QRectF &frame, QWidget *parent = nullptr);

} // namespace kestrune
