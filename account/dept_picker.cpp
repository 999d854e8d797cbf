/*
 * Ties up to five buttons to one popup list. A button tap calls open, which ends editing, asks the
 * cascade for that level's list and shows it in the AccountView. A row tap calls choose, which
 * titles the button, records the item and resets the lower buttons' titles before onChosen. The
 * department document starts empty and is replaced when requestDocument's reply arrives.
 */
#include "account/dept_picker.h"

#include <QJsonObject>

#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/button.h"
#include "platform/view_tag.h"
#include "ui/account_view.h"

namespace kestrune {

DeptPicker::DeptPicker(QWidget *view, int tagBase, QObject *parent)
    : QObject(parent), m_view(view), m_tagBase(tagBase) {
    // The list view has no Qt parent; the destructor deletes it.
    m_accountView = new AccountView(view ? QRectF(view->rect()) : QRectF(), nullptr);
}

DeptPicker::~DeptPicker() {
    delete m_accountView;
}

void DeptPicker::setButton(int level, Button *button) {
    if (level < 0 || level >= kDeptLevels || !button)
        return;
    m_buttons[level] = button;
    setTag(button, m_tagBase + level);
    connect(button, &Button::clicked, this, [this, level] { open(level); });
}

void DeptPicker::requestDocument() {
    // Emptied first, so lists opened while the request is pending come out empty rather than from
    // an earlier document.
    m_cascade.setDocument(QJsonObject());
    QPointer<DeptPicker> self(this);
    HTTPRequest::sheadRequest()->request_UserDept_Block(
        [self](const JsonReply &document, const std::optional<NetError> &) {
            if (self && document)
                self->m_cascade.setDocument(*document);
        });
}

void DeptPicker::open(int level) {
    if (level < 0 || level >= kDeptLevels)
        return;
    if (m_view)
        findResignFirstResponder(m_view);
    m_dataArray = m_cascade.listFor(level);
    // A failed lookup shows an empty list and leaves m_dataArray empty, so choose ignores any row.
    m_accountView->setDataArray(m_dataArray.value_or(QList<UserDept>()));
    QPointer<DeptPicker> self(this);
    m_accountView->setAccountViewHandler([self, level](const IndexPath &path) {
        if (self)
            self->choose(level, path.row);
    });
    m_accountView->setShow(true);
}

void DeptPicker::choose(int level, int row) {
    if (!m_dataArray || row < 0 || row >= m_dataArray->size())
        return;
    const UserDept item = m_dataArray->at(row);
    if (m_buttons[level])
        m_buttons[level]->setTitle(item.name);
    m_cascade.choose(level, item);
    // Mirrors the cascade's clearing: lower buttons get their placeholder titles, except after a
    // person-type choice.
    if (level != kPersonType) {
        for (int below = level + 1; below < kDeptLevels; ++below) {
            if (m_buttons[below])
                m_buttons[below]->setTitle(DeptCascade::placeholderTitle(below));
        }
    }
    if (onChosen)
        onChosen(level, item);
}

} // namespace kestrune
