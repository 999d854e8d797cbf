#pragma once

#include <functional>

#include <QPointer>

#include "account/login.h"
#include "account/login_layout.h"
#include "account/user_info.h"
#include "platform/view_controller.h"

namespace kestrune {

class Button;
class ImageView;
class Label;
class TextField;
struct KeyboardFrameChange;

// The first screen of every launch: user name, password, remember-me, login and the way
// to registration. A successful login replaces the window's root with the home screen.
class LoginViewController : public ViewController {
    Q_OBJECT
public:
    using SceneFactory = std::function<ViewController *()>;

    explicit LoginViewController(QObject *parent = nullptr);

    // The home screen's stack, made by its scene name "RootVVCC" (the shell provides it).
    static void setRootSceneFactory(SceneFactory factory);
    // The registration screen (RegisterViewController unless replaced).
    static void setRegisterSceneFactory(SceneFactory factory);

    TextField *textField(int index) const { return m_fields[index]; }
    Button *rememberButton() const { return m_rememberBtn; }
    Button *loginButton() const { return m_loginBtn; }
    Button *registerButton() const { return m_registerBtn; }
    ImageView *backgroundView() const { return m_background; }
    const Login &login() const { return m_login; }
    const UserInfo &userInfo() const { return m_userInfo; }
    const LoginLayout &layout() const { return m_layout; }

    void loginBtnClick();
    void registerBtnClick();
    // After a registration: the form shows the new login account and an empty password.
    void showRegisteredAccount(const QString &account);
    // Opens the forgotten-password screen; no control of this screen calls it.
    void forgetBtnClick();
    void keyboardChange(const KeyboardFrameChange &change);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateLoginButton();
    // The last user's name and the remembered password into the empty fields.
    void fillFromStore();

    LoginLayout m_layout;
    Login m_login;
    UserInfo m_userInfo;
    TextField *m_fields[2] = {nullptr, nullptr};
    Button *m_rememberBtn = nullptr;
    Button *m_loginBtn = nullptr;
    Button *m_registerBtn = nullptr;
    ImageView *m_background = nullptr;
    Label *m_rememberLabel = nullptr;
};

} // namespace kestrune
