#pragma once

// A title/value row whose height follows its value text: the title on one line at the
// left, the value wrapped beside it.

#include <QColor>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>

class QWidget;

namespace kestrune {

// Text in runs, each with its own colour.
using AttributedText = QList<QPair<QString, QColor>>;

AttributedText payinInfoNormalAttributed(const QString &text, const QColor &color);
QString plainTextOf(const AttributedText &text);

// The row at the frame's origin and width; its height becomes the value label's bottom. The
// title is measured in the 17-point system font on one line 20 high; the value label stands
// 10 points right of the title and reaches 15 points short of the screen's right edge (but
// not past the row's right edge), and the value is measured at that width so every line
// shows. The value is at least 20 high.
QWidget *payinInfoWithFrame(const QRectF &frame, const QString &title,
                            const AttributedText &contentAttributed, QWidget *parent = nullptr);

} // namespace kestrune
