/*
 * Builds a table cell with a title label on the left and a right-aligned content label, laid out
 * once in the constructor from the current screen width; title() is the only setter.
 */
#include "ui/select_cell.h"

#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/label.h"
#include "ui/view_size.h"

namespace kestrune {

SelectCell::SelectCell(const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(reuseIdentifier, parent) {
    const qreal screenWidth = DeviceProfile::current().width;
    m_titleLabel = new Label(contentView());
    setFrame(m_titleLabel, QRectF(15, 0, 80, 50));
    // Without a check button its right edge counts as 0.
    const qreal checkRight = m_checkButton ? kestrune::right(m_checkButton) : 0;
    m_contentLabel = new Label(contentView());
    m_contentLabel->setTextAlignment(Qt::AlignRight);
    // The content label starts 10 points past the check button's right edge and ends 15 points
    // short of the screen edge, and it takes the title label's 50-point height. On a 375-point
    // screen with no button it runs from x 10 with width 350.
    setFrame(m_contentLabel, QRectF(checkRight + 10, 0, screenWidth - checkRight - 25,
                                    kestrune::height(m_titleLabel)));
}

void SelectCell::title(const QString &text) {
    m_titleLabel->setText(text);
}

} // namespace kestrune
