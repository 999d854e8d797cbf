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

    image_ = new ImageView(imageNamed(QStringLiteral("pushIcon@2x.jpg")), content);
    image_->setGeometry(15, 5, 60, 60);
    image_->setContentMode(ContentMode::ScaleAspectFit);
    image_->setClipsToBounds(true);
    image_->setCornerRadius(30);

    time_ = new Label(content);
    time_->setGeometry(w - 135, image_->y(), 120, 20);
    time_->setFont(systemFont(14));
    time_->setTextColor(colors::lightGrey());
    time_->setTextAlignment(Qt::AlignRight);

    const int iconRight = image_->geometry().right() + 1;
    title_ = new Label(content);
    title_->setGeometry(iconRight + 5, image_->y(), w - iconRight - 15 - time_->width(), 25);
    title_->setTextColor(colorWithHexString(QStringLiteral("#2aacff")));

    datail_ = new Label(content);
    datail_->setGeometry(title_->x(), title_->geometry().bottom() + 1, w - iconRight - 15, 40);
    datail_->setTextColor(colors::lightGrey());
    datail_->setNumberOfLines(2);
}

MessageCell *MessageCell::cellForTableView(TableView *table, const IndexPath &) {
    return qobject_cast<MessageCell *>(table->dequeueReusableCellWithIdentifier(kIdentifier));
}

void MessageCell::setMessage(const MessageModel &message) {
    message_ = message;
    datail_->setText(message.alert);
    title_->setText(message.title);
    time_->setText(message.createTime);
}

} // namespace kestrune
