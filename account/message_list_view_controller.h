#pragma once

#include <QList>
#include <QPointer>

#include "account/message_model.h"
#include "platform/table_view.h"
#include "platform/view_controller.h"

namespace kestrune {

// The message centre: every kept push message, oldest first; a tap shows the message in
// an alert, a swipe deletes it. Opened by a push it has a "关闭" button.
class MessageListViewController : public ViewController,
                                  public TableViewDataSource,
                                  public TableViewDelegate {
    Q_OBJECT
public:
    explicit MessageListViewController(QObject *parent = nullptr);

    bool isPush() const { return m_isPush; }
    void setIsPush(bool isPush) { m_isPush = isPush; }
    const QList<MessageModel> &dataArray() const { return m_dataArray; }
    TableView *tableView() const { return m_tableView; }
    // Reads the kept messages again (once the view is built), for messages that arrived
    // while the list showed.
    void reloadMessages();

    int numberOfRowsInSection(TableView *table, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override;
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }
    void commitDeleteForRowAtIndexPath(TableView *table, const IndexPath &path) override;
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &) override;
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &path) override;

protected:
    void configView() override;

private:
    // Reads the archive into the list; tells the user when an unreadable one was moved aside.
    void readMessages();

    bool m_isPush = false;
    QList<MessageModel> m_dataArray;
    QPointer<TableView> m_tableView;
};

} // namespace kestrune
