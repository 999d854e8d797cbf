/*
 * viewDidLoad builds the login form from loginLayout and fills it in from the secure store once
 * the store has loaded. The login button stays enabled only while loginButtonEnabled allows it. A
 * click sends the form and, on a successful reply, stores the login and the remembered password,
 * starts the push binding, and then replaces the window's root. Two process-wide factories, held
 * in function-local statics, supply the home screen and the registration screen, so they can be
 * replaced from outside before use.
 */
#include "account/login_view_controller.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QSettings>
#include <QTimer>

#include "account/forget_view_controller.h"
#include "account/login_rules.h"
#include "account/register_view_controller.h"
#include "account/secure_store.h"
#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/form_submit.h"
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

// This factory starts empty. Until setRootSceneFactory is called, a successful login stores its
// state but leaves this screen as the root.
LoginViewController::SceneFactory &rootSceneFactory() {
    static LoginViewController::SceneFactory factory;
    return factory;
}

LoginViewController::SceneFactory &registerSceneFactory() {
    static LoginViewController::SceneFactory factory = [] { return new RegisterViewController; };
    return factory;
}

} // namespace

LoginViewController::LoginViewController(QObject *parent) : ViewController(parent) {}

// This affects every instance. The login completion reads the factory when it runs, not when the
// request is sent.
void LoginViewController::setRootSceneFactory(SceneFactory factory) {
    rootSceneFactory() = std::move(factory);
}

void LoginViewController::setRegisterSceneFactory(SceneFactory factory) {
    registerSceneFactory() = std::move(factory);
}

void LoginViewController::viewDidLoad() {
    const DeviceProfile screen = DeviceProfile::current();
    // The layout is computed once, at load.
    m_layout = loginLayout(screen.size(), screen.pixelSize());
    QWidget *root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, themeColor());
    root->setPalette(palette);
    // The filter sees only presses delivered to the root itself, not presses on its child
    // controls.
    root->installEventFilter(this);

    // Only screens under 500 points high follow keyboard frame changes, and keyboardChange lifts
    // the view for them.
    if (m_layout.observesKeyboard)
        connect(KeyboardNotifications::instance(), &KeyboardNotifications::keyboardWillChangeFrame,
                this, &LoginViewController::keyboardChange);

    m_background =
        new ImageView(imageNamed(m_layout.smallScreenBackground ? QStringLiteral("iPhone4_start")
                                                                : QStringLiteral("登陆界面_02")),
                      root);
    m_background->setGeometry(m_layout.background.toRect());
    m_background->setContentMode(ContentMode::ScaleAspectFill);
    m_background->setClipsToBounds(true);

    const QString placeholders[2] = {QStringLiteral("用户名"), QStringLiteral("密码")};
    for (int i = 0; i < 2; ++i) {
        TextField *field = userTFWithFrame(m_layout.fields[i], placeholders[i], root);
        m_fields[i] = field;
        // Every edit in either field re-checks the login button's enabled state.
        connect(field, &QLineEdit::textChanged, this, &LoginViewController::updateLoginButton);
    }
    m_fields[1]->setSecureTextEntry(true);

    m_rememberBtn = new Button(root);
    m_rememberBtn->setGeometry(m_layout.rememberToggle.toRect());
    m_rememberBtn->setImage(imageNamed(QStringLiteral("登陆界面_04")), Button::State::Normal);
    m_rememberBtn->setImage(imageNamed(QStringLiteral("登陆界面_06")), Button::State::Selected);
    // The toggle only updates the form; the password is stored or forgotten on a successful login,
    // according to this flag at click time.
    connect(m_rememberBtn, &Button::clicked, this, [this] {
        m_rememberBtn->setSelected(!m_rememberBtn->isSelected());
        m_login.setRemember_me(m_rememberBtn->isSelected());
    });

    m_rememberLabel = new Label(QStringLiteral("记住密码"), root);
    m_rememberLabel->setGeometry(m_layout.rememberLabel.toRect());
    m_rememberLabel->setTextColor(whiteColor());

    m_loginBtn = new Button(root);
    m_loginBtn->setGeometry(m_layout.loginButton.toRect());
    m_loginBtn->setTitle(QStringLiteral("登录"));
    m_loginBtn->setTitleColor(whiteColor());
    m_loginBtn->setTitleFont(boldSystemFont(20));
    m_loginBtn->setBackgroundImage(imageFromColor(m_loginBtn, orangeColor()));
    connect(m_loginBtn, &Button::clicked, this, &LoginViewController::loginBtnClick);
    setFormSubmitButton(root, m_loginBtn); // Enter in the password field logs in

    m_registerBtn = new Button(root);
    m_registerBtn->setGeometry(m_layout.registerButton.toRect());
    m_registerBtn->setTitle(QStringLiteral("注册"));
    m_registerBtn->setTitleColor(whiteColor());
    connect(m_registerBtn, &Button::clicked, this, &LoginViewController::registerBtnClick);

    // The last user and the remembered password come from the keyring, which may still be
    // asking for its password: the screen shows at once and fills in when it has answered.
    SecureStore::shared().whenLoaded(this, [this] { fillFromStore(); });
    // The fields are still empty here, so the button starts disabled until the store fills them or
    // the user types.
    updateLoginButton();
    ViewController::viewDidLoad(); // configView
}

