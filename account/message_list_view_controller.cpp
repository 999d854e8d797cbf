#include "account/message_list_view_controller.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "account/message_cell.h"
#include "net/user_feedback.h"
#include "platform/alert_view.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"
#include "platform/safe_file_writer.h"

namespace kestrune {

MessageListViewController::MessageListViewController(QObject *parent) : ViewController(parent) {}

void MessageListViewController::configView() {
    if (m_isPush) {
        QPushButton *close = NavigationItem::makeTextButton(QStringLiteral("关闭"));
        QPointer<MessageListViewController> self(this);
        connect(close, &QPushButton::clicked, this, [self] {
            if (self && self->navigationController())
                self->navigationController()->dismissViewControllerAnimated(true);
        });
        navigationItem()->setLeftBarButton(close);
    }
    setTitle(QStringLiteral("最新消息"));
    view()->setStyleSheet(QString());
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view()->setPalette(palette);

    // Read when the list opens; messages arriving while it shows come with reloadMessages.
    readMessages();

    m_tableView = new TableView(view());
    // An empty footer ends the separator lines at the last row and adds no height.
    auto *footer = new QWidget;
    footer->resize(0, 0);
    m_tableView->setTableFooterView(footer);
    m_tableView->registerCellFactory(MessageCell::kIdentifier, [] { return new MessageCell; });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->reloadData();
}

void MessageListViewController::reloadMessages() {
    if (!m_tableView)
        return;
    readMessages();
    m_tableView->reloadData();
}

void MessageListViewController::readMessages() {
    QString movedAside;
    m_dataArray = MessageModel::readAllPushInfo(&movedAside).value_or(QList<MessageModel>());
    // An archive that could not be read is kept aside: the empty list is not all there was.
    if (!movedAside.isEmpty())
        showHudTipStr(MessageModel::unreadableArchiveTip(movedAside));
}

int MessageListViewController::numberOfRowsInSection(TableView *, int) {
    return static_cast<int>(m_dataArray.size());
}

TableViewCell *MessageListViewController::cellForRowAtIndexPath(TableView *table,
                                                                const IndexPath &path) {
    MessageCell *cell = MessageCell::cellForTableView(table, path);
    if (cell && path.row < m_dataArray.size())
        cell->setMessage(m_dataArray.at(path.row));
    return cell;
}

qreal MessageListViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return MessageCell::cellHeight();
}

void MessageListViewController::didSelectRowAtIndexPath(TableView *table, const IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
    if (path.row >= m_dataArray.size())
        return;
    const MessageModel &message = m_dataArray.at(path.row);
    auto *alert = new AlertView(message.title, message.alert, QStringLiteral("OK"), {});
    alert->show();
}

void MessageListViewController::commitDeleteForRowAtIndexPath(TableView *table,
                                                              const IndexPath &path) {
    if (path.row >= m_dataArray.size())
        return;
    const MessageModel removed = m_dataArray.takeAt(path.row);
    // Removes that message from the archive as it is now, so messages stored since this
    // list loaded are kept and none deleted elsewhere comes back.
    if (!MessageModel::deletePushInfo(removed.messageId)) {
        // The archive still holds it: the row stays, and the user hears why.
        m_dataArray.insert(path.row, removed);
        showHudTipStr(saveFailedTip());
    }
    table->reloadData();
}

} // namespace kestrune
