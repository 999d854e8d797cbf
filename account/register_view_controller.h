#pragma once

// "用户注册": a person applies for an account with their mobile number (also the login
// account), a password typed twice, a name, optional bank data and referrer, their person
// type and their unit. Pushed by the login screen; it pops itself after a registration the
// server accepted, or on "取消".

#include <array>

#include <QPointer>

#include "account/account_form.h"
#include "account/register.h"

namespace kestrune {

class Button;
class DeptPicker;
class Label;
class ScrollView;
class TextField;

class RegisterViewController : public AccountFormScreen {
    Q_OBJECT
public:
    static constexpr int kRows = 13;
    static constexpr int kChoiceTagBase = 106;

    explicit RegisterViewController(QObject *parent = nullptr);
    ~RegisterViewController() override;

    const Register &myRegister() const { return m_register; }
    // The field of a row (0, 2, 3, 4, 5, 6, 12), null for the other rows.
    TextField *userTF(int row) const { return m_userTF[row]; }
    Label *userPhoneLab() const { return m_userPhoneLab; }
    Button *registerBtn(int index) const { return m_registerBtn[index]; }
    ScrollView *scrollView() const { return m_scrollView; }
    QWidget *registerView() const { return m_registerView; }
    DeptPicker *deptPicker() const { return m_picker; }

    // Both bar buttons.
    void registerBtnClick(Button *sender);

signals:
    // The server accepted the registration of this login account (the mobile number); the
    // screen is about to go back to the login screen.
    void registered(const QString &account);

protected:
    void viewDidLoad() override;
    void configView() override;
    void viewWillAppear(bool animated) override;

private:
    void copyFormIntoRegister();
    void submit();

    Register m_register;
    TextField *m_userTF[kRows] = {};
    Label *m_userPhoneLab = nullptr;
    ScrollView *m_scrollView = nullptr;
    QWidget *m_registerView = nullptr;
    Button *m_registerBtn[2] = {nullptr, nullptr};
    DeptPicker *m_picker = nullptr;
};

} // namespace kestrune
