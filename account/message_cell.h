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

    const MessageModel &message() const { return m_message; }
    void setMessage(const MessageModel &message);

    ImageView *image() const { return m_image; }
    Label *title() const { return m_title; }
    Label *datail() const { return m_datail; }
    Label *time() const { return m_time; }

private:
    MessageModel m_message;
    ImageView *m_image;
    Label *m_title;
    Label *m_datail;
    Label *m_time;
};

} // namespace kestrune
