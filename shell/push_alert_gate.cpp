/*
 * Keeps one alert per burst of pushes: show either opens a new alert or rewrites the open one's
 * text with how many pushes arrived since.
 */
#include "shell/push_alert_gate.h"

#include "platform/alert_view.h"

namespace kestrune {

QString PushAlertGate::messageWithWaiting(const QString &message, int waiting) {
    if (waiting <= 0)
        return message;
    const QString more = QStringLiteral("另有 %1 条新消息，请在消息中心查看").arg(waiting);
    // With an empty message only the count line shows; otherwise a blank line separates the two.
    return message.isEmpty() ? more : message + QStringLiteral("\n\n") + more;
}

bool PushAlertGate::isShowing() const {
    return m_alert && AlertView::visibleAlerts().contains(m_alert.data());
}

AlertView *PushAlertGate::show(const QString &title, const QString &message) {
    if (isShowing()) {
        ++m_waiting;
        // Rebuilt each time from the first push's stored text, so the count line is replaced,
        // never repeated.
        m_alert->setMessage(messageWithWaiting(m_message, m_waiting));
        return nullptr;
    }
    m_waiting = 0;
    m_message = message;
    m_alert = new AlertView(title, message, QStringLiteral("OK"), {});
    m_alert->show();
    return m_alert;
}

} // namespace kestrune
