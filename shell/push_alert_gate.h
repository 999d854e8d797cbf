#pragma once

// At most one push alert on screen, however many pushes arrive. A push that arrives while
// one shows stacks no second alert: it is counted, and the shown alert says how many more
// wait in the message centre. Once the user closes it, the next push has an alert of its own.

#include <QObject>
#include <QPointer>
#include <QString>

namespace kestrune {

class AlertView;

class PushAlertGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the push in a new alert, or counts it into the one on show. Returns the alert
    // when a new one was shown, else null.
    AlertView *show(const QString &title, const QString &message);

    // Whether a push alert is on screen.
    bool isShowing() const;

    // Pushes that arrived while the current alert showed.
    int waiting() const { return m_waiting; }

    // The alert's message with the count of pushes waiting behind it.
    static QString messageWithWaiting(const QString &message, int waiting);

private:
    QPointer<AlertView> m_alert;
    QString m_message;
    int m_waiting = 0;
};

} // namespace kestrune
