/*
 * Builds the 13-row registration form and sends it. configView creates text fields for most rows,
 * a label that mirrors the phone number on the account row, and five choice buttons that it hands
 * to a DeptPicker for the person type and the unit levels; viewDidLoad then has the picker load
 * its data. Both bar buttons reach registerBtnClick, which first copies the form into m_register.
 * Cancel pops after a short delay, while submit validates, covers the view with a spinner, sends
 * the parameters and, on success, emits registered and pops.
 */
#include "account/register_view_controller.h"

#include <QTimer>

#include "account/account_form.h"
#include "account/dept_picker.h"
#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/scroll_view.h"
#include "platform/text_field.h"
#include "platform/theme.h"
#include "ui/alert_additions.h"
#include "ui/standard_controls.h"
#include "ui/view_size.h"

namespace kestrune {

namespace {

constexpr int kPhoneRow = 0;
constexpr int kAccountRow = 1;
constexpr int kPasswordRow = 2;
constexpr int kConfirmRow = 3;
constexpr int kNameRow = 4;
constexpr int kBankNameRow = 5;
constexpr int kBankAccountRow = 6;
constexpr int kFirstChoiceRow = 7;
constexpr int kReferrerRow = 12;
constexpr int kCancelDelayMs = 300;

const char *const kRowTitles[RegisterViewController::kRows] = {
    "手机号码", "登录账户", "登录密码", "确认密码",    "名字",   "银行名称",   "银行账号",
    "人员身份", "分局",     "单位名称", "警区/综管站", "负责区", "推荐人账号",
};

// Rows that get a star; row 7 is the person type.
bool isRequiredRow(int row) {
    return row == kPhoneRow || row == kPasswordRow || row == kConfirmRow || row == kNameRow ||
           row == kFirstChoiceRow;
}

void showNotice(const QString &message, QObject *owner) {
    alertWithCallBackBlock({}, QStringLiteral("提示"), message, QStringLiteral("知道了"), {},
                           owner);
}

} // namespace

RegisterViewController::RegisterViewController(QObject *parent) : AccountFormScreen(parent) {}

RegisterViewController::~RegisterViewController() = default;

void RegisterViewController::viewDidLoad() {
    m_register = Register();
    setTitle(QStringLiteral("用户注册"));
    auto *notifications = KeyboardNotifications::instance();
    connect(notifications, &KeyboardNotifications::textFieldTextDidChange, this,
            [this](QObject *field) {
                // The account row mirrors the phone field as it is typed, because the number is
                // also sent as the username.
                if (field && field == m_userTF[kPhoneRow] && m_userPhoneLab)
                    m_userPhoneLab->setText(m_userTF[kPhoneRow]->text());
            });
    followKeyboard();
    ViewController::viewDidLoad(); // configView
    // The picker is created in configView, which the base viewDidLoad runs, so this call has to
    // come after it.
    m_picker->requestDocument();
}

void RegisterViewController::configView() {
    const qreal w = DeviceProfile::current().width;
    QWidget *root = view();
    m_scrollView = new ScrollView(root);
    QWidget *content = m_scrollView->contentView();
    m_picker = new DeptPicker(root, kChoiceTagBase, this);

    const QColor titleColour = lightGreyColor();
    qreal lastTitleBottom = 0;
    for (int row = 0; row < kRows; ++row) {
        const QRectF titleFrame = account_form::profileTitleFrame(row);
        account_form::titleLabel(titleFrame, QString::fromUtf8(kRowTitles[row]), titleColour,
                                 content);
        lastTitleBottom = titleFrame.bottom();
        const QRectF control = account_form::profileControlFrame(row, w);
        if (row == kAccountRow) {
            m_userPhoneLab = new Label(content);
            setFrame(m_userPhoneLab, control);
        } else if (row >= kFirstChoiceRow && row < kReferrerRow) {
            // level runs from 0 to 4 for rows 7 to 11.
            const int level = row - kFirstChoiceRow;
            // An untouched form sends "usertype" "1", so the person type shows its name.
            const QString title = level == kPersonType ? personTypeName(m_register.usertype).value()
                                                       : DeptCascade::placeholderTitle(level);
            m_picker->setButton(level, account_form::choiceButton(control, title, content));
        } else {
            TextField *field = userTFWithFrame(control, QString(), content);
            field->setSecureTextEntry(row == kPasswordRow || row == kConfirmRow);
            // Only rows 0, 2, 3, 4, 5, 6 and 12 get fields; the other entries of m_userTF stay
            // null.
            m_userTF[row] = field;
        }
        if (isRequiredRow(row))
            account_form::starLabWithFrame(control, content);
    }
    m_scrollView->setContentSize(QSizeF(w, lastTitleBottom + 10));

    const account_form::FormBar bar = account_form::makeFormBar(
        w, root, this, [this](Button *button) { registerBtnClick(button); });
    m_registerView = bar.bar;
    m_registerBtn[0] = bar.buttons[0];
    m_registerBtn[1] = bar.buttons[1];
    formView()->setParts(m_scrollView, m_registerView);
}

void RegisterViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void RegisterViewController::copyFormIntoRegister() {
    const auto textOf = [this](int row) {
        // A row without a field reads as empty text.
        return m_userTF[row] ? m_userTF[row]->text() : QString();
    };
    m_register.telNumber = textOf(kPhoneRow);
    // The phone number doubles as the login account.
    m_register.username = textOf(kPhoneRow);
    m_register.password = textOf(kPasswordRow);
    m_register.showname = textOf(kNameRow);
    m_register.bankName = textOf(kBankNameRow);
    m_register.bankcardNo = textOf(kBankAccountRow);
    m_register.tuijianren = textOf(kReferrerRow);
    const DeptCascade &cascade = m_picker->cascade();
    const auto idOf = [&cascade](int level) {
        return cascade.slot(level) ? sendableId(*cascade.slot(level)) : QString();
    };
    // An untouched person type sends the default "1", which matches the name configView showed.
    m_register.usertype = cascade.slot(kPersonType) ? idOf(kPersonType) : QStringLiteral("1");
    m_register.fj = idOf(kSubBureau);
    m_register.pcs = idOf(kUnit);
    m_register.jq = idOf(kPoliceArea);
    // The responsible area travels by its name.
    m_register.zrq =
        cascade.slot(kResponsibleArea) ? sendableName(*cascade.slot(kResponsibleArea)) : QString();
}

void RegisterViewController::registerBtnClick(Button *sender) {
    findResignFirstResponder(view());
    copyFormIntoRegister();
    // Any button other than the first counts as cancel; the form has already been copied into
    // m_register by then.
    if (sender != m_registerBtn[0]) {
        QPointer<RegisterViewController> self(this);
        // The pop waits 300 ms and happens only if this screen is still on top, so a screen pushed
        // in the meantime is not popped.
        QTimer::singleShot(kCancelDelayMs, this, [self] {
            if (self && self->navigationController() &&
                self->navigationController()->topViewController() == self)
                self->navigationController()->popViewControllerAnimated(true);
        });
        return;
    }
    submit();
}

void RegisterViewController::submit() {
    if (const std::optional<QString> tip = m_register.goToRegisterTip()) {
        showNotice(*tip, this);
        return;
    }
    // The confirmation is compared only once goToRegisterTip has passed.
    const QString confirmation = m_userTF[kConfirmRow] ? m_userTF[kConfirmRow]->text() : QString();
    if (m_register.password != confirmation) {
        showNotice(QStringLiteral("两次密码不相符"), this);
        return;
    }
    // The spinner covers the whole form and its bar, so nothing is sent twice.
    QPointer<QWidget> hud = showHUDAtView(view());
    QPointer<RegisterViewController> self(this);
    HTTPRequest::sheadRequest()->request_Register_WithParams(
        m_register.toParams(), [self, hud, account = m_register.username](
                                   const JsonReply &reply, const std::optional<NetError> &) {
            if (hud)
                hideHUD(hud);
            if (!self || !reply)
                return; // gone, or the failure was already shown
            showHudTipStr(QStringLiteral("注册成功，请登录"));
            emit self->registered(account);
            // A slot connected to registered may delete this screen, so self is checked again
            // before the pop.
            if (!self)
                return;
            NavigationController *nav = self->navigationController();
            if (nav && nav->topViewController() == self)
                nav->popViewControllerAnimated(true);
        });
}

} // namespace kestrune
