/*
 * Shows the signed-in user's profile in a two-section read-only table and fetches the record from
 * the server again each time the screen appears. viewDidLoad builds the table through configView
 * and adds the edit button. Each reply goes through showRecord, which keeps the record, works out
 * the row texts and the avatar path, and reloads the table. Row titles come from
 * ProfileRows::titles, and values come from m_contents at the same section and row. editClick
 * hands a copy of the record to the edit screen and shows the saved record when that screen
 * reports a server-accepted update.
 */
#include "account/user_info_view_controller.h"

#include <QJsonObject>
#include <QPushButton>

#include "account/account_form.h"
#include "account/login.h"
#include "account/profile_rows.h"
#include "account/stytem_value1_cell.h"
#include "account/user_header_cell.h"
#include "account/user_info_edit_view_controller.h"
#include "net/app_settings.h"
#include "net/http_request.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"
#include "ui/table_view_common.h"

namespace kestrune {

UserInfoViewController::UserInfoViewController(QObject *parent) : ViewController(parent) {}

void UserInfoViewController::viewDidLoad() {
    setTitle(QStringLiteral("个人中心"));
    // The table is created inside this call, before the bar button is added.
    ViewController::viewDidLoad(); // configView
    QPushButton *edit = NavigationItem::makeTextButton(QStringLiteral("编辑"));
    connect(edit, &QPushButton::clicked, this, &UserInfoViewController::editClick);
    navigationItem()->setRightBarButton(edit);
}

void UserInfoViewController::configView() {
    m_tableView = account_form::plainTableFillingView(view(), this, this);
    m_tableView->registerCellFactory(UserHeaderCell::identifier(),
                                     [] { return new UserHeaderCell; });
    StytemValue1Cell::registerCell(m_tableView);
    m_tableView->reloadData();
}

void UserInfoViewController::viewWillAppear(bool animated) {
    // Every appearance starts a fetch, including the return from the edit screen, so the list
    // follows the server's current record.
    ViewController::viewWillAppear(animated);
    reloadRequestData();
}

void UserInfoViewController::reloadRequestData() {
    // The reply can arrive after this controller is destroyed; the callback touches it only while
    // the guard is still set.
    QPointer<UserInfoViewController> self(this);
    HTTPRequest::sheadRequest()->request_GetMemberInfo_WithUserID(
        Login::getUserInfo().userId(),
        [self](const JsonReply &reply, const std::optional<NetError> &) {
            if (!self || !reply)
                return; // gone, or the failure was already shown
            // The reply's "data" value is parsed into an optional record, so a reply without a
            // usable record still reaches showRecord and blanks the rows.
            self->showRecord(MemberInfo::fromData(reply->toObject().value(QStringLiteral("data"))));
        });
}

void UserInfoViewController::showRecord(const std::optional<MemberInfo> &record) {
    m_memberInfo = record;
    // Without a record every row shows its absent-value text.
    const MemberInfo shown = record.value_or(MemberInfo());
    // Row values and the avatar path both come from the same record, so they are always replaced
    // together.
    m_contents = ProfileRows::contents(shown, appSettings().imageBaseUrl());
    m_avatarPath = shown.value(QStringLiteral("IMAGEURL"));
    // A reply can arrive before configView has built the table; the stored contents are then used
    // when the table first loads.
    if (m_tableView)
        m_tableView->reloadData();
}

void UserInfoViewController::editClick() {
    // The edit screen is created without a parent, so it is deleted here when there is no
    // navigation controller to push it onto.
    auto *edit = new UserInfoEditViewController;
    edit->setMemberInfo(m_memberInfo);
    QPointer<UserInfoViewController> self(this);
    connect(edit, &UserInfoEditViewController::memberInfoSaved, this,
            [self](const MemberInfo &saved) {
                if (self)
                    self->showRecord(saved);
            });
    if (NavigationController *nav = navigationController())
        nav->pushViewController(edit, true);
    else
        delete edit;
}

int UserInfoViewController::numberOfRowsInSection(TableView *, int section) {
    // An out-of-range section gives an empty list through value(), so the count is 0 rather than
    // an error.
    return static_cast<int>(ProfileRows::titles().value(section).size());
}

TableViewCell *UserInfoViewController::cellForRowAtIndexPath(TableView *table,
                                                             const IndexPath &path) {
    const QString title = ProfileRows::titles().value(path.section).value(path.row);
    TableViewCell *cell = nullptr;
    // Section 0, row 0 is the avatar header; every other row is a title-and-value cell.
    if (path.section == 0 && path.row == 0) {
        auto *header = qobject_cast<UserHeaderCell *>(
            table->dequeueReusableCellWithIdentifier(UserHeaderCell::identifier()));
        if (header)
            header->configHeaderImage(avatarUrl(appSettings().imageBaseUrl(), m_avatarPath), title);
        cell = header;
    } else {
        StytemValue1Cell *row = StytemValue1Cell::cellForTableView(table, path);
        if (row) {
            row->titleLable()->setText(title);
            // Before the first reply m_contents is empty, so each value cell shows an empty
            // detail; a missing row also gives an empty string.
            row->detailLable()->setText(m_contents ? m_contents->value(path.section).value(path.row)
                                                   : QString());
            row->fitDetailText();
        }
        cell = row;
    }
    // A separator is added only when a cell was actually produced.
    if (cell)
        addLineforPlainCell(table, cell, path, 15);
    return cell;
}

qreal UserInfoViewController::heightForRowAtIndexPath(TableView *, const IndexPath &path) {
    // Must pick the same cell kind as cellForRowAtIndexPath, or the rows get the wrong height.
    return path.section == 0 && path.row == 0 ? UserHeaderCell::rowHeight()
                                              : StytemValue1Cell::kRowHeight;
}

void UserInfoViewController::didSelectRowAtIndexPath(TableView *table, const IndexPath &path) {
    // The rows cannot be acted on, so the selection is cleared at once.
    table->deselectRowAtIndexPath(path, true);
}

} // namespace kestrune
