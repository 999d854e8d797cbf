#pragma once

// The plate keyboard: replaces the system keyboard of one text field (or text view) as its
// input view, a panel at the bottom of the phone window. Two pages: the 31 province
// characters that start a plate, and digits with capital letters; 100 ms after a province
// character the letter page comes by itself. A pressed key shows an enlarged key-top
// balloon that follows the finger; the key under the finger when it lifts is typed. Delete,
// page switch, hide and done are keys of their own. Main thread only.

#include <functional>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "collection/plate_keyboard_layout.h"
#include "collection/plate_keytop.h"
#include "platform/button.h"

namespace kestrune {

class QVCustomKeyboard : public QWidget {
    Q_OBJECT
public:
    // As wide as the current device's screen, 216 high, on the province page.
    explicit QVCustomKeyboard(QWidget *parent = nullptr);

    // Binds the field the characters go to. A TextField or TextView (or a plain line or
    // text edit) gets this keyboard as its input view; any other object is only sent the
    // characters (through an invokable insertText(QString) and deleteBackward()).
    void setTextView(QObject *field);
    QObject *textView() const { return m_textView; }

    bool isProvinceInput() const { return m_provinceInput; }
    PlateKeyboardPage page() const {
        return m_provinceInput ? PlateKeyboardPage::Province : PlateKeyboardPage::Letter;
    }
    // The character keys of the page on show, in page order.
    const QList<Button *> &characterKeys() const { return m_characterKeys; }
    Button *functionKey(PlateFunctionKey key) const;
    // The balloon on show and the key it stands over (null when none).
    PlateKeytopBalloon *balloon() const { return m_balloon; }
    Button *balloonKey() const { return m_balloonKey; }

    // Automatic page switches still to come (each looks at the page when it runs).
    int pendingAutoSwitches() const { return m_pendingSwitches; }

    // Stored for the owner; the keyboard never calls it.
    std::function<void()> changeInputView;

    void characterClick(Button *key);
    void deleteBtnChar();
    void dismissKeyboard();
    void completedBtn();
    void changeBtnInput();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPage(bool withShadows);
    Button *keyAt(const QPointF &point) const;
    void addPopupToButton(Button *key);
    void removePopup();
    void insertIntoField(const QString &text);
    void postFieldChanged();
    void endEditing();

    QPointer<QObject> m_textView;
    bool m_provinceInput = true;
    int m_pendingSwitches = 0;
    QList<Button *> m_characterKeys;
    QList<QRectF> m_characterFrames;
    QList<QPair<PlateFunctionKey, Button *>> m_functionKeys;
    QPointer<PlateKeytopBalloon> m_balloon;
    QPointer<Button> m_balloonKey;
};

} // namespace kestrune
