#pragma once

// "个人中心": leads to the profile and to the password change, with "退出登录" under the
// list. Logging out puts a fresh login screen at the window's root and changes nothing
// that is stored.

#include "platform/table_view.h"
#include "platform/view_controller.h"

namespace kestrune {

class Button;

class SetingViewController : public ViewController,
                             private TableViewDataSource,
                             private TableViewDelegate {
    Q_OBJECT
public:
    explicit SetingViewController(QObject *parent = nullptr);

    TableView *tableView() const { return m_tableView; }
    Button *logoutButton() const { return m_logoutButton; }

    void logoutClick();

protected:
    void viewDidLoad() override;
    void configView() override;

private:
    void tableFooterView();

    int numberOfRowsInSection(TableView *, int) override { return 2; }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override;
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &path) override;

    TableView *m_tableView = nullptr;
    Button *m_logoutButton = nullptr;
};

} // namespace kestrune
