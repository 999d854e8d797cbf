#pragma once

// "修改密码": the signed-in user types the old password and the new one twice; once the
// server accepts the change, a fresh login screen replaces everything (and a remembered
// password becomes the new one).

#include "account/account_form.h"

namespace kestrune {

class Button;
class ScrollView;
class TextField;

class ModifyPwdViewController : public AccountFormScreen {
    Q_OBJECT
public:
    static constexpr int kSubmitTag = 99;
    static constexpr int kCancelTag = 100;

    explicit ModifyPwdViewController(QObject *parent = nullptr);

    // [0] old password, [1] new password, [2] new password again.
    TextField *textF(int index) const { return m_textF[index]; }
    Button *barButton(int index) const { return m_buttons[index]; }
    ScrollView *scrollView() const { return m_scrollView; }

    // Both bar buttons, told apart by tag.
    void forgetBtnClick(Button *sender);
    // A tap on the form closes the keyboard.
    void registerEdit();

    // The message of the first failing check of the new password pair, or none.
    static std::optional<QString> checkNewPassword(const QString &newPassword,
                                                   const QString &confirmation);

protected:
    void viewDidLoad() override;
    void configView() override;

private:
    TextField *m_textF[3] = {nullptr, nullptr, nullptr};
    Button *m_buttons[2] = {nullptr, nullptr};
    ScrollView *m_scrollView = nullptr;
};

} // namespace kestrune
