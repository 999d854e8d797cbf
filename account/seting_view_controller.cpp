/*
 * Builds the personal centre as a two-row plain table, with this controller as the table's data
 * source and delegate and a logout button in the table footer. The title is set before the base
 * viewDidLoad runs configView, which makes the table, registers the value cell, adds the footer
 * and only then reloads. Row 0 pushes a UserInfoViewController and any other row a
 * ModifyPwdViewController. The logout button opens a confirmation alert, and only its answer 1
 * puts a login root in place from this screen's view.
 */
#include "account/seting_view_controller.h"

#include "account/account_form.h"
#include "account/login_root.h"
#include "account/modify_pwd_view_controller.h"
#include "account/stytem_value1_cell.h"
#include "account/user_info_view_controller.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "ui/alert_additions.h"
#include "ui/standard_controls.h"
#include "ui/table_view_common.h"

namespace kestrune {

namespace {

// The two row titles, indexed 0 and 1; cellForRowAtIndexPath maps every row other than 0 to index
// 1, so it never reads past the array.
const char *const kRowTitles[] = {"个人资料", "修改密码"};

} // namespace

SetingViewController::SetingViewController(QObject *parent) : ViewController(parent) {}

void SetingViewController::viewDidLoad() {
    setTitle(QStringLiteral("个人中心"));
    ViewController::viewDidLoad(); // configView
}

void SetingViewController::configView() {
    m_tableView = account_form::plainTableFillingView(view(), this, this);
    // The cell is registered before reloadData, because cellForTableView dequeues by the
    // identifier that registerCell installs.
    StytemValue1Cell::registerCell(m_tableView);
    tableFooterView();
    m_tableView->reloadData();
}

void SetingViewController::tableFooterView() {
    // The footer is screen-wide and 60 high; the button is inset 15 on each side and 10 from the
    // top, so a 375-wide screen gives a 345 by 40 button.
    const qreal w = DeviceProfile::current().width;
    auto *footer = new QWidget;
    footer->resize(qRound(w), 60);
    m_logoutButton = commintBtnWithFrame(
        QRectF(15, 10, w - 30, 40), QStringLiteral("退出登录"), this, [this] { logoutClick(); },
        footer);
    m_tableView->setTableFooterView(footer);
}

TableViewCell *SetingViewController::cellForRowAtIndexPath(TableView *table,
                                                           const IndexPath &path) {
    StytemValue1Cell *cell = StytemValue1Cell::cellForTableView(table, path);
    if (!cell)
        return nullptr;
    cell->titleLable()->setText(QString::fromUtf8(kRowTitles[path.row == 0 ? 0 : 1]));
    // A dequeued cell can be a reused one, so its detail text is cleared rather than left from
    // earlier.
    cell->detailLable()->clear();
    addLineforPlainCell(table, cell, path, 15);
    return cell;
}

void SetingViewController::didSelectRowAtIndexPath(TableView *table, const IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
    NavigationController *nav = navigationController();
    // Without a navigation controller, a tap only deselects the row.
    if (!nav)
        return;
    if (path.row == 0)
        nav->pushViewController(new UserInfoViewController, true);
    else
        nav->pushViewController(new ModifyPwdViewController, true);
}

void SetingViewController::logoutClick() {
    // The QPointer lets the alert callback see whether this controller was destroyed while the
    // alert was open.
    QPointer<SetingViewController> self(this);
    alertWithCallBackBlock(
        [self](int index) {
            // The whole home stack goes from the event loop; requests still on their way
            // find their screens gone and do nothing.
            if (index == 1 && self)
                installLoginRootFrom(self->view());
        },
        QStringLiteral("确定要退出当前用户吗？"), QString(), QStringLiteral("取消"),
        {QStringLiteral("退出")}, this);
}

} // namespace kestrune
