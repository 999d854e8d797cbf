/*
 * Builds the change-password form and sends the change. configView lays out three secure text
 * fields and a two-button bar whose buttons both reach forgetBtnClick, which tells them apart by
 * tag. Submitting checks the new password pair locally, then sends the signed-in user's id with
 * the old and new passwords. When the reply succeeds, a remembered password is replaced by the new
 * one and a login screen is installed from this view.
 */
#include "account/modify_pwd_view_controller.h"

#include "account/account_form.h"
#include "account/login.h"
#include "account/login_root.h"
#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/navigation_controller.h"
#include "platform/scroll_view.h"
#include "platform/text_field.h"
#include "platform/theme.h"
#include "platform/view_tag.h"
#include "ui/standard_controls.h"
#include "ui/string_valid.h"

namespace kestrune {

ModifyPwdViewController::ModifyPwdViewController(QObject *parent) : AccountFormScreen(parent) {}

void ModifyPwdViewController::viewDidLoad() {
    setTitle(QStringLiteral("修改密码"));
    // The title is set before the base call, which builds the form.
    ViewController::viewDidLoad(); // configView
}

void ModifyPwdViewController::configView() {
    const qreal w = DeviceProfile::current().width;
    QWidget *root = view();
    m_scrollView = new ScrollView(root);
    // A tap anywhere on the scroll view closes the keyboard through registerEdit.
    connect(m_scrollView, &ScrollView::tapped, this, &ModifyPwdViewController::registerEdit);
    QWidget *content = m_scrollView->contentView();
    const QString titles[3] = {QStringLiteral("旧密码"), QStringLiteral("新密码"),
                               QStringLiteral("确认密码")};
    const QString placeholders[3] = {QStringLiteral("请输入旧密码"),
                                     QStringLiteral("请输入6-18位的新密码"),
                                     QStringLiteral("请再次输入新密码")};
    const QColor theme = themeColor();
    for (int i = 0; i < 3; ++i) {
        account_form::titleLabel(account_form::passwordTitleFrame(i), titles[i], theme, content);
        m_textF[i] =
            userTFWithFrame(account_form::passwordControlFrame(i, w), placeholders[i], content);
        m_textF[i]->setSecureTextEntry(true);
    }
    const account_form::FormBar bar = account_form::makeFormBar(
        w, root, this, [this](Button *button) { forgetBtnClick(button); }, kSubmitTag);
    m_buttons[0] = bar.buttons[0];
    m_buttons[1] = bar.buttons[1];
    formView()->setParts(m_scrollView, bar.bar);
}

void ModifyPwdViewController::registerEdit() {
    findResignFirstResponder(view());
}

std::optional<QString> ModifyPwdViewController::checkNewPassword(const QString &newPassword,
                                                                 const QString &confirmation) {
    // Emptiness is tested on its own before the length rule of 6 to 18; for example "abc12" (5
    // characters) gets the length message before the confirmation is compared.
    if (newPassword.isEmpty() || !isValidWithMinLenth(newPassword, 6, 18, false, false))
        return QStringLiteral("请输入6~18位的密码");
    if (confirmation != newPassword)
        return QStringLiteral("两次输入密码不一致");
    return std::nullopt;
}

void ModifyPwdViewController::forgetBtnClick(Button *sender) {
    // A null sender gives tag 0, which matches neither button, so nothing happens.
    const int buttonTag = sender ? tag(sender) : 0;
    if (buttonTag == kCancelTag) {
        if (NavigationController *nav = navigationController())
            nav->popViewControllerAnimated(true);
        return;
    }
    if (buttonTag != kSubmitTag)
        return;
    // The old password is not checked here; the server decides whether it is right.
    const QString newPassword = m_textF[1]->text();
    if (const auto tip = checkNewPassword(newPassword, m_textF[2]->text())) {
        showHudTipStr(*tip);
        return;
    }
    // The reply may come after the screen was popped; self is null then, and only the remembered
    // password is updated.
    QPointer<ModifyPwdViewController> self(this);
    HTTPRequest::sheadRequest()->request_ModifyPwd_WithUserId(
        Login::getUserInfo().userId(), m_textF[0]->text(), newPassword,
        [self, newPassword](const JsonReply &reply, const std::optional<NetError> &) {
            if (!reply)
                return; // refused or failed; the failure was already shown
            // The server now refuses the old password, so a remembered one is replaced
            // even when the screen has gone meanwhile.
            if (Login::rememberedPassword())
                Login::setRememberedPassword(newPassword);
            if (!self)
                return;
            // The tip goes over the new login screen, not under it.
            installLoginRootFrom(self->view());
            showHudTipStr(QStringLiteral("密码修改成功，请重新登录"));
        });
}

} // namespace kestrune
