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
    // The registration screen (an empty titled screen until one is provided).
    static void setRegisterSceneFactory(SceneFactory factory);

    TextField *textField(int index) const { return fields_[index]; }
    Button *rememberButton() const { return rememberBtn_; }
    Button *loginButton() const { return loginBtn_; }
    Button *registerButton() const { return registerBtn_; }
    ImageView *backgroundView() const { return background_; }
    const Login &login() const { return login_; }
    const UserInfo &userInfo() const { return userInfo_; }
    const LoginLayout &layout() const { return layout_; }

    void loginBtnClick();
    void registerBtnClick();
    void keyboardChange(const KeyboardFrameChange &change);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateLoginButton();

    LoginLayout layout_;
    Login login_;
    UserInfo userInfo_;
    TextField *fields_[2] = {nullptr, nullptr};
    Button *rememberBtn_ = nullptr;
    Button *loginBtn_ = nullptr;
    Button *registerBtn_ = nullptr;
    ImageView *background_ = nullptr;
    Label *rememberLabel_ = nullptr;
};

} // namespace kestrune
