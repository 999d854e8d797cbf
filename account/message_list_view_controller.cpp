#include "account/message_list_view_controller.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "account/message_cell.h"
#include "platform/alert_view.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"

namespace kestrune {

MessageListViewController::MessageListViewController(QObject *parent) : ViewController(parent) {}

void MessageListViewController::configView() {
    if (isPush_) {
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

    // The list is read once: messages arriving while it shows are not added.
    dataArray_ = MessageModel::readAllPushInfo().value_or(QList<MessageModel>());

    tableView_ = new TableView(view());
    tableView_->setTableFooterView(new QWidget);
    tableView_->registerCellFactory(MessageCell::kIdentifier, [] { return new MessageCell; });
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView_);
    tableView_->reloadData();
}

int MessageListViewController::numberOfRowsInSection(TableView *, int) {
    return static_cast<int>(dataArray_.size());
}

TableViewCell *MessageListViewController::cellForRowAtIndexPath(TableView *table,
                                                                const IndexPath &path) {
    MessageCell *cell = MessageCell::cellForTableView(table, path);
    if (cell && path.row < dataArray_.size())
        cell->setMessage(dataArray_.at(path.row));
    return cell;
}

qreal MessageListViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return MessageCell::cellHeight();
}

void MessageListViewController::didSelectRowAtIndexPath(TableView *table, const IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
    if (path.row >= dataArray_.size())
        return;
    const MessageModel &message = dataArray_.at(path.row);
    auto *alert = new AlertView(message.title, message.alert, QStringLiteral("OK"), {});
    alert->show();
}

void MessageListViewController::commitDeleteForRowAtIndexPath(TableView *table,
                                                              const IndexPath &path) {
    if (path.row >= dataArray_.size())
        return;
    const MessageModel removed = dataArray_.takeAt(path.row);
    // Removes that message from the archive as it is now, so messages stored since this
    // list loaded are kept and none deleted elsewhere comes back.
    MessageModel::deletePushInfo(removed.messageId);
    table->reloadData();
}

} // namespace kestrune
