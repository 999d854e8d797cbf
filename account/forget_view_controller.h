#pragma once

// "找回密码": asks the server to reset the password of the account named by its user
// account, the true name and the mobile number, then returns to the screen below. Nothing
// opens it but the login screen's forgetBtnClick, which no control calls.

#include "account/account_form.h"

namespace kestrune {

class Button;
class TextField;

class ForgetViewController : public AccountFormScreen {
    Q_OBJECT
public:
    static constexpr int kSubmitTag = 99;
    static constexpr int kCancelTag = 100;

    explicit ForgetViewController(QObject *parent = nullptr);

    // [0] user account, [1] true name, [2] mobile number.
    TextField *textF(int index) const { return m_textF[index]; }
    Button *barButton(int index) const { return m_buttons[index]; }

    // Both bar buttons, told apart by tag.
    void forgetBtnClick(Button *sender);

protected:
    void viewDidLoad() override;
    void configView() override;
    void viewWillAppear(bool animated) override;

private:
    TextField *m_textF[3] = {nullptr, nullptr, nullptr};
    Button *m_buttons[2] = {nullptr, nullptr};
};

} // namespace kestrune
