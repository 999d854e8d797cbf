/*
 * Builds the profile edit form: one titled row per entry in a scroll view, holding a read-only
 * account label, two sex buttons used as a radio pair, text fields, cascading choice buttons
 * driven by a DeptPicker, and a two-button bar. Fields start from m_memberInfo when it is present.
 * A picker choice is written into the record at once and clears the levels below it, while text
 * and sex are copied in only on submit. Submit shows the record's modifyTip if there is one;
 * otherwise it sends a copy and, on a good reply, emits memberInfoSaved with that copy and pops
 * itself if it is still on top.
 */
#include "account/user_info_edit_view_controller.h"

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
#include "platform/view_tag.h"
#include "ui/image_common.h"
#include "ui/standard_controls.h"
#include "ui/view_size.h"

namespace kestrune {

namespace {

constexpr int kAccountRow = 0;
constexpr int kNameRow = 1;
constexpr int kSexRow = 2;
constexpr int kCardRow = 3;
constexpr int kBankNameRow = 4;
constexpr int kBankAccountRow = 5;
// Rows 6 to 10 are the choice levels (level = row - 6), so kReferrerRow 11 is the first row after
// them; row numbers also index m_userTF.
constexpr int kFirstChoiceRow = 6;
constexpr int kReferrerRow = 11;

const char *const kRowTitles[UserInfoEditViewController::kRows] = {
    "登录账户", "真是名字", "性别",     "身份证号",    "银行名称", "银行账号",
    "人员身份", "分局",     "单位名称", "警区/综管站", "负责区",   "推荐人账号",
};

// The record field each text row edits.
struct TextRow {
    int row;
    const char *field;
};
// Only these rows are copied between text fields and record; the account label is never written
// back.
const TextRow kTextRows[] = {{kNameRow, "SHOWNAME"},
                             {kCardRow, "CARD_ID"},
                             {kBankNameRow, "BANK_NAME"},
                             {kBankAccountRow, "BANKCARD_NO"},
                             {kReferrerRow, "TUIJIANREN"}};

// The record's id and name fields of each choice level.
const char *const kIdFields[kDeptLevels] = {"USERTYPE", "FJ", "PCS", "JQ", "ZRQ"};
const char *const kNameFields[kDeptLevels] = {"USERTYPENAME", "FJNAME", "PCSNAME", "JQNAME",
                                              "ZRQNAME"};

// Starred rows are the name, the identity card and the sub-bureau choice at row 6 + kSubBureau.
bool isRequiredRow(int row) {
    return row == kNameRow || row == kCardRow || row == kFirstChoiceRow + kSubBureau;
}

// Without a record the text is empty, so the form shows blanks.
QString field(const std::optional<MemberInfo> &info, const char *name) {
    return info ? info->text(QString::fromLatin1(name)) : QString();
}

} // namespace

UserInfoEditViewController::UserInfoEditViewController(QObject *parent)
    : AccountFormScreen(parent) {}

UserInfoEditViewController::~UserInfoEditViewController() = default;

QString UserInfoEditViewController::personTypeTitle(const std::optional<MemberInfo> &info) {
    // The title is the record's USERTYPENAME when present, else personTypeName of its USERTYPE
    // (with "1" when the record or the field is absent), else 民警.
    if (info) {
        if (const auto name = info->value(QStringLiteral("USERTYPENAME")))
            return *name;
    }
    const QString sent =
        info ? info->text(QStringLiteral("USERTYPE"), QStringLiteral("1")) : QStringLiteral("1");
    return personTypeName(sent).value_or(QStringLiteral("民警"));
}

void UserInfoEditViewController::viewDidLoad() {
    setTitle(QStringLiteral("用户资料修改"));
    followKeyboard();
    ViewController::viewDidLoad(); // configView
    // requestDocument comes last because m_picker and its buttons exist only once configView has
    // run.
    m_picker->requestDocument();
}

void UserInfoEditViewController::configView() {
    const qreal w = DeviceProfile::current().width;
    QWidget *root = view();
    m_scrollView = new ScrollView(root);
    QWidget *content = m_scrollView->contentView();
    m_picker = new DeptPicker(root, kChoiceTagBase, this);

    // The content height follows the bottom of the last title frame plus a margin of 10.
    qreal lastTitleBottom = 0;
    for (int row = 0; row < kRows; ++row) {
        const QRectF titleFrame = account_form::profileTitleFrame(row);
        account_form::titleLabel(titleFrame, QString::fromUtf8(kRowTitles[row]), lightGreyColor(),
                                 content);
        lastTitleBottom = titleFrame.bottom();
        const QRectF control = account_form::profileControlFrame(row, w);
        if (isRequiredRow(row))
            account_form::starLabWithFrame(control, content);
        if (row == kAccountRow) {
            m_accountLabel = new Label(field(m_memberInfo, "TEL_NUMBER"), content);
            setFrame(m_accountLabel, control);
            m_accountLabel->setTextColor(lightGreyColor());
        } else if (row == kSexRow) {
            const QString titles[2] = {QStringLiteral("男"), QStringLiteral("女")};
            for (int k = 0; k < 2; ++k) {
                auto *sex = new Button(content);
                // The two buttons sit at x 115 and 165, each 40 wide, at the top of the row's
                // control frame.
                setFrame(sex, QRectF(115 + 50 * k, control.top(), 40, 30));
                sex->setImage(imageNamed(QStringLiteral("couponBt")), Button::State::Normal);
                sex->setImage(imageNamed(QStringLiteral("couponSelectedBt")),
                              Button::State::Selected);
                sex->setTitle(titles[k]);
                sex->setTitleColor(blackColor());
                connect(sex, &Button::clicked, this, [this, sex] { sexSelected(sex); });
                m_sexButtons[k] = sex;
            }
            // "男" only when the record says exactly that.
            sexSelected(m_sexButtons[field(m_memberInfo, "SEX") == QStringLiteral("男") ? 0 : 1]);
        } else if (row >= kFirstChoiceRow && row < kReferrerRow) {
            const int level = row - kFirstChoiceRow;
            // Person type takes personTypeTitle; the other levels start from the cascade's
            // placeholder and switch to the record's name field when it has one.
            QString title = level == kPersonType ? personTypeTitle(m_memberInfo)
                                                 : DeptCascade::placeholderTitle(level);
            if (level != kPersonType && m_memberInfo)
                title = m_memberInfo->text(QString::fromLatin1(kNameFields[level]), title);
            m_picker->setButton(level, account_form::choiceButton(control, title, content));
        } else {
            // Rows 1, 3, 4, 5 and 11 land here, which is what lets the kTextRows loops dereference
            // m_userTF.
            m_userTF[row] = userTFWithFrame(control, QString(), content);
        }
    }
    for (const TextRow &text : kTextRows)
        m_userTF[text.row]->setText(field(m_memberInfo, text.field));
    m_scrollView->setContentSize(QSizeF(w, lastTitleBottom + 10));

    // The lower lists open under the record's own sub-bureau, unit and police area.
    for (int level = kSubBureau; level <= kPoliceArea; ++level) {
        if (!m_memberInfo)
            break;
        // Only the id goes into the slot; a level whose id is missing from the record is left as
        // the picker has it.
        if (const auto id = m_memberInfo->value(QString::fromLatin1(kIdFields[level]))) {
            UserDept item;
            item.deptId = *id;
            m_picker->cascade().setSlot(level, item);
        }
    }
    m_picker->onChosen = [this](int level, const UserDept &item) {
        // Each choice is written into the record right away, using the id that sendableId gives.
        writeChoice(level, sendableId(item));
    };

    const account_form::FormBar bar = account_form::makeFormBar(
        w, root, this, [this](Button *button) { registerBtnClick(button); }, kSubmitTag);
    m_registerBtn[0] = bar.buttons[0];
    m_registerBtn[1] = bar.buttons[1];
    formView()->setParts(m_scrollView, bar.bar);
}

void UserInfoEditViewController::writeChoice(int level, const QString &id) {
    if (!m_memberInfo)
        return;
    m_memberInfo->setValue(QString::fromLatin1(kIdFields[level]), id);
    // Person type has no dependent levels, so it returns before the clearing loop.
    if (level == kPersonType)
        return;
    // The levels below were cleared: they are sent empty unless chosen again.
    for (int below = level + 1; below < kDeptLevels; ++below)
        m_memberInfo->setValue(QString::fromLatin1(kIdFields[below]), QString());
}

void UserInfoEditViewController::sexSelected(Button *sender) {
    if (!sender)
        return;
    // Deselecting the previous button keeps at most one sex selected.
    if (m_lastSexBtn)
        m_lastSexBtn->setSelected(false);
    sender->setSelected(true);
    m_lastSexBtn = sender;
}

void UserInfoEditViewController::registerBtnClick(Button *sender) {
    // Editing is ended first, so no field is still being edited when the form is read or left.
    findResignFirstResponder(view());
    // A null sender or any button without kSubmitTag leaves the screen without saving.
    if (!sender || tag(sender) != kSubmitTag) {
        if (NavigationController *nav = navigationController())
            nav->popViewControllerAnimated(true);
        return;
    }
    if (!m_memberInfo) {
        // Opened before the profile arrived: there is nothing to update.
        showHudTipStr(QStringLiteral("个人资料尚未获取，请返回后重试"));
        return;
    }
    if (const auto tip = m_memberInfo->modifyTip()) {
        showHudTipStr(*tip);
        return;
    }
    // Text fields and the chosen sex reach the record only here, on submit.
    for (const TextRow &text : kTextRows)
        m_memberInfo->setValue(QString::fromLatin1(text.field), m_userTF[text.row]->text());
    if (m_lastSexBtn)
        m_memberInfo->setValue(QStringLiteral("SEX"), m_lastSexBtn->title());
    // The copy is both sent and captured, so memberInfoSaved carries exactly the values that were
    // sent.
    const MemberInfo sent = *m_memberInfo;
    QPointer<UserInfoEditViewController> self(this);
    HTTPRequest::sheadRequest()->request_ModifyMemberInfo_WithObj(
        sent.toParams(), [self, sent](const JsonReply &reply, const std::optional<NetError> &) {
            if (!self || !reply)
                return; // gone, or refused (already shown): the profile stays as it was
            emit self->memberInfoSaved(sent);
            NavigationController *nav = self->navigationController();
            // The screen pops only while it is on top, so a screen pushed in the meantime is not
            // popped.
            if (nav && nav->topViewController() == self)
                nav->popViewControllerAnimated(true);
        });
}

} // namespace kestrune