void LoginViewController::fillFromStore() {
    // m_userInfo is refreshed even when typed text keeps the fields from being filled.
    m_userInfo = Login::getUserInfo();
    const std::optional<QString> remembered = Login::rememberedPassword();
    if (!m_fields[0]->text().isEmpty() || !m_fields[1]->text().isEmpty())
        return; // the user began typing meanwhile: that stays
    m_login.setPassword(remembered.value_or(QString()));
    // An invalid user name leaves the field empty.
    m_fields[0]->setText(m_userInfo.userName().isValid() ? m_userInfo.userName().toString()
                                                         : QString());
    m_fields[1]->setText(m_login.password());
    // Remember-me turns on exactly when a password is stored, including an empty one.
    m_rememberBtn->setSelected(remembered.has_value());
    m_login.setRemember_me(m_rememberBtn->isSelected());
    updateLoginButton();
}

void LoginViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void LoginViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The bar is hidden only for this screen: whatever is pushed over it gets the bar
    // with its title and back button, whether or not it asks for it.
    NavigationController *nav = navigationController();
    // This screen is still on the stack and not on top only when something was pushed over it.
    // When it is popped, or the stack is replaced, the bar is left as it is.
    if (nav && nav->contains(this) && nav->topViewController() != this)
        nav->setNavigationBarHidden(false, animated);
}

void LoginViewController::updateLoginButton() {
    // Guards calls made before viewDidLoad has created all three controls.
    if (m_loginBtn && m_fields[0] && m_fields[1])
        m_loginBtn->setEnabled(loginButtonEnabled(m_fields[0]->text(), m_fields[1]->text()));
}

bool LoginViewController::eventFilter(QObject *watched, QEvent *event) {
    // A touch outside the fields closes the keyboard.
    if (watched == view() && event->type() == QEvent::MouseButtonPress)
        findResignFirstResponder(view());
    // The press is not consumed, so it still reaches the base filter.
    return ViewController::eventFilter(watched, event);
}

void LoginViewController::loginBtnClick() {
    m_login.setUserName(m_fields[0]->text());
    m_login.setPassword(m_fields[1]->text());
    // The completion holds these as QPointer, so it notices if the HUD or the window was destroyed
    // before the reply arrives.
    QPointer<QWidget> hud = showHUDAtView(view());
    QPointer<AppWindow> window = qobject_cast<AppWindow *>(view()->window());
    // The completion captures a copy of the form and never touches this controller, which may
    // already be gone when the reply comes.
    const Login form = m_login;
    HTTPRequest::sheadRequest()->request_Login_WithParams(
        form.toParams(),
        [hud, window, form](const JsonReply &reply, const std::optional<NetError> &) {
            if (hud)
                hideHUD(hud);
            if (!reply || !reply->isObject())
                return; // the failure was already shown
            const QJsonObject object = reply->toObject();
            // Only JSON true counts as success; a string "true" or the number 1 does not.
            if (object.value(QStringLiteral("success")) != QJsonValue(true))
                return;
            Login::doLogin(reply);
            Login::setRememberedPassword(form.remember_me() ? std::optional(form.password())
                                                            : std::nullopt);
            // Flushes the user settings once more after both stores have been written.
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
                // The window may have been destroyed meanwhile, and an empty factory leaves the
                // login screen in place.
                if (window && rootSceneFactory())
                    window->setRootViewController(rootSceneFactory()());
            });
        });
}

void LoginViewController::registerBtnClick() {
    NavigationController *nav = navigationController();
    if (!nav)
        return;
    ViewController *screen = registerSceneFactory()();
    // Only a RegisterViewController is connected. A replacement screen of another type will not
    // refill this form after registering.
    if (auto *registration = qobject_cast<RegisterViewController *>(screen))
        connect(registration, &RegisterViewController::registered, this,
                &LoginViewController::showRegisteredAccount);
    nav->pushViewController(screen, true);
}

void LoginViewController::showRegisteredAccount(const QString &account) {
    // The new account logs in next, with the password just chosen: not with the previous
    // user's name and remembered password.
    m_fields[0]->setText(account);
    m_fields[1]->clear();
}

void LoginViewController::forgetBtnClick() {
    if (NavigationController *nav = navigationController())
        nav->pushViewController(new ForgetViewController, true);
}

// When the keyboard's end frame starts above the screen bottom, the keyboard is showing and the
// view is moved to y=-50; otherwise it returns to 0. For example, on a screen 480 high, a keyboard
// top of 264 gives -50 and a top of 480 gives 0.
void LoginViewController::keyboardChange(const KeyboardFrameChange &change) {
    QWidget *root = view();
    const int screenBottom = DeviceProfile::current().height;
    const int top = change.endFrame.top() < screenBottom ? -50 : 0;
    // Each change starts its own animation, parented to the root and deleted when it stops.
    auto *animation = new QPropertyAnimation(root, "pos", root);
    // The change gives its duration in seconds, while Qt uses milliseconds: 0.25 becomes 250.
    animation->setDuration(static_cast<int>(change.duration * 1000));
    animation->setEasingCurve(change.easingCurve());
    animation->setEndValue(QPoint(root->x(), top));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kestrune
