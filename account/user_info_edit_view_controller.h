#pragma once

// "用户资料修改": the user changes the name, sex, identity card, bank data, referrer,
// person type and unit of the profile. The screen works on its own copy of the record; the
// copy is handed back (memberInfoSaved) only once the server has accepted the update.

#include <array>
#include <optional>

#include <QPointer>

#include "account/account_form.h"
#include "account/member_info.h"

namespace kestrune {

class Button;
class DeptPicker;
class Label;
class ScrollView;
class TextField;

class UserInfoEditViewController : public AccountFormScreen {
    Q_OBJECT
public:
    static constexpr int kRows = 12;
    static constexpr int kChoiceTagBase = 105;
    static constexpr int kSubmitTag = 88;
    static constexpr int kCancelTag = 89;

    explicit UserInfoEditViewController(QObject *parent = nullptr);
    ~UserInfoEditViewController() override;

    // The record to edit (copied); none when the profile had not arrived yet.
    void setMemberInfo(const std::optional<MemberInfo> &info) { m_memberInfo = info; }
    const std::optional<MemberInfo> &memberInfo() const { return m_memberInfo; }

    // The field of a row (1, 3, 4, 5, 11), null for the other rows.
    TextField *userTF(int row) const { return m_userTF[row]; }
    Label *accountLabel() const { return m_accountLabel; }
    Button *sexButton(int index) const { return m_sexButtons[index]; }
    Button *lastSexBtn() const { return m_lastSexBtn; }
    Button *registerBtn(int index) const { return m_registerBtn[index]; }
    DeptPicker *deptPicker() const { return m_picker; }

    void sexSelected(Button *sender);
    // Both bar buttons, told apart by tag.
    void registerBtnClick(Button *sender);

    // The person-type button's first title: the record's name, else the name of the id an
    // untouched form sends, else "民警".
    static QString personTypeTitle(const std::optional<MemberInfo> &info);

signals:
    // The server accepted the update of this record.
    void memberInfoSaved(const kestrune::MemberInfo &info);

protected:
    void viewDidLoad() override;
    void configView() override;

private:
    void writeChoice(int level, const QString &id);

    std::optional<MemberInfo> m_memberInfo;
    TextField *m_userTF[kRows] = {};
    Label *m_accountLabel = nullptr;
    Button *m_sexButtons[2] = {nullptr, nullptr};
    Button *m_lastSexBtn = nullptr;
    Button *m_registerBtn[2] = {nullptr, nullptr};
    ScrollView *m_scrollView = nullptr;
    DeptPicker *m_picker = nullptr;
};

} // namespace kestrune
