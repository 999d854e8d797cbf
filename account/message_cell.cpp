/*
 * Builds a fixed-geometry row from the screen width: a round icon on the left, the time
 * right-aligned at the top right, the title between them, and two lines of text below. setMessage
 * keeps a copy of the model and puts its alert, title and createTime into the labels.
 */
#include "account/message_cell.h"

#include "platform/device_profile.h"
#include "platform/image_view.h"
#include "platform/label.h"
#include "platform/theme.h"
#include "ui/color_hex.h"
#include "ui/image_common.h"

namespace kestrune {

MessageCell::MessageCell(QWidget *parent) : TableViewCell(kIdentifier, parent) {
    const int w = DeviceProfile::current().width;
    QWidget *content = contentView();

    m_image = new ImageView(imageNamed(QStringLiteral("pushIcon@2x.jpg")), content);
    m_image->setGeometry(15, 5, 60, 60);
    m_image->setContentMode(ContentMode::ScaleAspectFit);
    m_image->setClipsToBounds(true);
    // A radius of half the 60-point side makes the icon round.
    m_image->setCornerRadius(30);

    m_time = new Label(content);
    // At w=320 the time label spans x 185–305, ending 15 points from the edge.
    m_time->setGeometry(w - 135, m_image->y(), 120, 20);
    m_time->setFont(systemFont(14));
    m_time->setTextColor(lightGreyColor());
    m_time->setTextAlignment(Qt::AlignRight);

    // QRect::right() is x+width-1, so adding 1 gives 75, the icon's true right edge.
    const int iconRight = m_image->geometry().right() + 1;
    m_title = new Label(content);
    // At w=320 the title starts at x=80 and is 320-75-15-120=110 wide, stopping 5 points short of
    // the time label.
    m_title->setGeometry(iconRight + 5, m_image->y(), w - iconRight - 15 - m_time->width(), 25);
    m_title->setTextColor(themeColor());

    m_datail = new Label(content);
    // At w=320 the detail text sits at y=30, just under the title, and is 230 wide.
    m_datail->setGeometry(m_title->x(), m_title->geometry().bottom() + 1, w - iconRight - 15, 40);
    m_datail->setTextColor(lightGreyColor());
    m_datail->setNumberOfLines(2);
}

MessageCell *MessageCell::cellForTableView(TableView *table, const IndexPath &) {
    // The result is null when the reused cell is not a MessageCell.
    return qobject_cast<MessageCell *>(table->dequeueReusableCellWithIdentifier(kIdentifier));
}

void MessageCell::setMessage(const MessageModel &message) {
    m_message = message;
    m_datail->setText(message.alert);
    m_title->setText(message.title);
    m_time->setText(message.createTime);
}

} // namespace kestrune
