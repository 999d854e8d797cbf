/*
 * Builds the password-recovery screen: three titled text fields placed directly on the view and
 * the submit and cancel bar. FormScreenView lays them out with no separate form part. Both bar
 * buttons call forgetBtnClick, which tells them apart by the tags set through makeFormBar. Cancel
 * pops the screen. Submit checks the mobile number, sends all three fields, and pops the screen
 * once a reply arrives.
 */
#include "account/forget_view_controller.h"

#include "account/account_form.h"
#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/navigation_controller.h"
#include "platform/text_field.h"
#include "platform/view_tag.h"
#include "ui/color_hex.h"
#include "ui/standard_controls.h"
#include "ui/string_valid.h"

namespace kestrune {

ForgetViewController::ForgetViewController(QObject *parent) : AccountFormScreen(parent) {}

void ForgetViewController::viewDidLoad() {
    setTitle(QStringLiteral("找回密码"));
    // The title is set before the base call, which builds the rows through configView.
    ViewController::viewDidLoad(); // configView
}

void ForgetViewController::configView() {
    const qreal w = DeviceProfile::current().width;
    QWidget *root = view();
    const QString titles[3] = {QStringLiteral("用户账号"), QStringLiteral("真实名字"),
                               QStringLiteral("手机号码")};
    const QColor theme = colorWithHexString(QStringLiteral("#2aacff"));
    for (int i = 0; i < 3; ++i) {
        account_form::titleLabel(account_form::passwordTitleFrame(i), titles[i], theme, root);
        // Fields lie on the root view itself, which is why setParts below gets a null form part.
        m_textF[i] = userTFWithFrame(account_form::passwordControlFrame(i, w), QString(), root);
    }
    const account_form::FormBar bar = account_form::makeFormBar(
        w, root, this, [this](Button *button) { forgetBtnClick(button); }, kSubmitTag);
    m_buttons[0] = bar.buttons[0];
    m_buttons[1] = bar.buttons[1];
    formView()->setParts(nullptr, bar.bar);
}

void ForgetViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void ForgetViewController::forgetBtnClick(Button *sender) {
    // A null sender gets tag 0, which matches neither button, so it does nothing.
    const int buttonTag = sender ? tag(sender) : 0;
    if (buttonTag == kCancelTag) {
        if (NavigationController *nav = navigationController())
            nav->popViewControllerAnimated(true);
        return;
    }
    if (buttonTag != kSubmitTag)
        return;
    // Only the mobile number is checked; account and name are sent as typed, even when empty.
    if (!isValidPhoneNum(m_textF[2]->text())) {
        showHudTipStr(QStringLiteral("请输入正确的手机号码"));
        return;
    }
    QPointer<ForgetViewController> self(this);
    HTTPRequest::sheadRequest()->request_Forget_WithUserName(
        m_textF[0]->text(), m_textF[1]->text(), m_textF[2]->text(),
        [self](const JsonReply &reply, const std::optional<NetError> &) {
            // A missing reply or a destroyed screen ends the handler; the error argument is not
            // looked at.
            if (!self || !reply)
                return;
            NavigationController *nav = self->navigationController();
            // It pops only while this screen is still on top, so a late reply after the user has
            // moved on leaves the other screen in place.
            if (nav && nav->topViewController() == self)
                nav->popViewControllerAnimated(true);
        });
}

} // namespace kestrune
