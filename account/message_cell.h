#pragma once

#include "account/message_model.h"
#include "platform/table_view.h"

namespace kestrune {

class ImageView;
class Label;

// One row of the message centre: icon, title, time and up to two lines of the text.
class MessageCell : public TableViewCell {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("MessageCell");

    explicit MessageCell(QWidget *parent = nullptr);

    static MessageCell *cellForTableView(TableView *table, const IndexPath &path);
    static qreal cellHeight() { return 80; }

    const MessageModel &message() const { return message_; }
    void setMessage(const MessageModel &message);

    ImageView *image() const { return image_; }
    Label *title() const { return title_; }
    Label *datail() const { return datail_; }
    Label *time() const { return time_; }

private:
    MessageModel message_;
    ImageView *image_;
    Label *title_;
    Label *datail_;
    Label *time_;
};

} // namespace kestrune
