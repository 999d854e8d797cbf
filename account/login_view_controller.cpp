#include "account/login_view_controller.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QSettings>
#include <QTimer>

#include "account/login_rules.h"
#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/image_view.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/text_field.h"
#include "platform/theme.h"
#include "ui/color_hex.h"
#include "ui/image_common.h"
#include "ui/standard_controls.h"

namespace kestrune {

namespace {

LoginViewController::SceneFactory &rootSceneFactory() {
    static LoginViewController::SceneFactory factory;
    return factory;
}

LoginViewController::SceneFactory &registerSceneFactory() {
    static LoginViewController::SceneFactory factory = [] {
        auto *screen = new ViewController;
        screen->setTitle(QStringLiteral("注册"));
        return screen;
    };
    return factory;
}

} // namespace

LoginViewController::LoginViewController(QObject *parent) : ViewController(parent) {}

void LoginViewController::setRootSceneFactory(SceneFactory factory) {
    rootSceneFactory() = std::move(factory);
}

void LoginViewController::setRegisterSceneFactory(SceneFactory factory) {
    registerSceneFactory() = std::move(factory);
}

void LoginViewController::viewDidLoad() {
    const DeviceProfile screen = DeviceProfile::current();
    layout_ = loginLayout(screen.size(), screen.pixelSize());
    QWidget *root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, colorWithHexString(QStringLiteral("#2aacff")));
    root->setPalette(palette);
    root->installEventFilter(this);

    if (layout_.observesKeyboard)
        connect(KeyboardNotifications::instance(), &KeyboardNotifications::keyboardWillChangeFrame,
                this, &LoginViewController::keyboardChange);

    background_ =
        new ImageView(imageNamed(layout_.smallScreenBackground ? QStringLiteral("iPhone4_start")
                                                               : QStringLiteral("登陆界面_02")),
                      root);
    background_->setGeometry(layout_.background.toRect());
    background_->setContentMode(ContentMode::ScaleAspectFill);
    background_->setClipsToBounds(true);

    userInfo_ = Login::getUserInfo();
    const std::optional<QString> remembered = Login::rememberedPassword();
    login_.setPassword(remembered.value_or(QString()));

    const QString placeholders[2] = {QStringLiteral("用户名"), QStringLiteral("密码")};
    for (int i = 0; i < 2; ++i) {
        TextField *field = userTFWithFrame(layout_.fields[i], placeholders[i], root);
        fields_[i] = field;
        connect(field, &QLineEdit::textChanged, this, &LoginViewController::updateLoginButton);
    }
    fields_[0]->setText(userInfo_.userName().isValid() ? userInfo_.userName().toString()
                                                       : QString());
    fields_[1]->setSecureTextEntry(true);
    fields_[1]->setText(login_.password());

    rememberBtn_ = new Button(root);
    rememberBtn_->setGeometry(layout_.rememberToggle.toRect());
    rememberBtn_->setImage(imageNamed(QStringLiteral("登陆界面_04")), Button::State::Normal);
    rememberBtn_->setImage(imageNamed(QStringLiteral("登陆界面_06")), Button::State::Selected);
    rememberBtn_->setSelected(remembered.has_value());
    login_.setRemember_me(rememberBtn_->isSelected());
    connect(rememberBtn_, &Button::clicked, this, [this] {
        rememberBtn_->setSelected(!rememberBtn_->isSelected());
        login_.setRemember_me(rememberBtn_->isSelected());
    });

    rememberLabel_ = new Label(QStringLiteral("记住密码"), root);
    rememberLabel_->setGeometry(layout_.rememberLabel.toRect());
    rememberLabel_->setTextColor(colors::white());

    loginBtn_ = new Button(root);
    loginBtn_->setGeometry(layout_.loginButton.toRect());
    loginBtn_->setTitle(QStringLiteral("登录"));
    loginBtn_->setTitleColor(colors::white());
    loginBtn_->setTitleFont(boldSystemFont(20));
    loginBtn_->setBackgroundImage(imageFromColor(loginBtn_, colors::orange()));
    connect(loginBtn_, &Button::clicked, this, &LoginViewController::loginBtnClick);

    registerBtn_ = new Button(root);
    registerBtn_->setGeometry(layout_.registerButton.toRect());
    registerBtn_->setTitle(QStringLiteral("注册"));
    registerBtn_->setTitleColor(colors::white());
    connect(registerBtn_, &Button::clicked, this, &LoginViewController::registerBtnClick);

    updateLoginButton();
    ViewController::viewDidLoad(); // configView
}

void LoginViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void LoginViewController::updateLoginButton() {
    if (loginBtn_ && fields_[0] && fields_[1])
        loginBtn_->setEnabled(loginButtonEnabled(fields_[0]->text(), fields_[1]->text()));
}

bool LoginViewController::eventFilter(QObject *watched, QEvent *event) {
    // A touch outside the fields closes the keyboard.
    if (watched == view() && event->type() == QEvent::MouseButtonPress)
        findResignFirstResponder(view());
    return ViewController::eventFilter(watched, event);
}

void LoginViewController::loginBtnClick() {
    login_.setUserName(fields_[0]->text());
    login_.setPassword(fields_[1]->text());
    QPointer<QWidget> hud = showHUDAtView(view());
    QPointer<AppWindow> window = qobject_cast<AppWindow *>(view()->window());
    const Login form = login_;
    HTTPRequest::sheadRequest()->request_Login_WithParams(
        form.toParams(),
        [hud, window, form](const JsonReply &reply, const std::optional<NetError> &) {
            if (hud)
                hideHUD(hud);
            if (!reply || !reply->isObject())
                return; // the failure was already shown
            const QJsonObject object = reply->toObject();
            if (object.value(QStringLiteral("success")) != QJsonValue(true))
                return;
            Login::doLogin(reply);
            Login::setRememberedPassword(form.remember_me() ? std::optional(form.password())
                                                            : std::nullopt);
            QSettings().sync();
            // The binding's answer only ever shows a tip, over whatever screen is on show.
            HTTPRequest::sheadRequest()->request_banneldBaiduPush_WithUserID(
                object.value(QStringLiteral("userid")).toVariant(),
                [](const JsonReply &, const std::optional<NetError> &error) {
                    if (error)
                        showHudTipStr(QStringLiteral("绑定推送失败"));
                });
            // The root changes once this completion has returned.
            QTimer::singleShot(0, window, [window] {
                if (window && rootSceneFactory())
                    window->setRootViewController(rootSceneFactory()());
            });
        });
}

void LoginViewController::registerBtnClick() {
    if (NavigationController *nav = navigationController())
        nav->pushViewController(registerSceneFactory()(), true);
}

void LoginViewController::keyboardChange(const KeyboardFrameChange &change) {
    QWidget *root = view();
    const int screenBottom = DeviceProfile::current().height;
    const int top = change.endFrame.top() < screenBottom ? -50 : 0;
    auto *animation = new QPropertyAnimation(root, "pos", root);
    animation->setDuration(static_cast<int>(change.duration * 1000));
    animation->setEasingCurve(change.easingCurve());
    animation->setEndValue(QPoint(root->x(), top));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kestrune
