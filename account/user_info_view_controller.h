#pragma once

// The signed-in user's profile as a read-only list (avatar, personal data, person type, the
// four unit levels, bank data), fetched afresh each time it comes on screen. "编辑" opens
// the profile edit on a copy of the record shown.

#include <optional>

#include <QList>
#include <QStringList>

#include "account/member_info.h"
#include "platform/table_view.h"
#include "platform/view_controller.h"

namespace kestrune {

class UserInfoViewController : public ViewController,
                               private TableViewDataSource,
                               private TableViewDelegate {
    Q_OBJECT
public:
    explicit UserInfoViewController(QObject *parent = nullptr);

    const std::optional<MemberInfo> &memberInfo() const { return m_memberInfo; }
    // The row values shown, none before the first reply.
    const std::optional<QList<QStringList>> &contents() const { return m_contents; }
    TableView *tableView() const { return m_tableView; }

    void reloadRequestData();
    void editClick();

protected:
    void viewDidLoad() override;
    void configView() override;
    void viewWillAppear(bool animated) override;

private:
    void showRecord(const std::optional<MemberInfo> &record);

    int numberOfSectionsInTableView(TableView *) override { return 2; }
    int numberOfRowsInSection(TableView *table, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override;
    qreal heightForRowAtIndexPath(TableView *table, const IndexPath &path) override;
    qreal heightForHeaderInSection(TableView *, int) override { return 10; }
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &path) override;

    std::optional<MemberInfo> m_memberInfo;
    std::optional<QList<QStringList>> m_contents;
    std::optional<QString> m_avatarPath;
    TableView *m_tableView = nullptr;
};

} // namespace kestrune
