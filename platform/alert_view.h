#pragma once

// A phone alert: an overlay on the key window that dims it and shows a box with a title, a
// message and buttons. A tap on a button reports its index and closes the alert. With a
// cancel button, the cancel button is index 0 and the further buttons 1, 2, ...; without,
// the first further button is 0. Several alerts stack, the newest on top.
//
// The box grows with its word-wrapped title and message, so a long message is shown
// whole; one taller than the host leaves room around the box and scrolls inside it.
// Keys, for desktop users: Enter presses the preferred button (the first further
// button, else the cancel button), Escape the cancel button (or the only button).

#include <functional>

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace kestrune {

class ScrollView;

class AlertView : public QWidget {
    Q_OBJECT
public:
    AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
              const QStringList &otherButtonTitles);
    ~AlertView() override;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // Changes the message, also of an alert on show (its box grows or shrinks with it).
    void setMessage(const QString &message);
    // Returns the new button's index.
    int addButtonWithTitle(const QString &title);
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    int cancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
    QString buttonTitleAtIndex(int index) const { return m_buttonTitles.value(index); }

    // Called with the tapped button's index, before the alert closes.
    void setClickedHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }
    const std::function<void(int)> &clickedHandler() const { return m_handler; }

    // Lays the alert over the host (the key window when null); the host owns it from now on.
    void show(QWidget *host = nullptr);
    // As a tap on the button: reports the index, then closes.
    void clickButtonAtIndex(int index);
    // Closes without reporting anything.
    void dismiss();

    // The button widget of an index (for tests and keyboard users).
    QAbstractButton *buttonAtIndex(int index) const;
    // What Enter and Escape press; -1 when the key does nothing.
    int preferredButtonIndex() const;
    int escapeButtonIndex() const;
    // The box, its labels and the scroll area that holds them (for checks of what shows).
    QWidget *box() const { return m_box; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    ScrollView *textScrollView() const { return m_textScroll; }
    // The alerts on show now, oldest first.
    static QList<AlertView *> visibleAlerts();

signals:
    void clickedButtonAtIndex(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QLabel *makeTextLabel(const QString &text, const QFont &font);
    void layoutBox();

    QString m_title;
    QString m_message;
    QStringList m_buttonTitles; // by index
    bool m_hasCancel = false;
    std::function<void(int)> m_handler;
    QWidget *m_box = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    ScrollView *m_textScroll = nullptr;
    QList<QAbstractButton *> m_buttons; // by index
    bool m_closing = false;
};

} // namespace kestrune
