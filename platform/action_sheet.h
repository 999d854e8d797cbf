#pragma once

// A phone action sheet: buttons rise from the bottom of the key window over a dimmed
// screen, with the cancel button apart at the bottom. The further buttons are indexes
// 0, 1, ... in order and the cancel button comes last. A tap on the dimmed area counts as
// cancel. A tap reports its index and closes the sheet. While it shows it holds the keyboard
// focus: Escape presses the cancel button (a sheet without one just closes).

#include <functional>

#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace kestrune {

class ActionSheet : public QWidget {
    Q_OBJECT
public:
    ActionSheet(const QString &title, const QString &cancelButtonTitle,
                const QStringList &otherButtonTitles);
    ~ActionSheet() override;

    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    int cancelButtonIndex() const { return m_hasCancel ? int(m_buttonTitles.size()) - 1 : -1; }
    QString buttonTitleAtIndex(int index) const { return m_buttonTitles.value(index); }

    void setClickedHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

    // Lays the sheet over the host (the key window when null); the host owns it from now on.
    void showInView(QWidget *host = nullptr);
    void clickButtonAtIndex(int index);
    void dismiss();

    QAbstractButton *buttonAtIndex(int index) const;
    static QList<ActionSheet *> visibleSheets();

signals:
    void clickedButtonAtIndex(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();

    QString m_title;
    QStringList m_buttonTitles;
    bool m_hasCancel = false;
    std::function<void(int)> m_handler;
    QWidget *m_panel = nullptr;
    QList<QAbstractButton *> m_buttons;
    bool m_closing = false;
    bool m_pressedOutside = false;
};

} // namespace kestrune
