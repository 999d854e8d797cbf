#include "ui/view_short.h"

#include <QWidget>

#include "platform/device_profile.h"
#include "platform/label.h"
#include "platform/theme.h"
#include "ui/string_valid.h"
#include "ui/view_size.h"

namespace kestrune {

AttributedText payinInfoNormalAttributed(const QString &text, const QColor &color) {
    return AttributedText{{text, color}};
}

QString plainTextOf(const AttributedText &text) {
    QString plain;
    for (const auto &run : text)
        plain += run.first;
    return plain;
}

QWidget *payinInfoWithFrame(const QRectF &frame, const QString &title,
                            const AttributedText &contentAttributed, QWidget *parent) {
    auto *row = new QWidget(parent);
    setFrame(row, frame);
    const QFont font = systemFont(17);
    const qreal titleWidth = getWidthWithFont(title, font, 20);

    auto *titleLabel = new Label(title, row);
    titleLabel->setFont(font);
    titleLabel->setTextColor(blackColor());
    setFrame(titleLabel, QRectF(0, 0, titleWidth, 20));

    const qreal screenWidth = DeviceProfile::current().width;
    const qreal valueLeft = right(titleLabel) + 10;
    // The label reaches 15 points short of the screen's edge, but never past the row's own
    // right edge, where its text would be cut off.
    const qreal valueWidth = std::max<qreal>(
        0, std::min(screenWidth - right(titleLabel) - 15, frame.width() - valueLeft));
    // Measured at the label's own width, so the last line is never cut.
    const qreal valueHeight = getHeightWithFont(plainTextOf(contentAttributed), font, valueWidth);

    auto *valueLabel = new Label(row);
    valueLabel->setFont(font);
    valueLabel->setNumberOfLines(0);
    valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    valueLabel->setColoredText(contentAttributed);
    setFrame(valueLabel,
             QRectF(valueLeft, top(titleLabel), valueWidth, std::max<qreal>(20, valueHeight)));

    setHeight(row, bottom(valueLabel));
    return row;
}

} // namespace kestrune
