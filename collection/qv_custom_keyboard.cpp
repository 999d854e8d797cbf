/*
 * A plate keyboard widget that is attached to a text field as its input view. Each page's keys are
 * built from plateKeyboardLayout. Character keys ignore the mouse, so the keyboard hit-tests
 * presses itself and shows a key-top balloon that follows the finger. Releasing over a key inserts
 * its title into the field, and a tap on the province page is followed by an automatic switch to
 * the letter page. The function keys hide the keyboard, delete, switch pages and finish editing.
 * Switching pages tears down all keys and rebuilds them.
 */
#include "collection/qv_custom_keyboard.h"

#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include "collection/plate_keytop.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/input_click.h"
#include "platform/keyboard_notifications.h"
#include "platform/text_field.h"
#include "platform/text_view.h"
#include "platform/theme.h"
#include "ui/image_common.h"
#include "ui/view_size.h"

namespace kestrune {

namespace {

// Milliseconds between a character tap and the automatic change from the province page to the
// letter page.
constexpr int kAutoSwitchDelayMs = 100;

// A half-transparent grey used for a key's highlighted state: 0.5 for character keys, 1.0 (white
// at half alpha) for function keys.
QImage highlightImage(float white) {
    return imageWithColor(QColor::fromRgbF(white, white, white, 0.5f));
}

void addShadow(QWidget *view) {
    auto *shadow = new QGraphicsDropShadowEffect(view);
    shadow->setColor(greyColor());
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(3);
    view->setGraphicsEffect(shadow);
}

// The field's text, to tell whether a key changed it.
QString fieldText(QObject *field) {
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
        return edit->toPlainText();
    return QString();
}

} // namespace

QVCustomKeyboard::QVCustomKeyboard(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
    // The keyboard spans the device's width. buildPage reads width(), so the size is set before
    // the first page is built.
    resize(DeviceProfile::current().width, int(kPlateKeyboardHeight));
    // Only the first page is built without shadows; pages built by changeBtnInput get them.
    buildPage(false);
}

void QVCustomKeyboard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xd1, 0xd5, 0xdb)); // the gaps between the keys
}

Button *QVCustomKeyboard::functionKey(PlateFunctionKey key) const {
    // Returns null when the current page has no such key; the letter page has no Hide key.
    for (const auto &entry : m_functionKeys)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

void QVCustomKeyboard::buildPage(bool withShadows) {
    // The layout depends on the current width and page, so the keyboard needs its final width
    // before this runs.
    const PlateKeyboardLayout layout = plateKeyboardLayout(width(), page());
    for (const PlateCharacterKey &key : layout.characterKeys) {
        auto *button = new Button(this);
        setFrame(button, key.frame);
        button->setTitle(key.title);
        button->setTitleFont(boldSystemFont(18));
        button->setTitleColor(whiteColor());
        button->setBackgroundColor(blackColor());
        button->setBackgroundImage(highlightImage(0.5f), Button::State::Highlighted);
        // The keyboard follows the finger itself.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->show();
        // m_characterKeys and m_characterFrames are parallel lists in page order. keyAt and
        // addPopupToButton index them together, and plateKeytopKind relies on the same order.
        m_characterKeys << button;
        m_characterFrames << key.frame;
    }
    for (const PlateFunctionKeyFrame &key : layout.functionKeys) {
        auto *button = new Button(this);
        setFrame(button, key.frame);
        button->setTitleFont(boldSystemFont(18));
        button->setTitleColor(whiteColor());
        button->setBackgroundColor(blackColor());
        button->setBackgroundImage(highlightImage(1.0f), Button::State::Highlighted);
        switch (key.key) {
        case PlateFunctionKey::Hide:
            button->setImage(imageNamed(QStringLiteral("keyboard")));
            connect(button, &Button::clicked, this, &QVCustomKeyboard::dismissKeyboard);
            break;
        case PlateFunctionKey::Delete:
            button->setImage(imageNamed(QStringLiteral("delete")));
            connect(button, &Button::clicked, this, &QVCustomKeyboard::deleteBtnChar);
            break;
        case PlateFunctionKey::Switch:
            // The title depends on which page is being built.
            button->setTitle(m_provinceInput ? QStringLiteral("英文") : QStringLiteral("中文"));
            connect(button, &Button::clicked, this, &QVCustomKeyboard::changeBtnInput);
            break;
        case PlateFunctionKey::Done:
            button->setTitle(QStringLiteral("完成"));
            connect(button, &Button::clicked, this, &QVCustomKeyboard::completedBtn);
            break;
        }
        button->show();
        m_functionKeys.append({key.key, button});
    }
    if (withShadows) {
        for (Button *key : std::as_const(m_characterKeys))
            addShadow(key);
        for (const auto &entry : std::as_const(m_functionKeys))
            addShadow(entry.second);
    }
}

void QVCustomKeyboard::setTextView(QObject *field) {
    // Only TextField and TextView get this keyboard as their input view. Any other object is
    // merely stored as the target of key presses.
    if (auto *textField = qobject_cast<TextField *>(field))
        textField->setInputView(this);
    else if (auto *textView = qobject_cast<TextView *>(field))
        textView->setInputView(this);
    m_textView = field;
}

Button *QVCustomKeyboard::keyAt(const QPointF &point) const {
    // Hit-tests the stored frames, not the buttons. A point in a gap, or on a function key, yields
    // null.
    for (int i = 0; i < m_characterFrames.size(); ++i)
        if (m_characterFrames[i].contains(point))
            return m_characterKeys[i];
    return nullptr;
}

void QVCustomKeyboard::removePopup() {
    // Deleted through the event loop because this runs inside mouse handlers.
    if (m_balloon)
        m_balloon->deleteLater();
    m_balloon = nullptr;
    m_balloonKey = nullptr;
}

void QVCustomKeyboard::addPopupToButton(Button *key) {
    const int index = int(m_characterKeys.indexOf(key));
    // A button not on the current page gets no balloon.
    if (index < 0)
        return;
    const int kind = plateKeytopKind(page(), index);
    // The balloon rises above the keyboard's top edge, so it lives on the window.
    QWidget *host = window();
    auto *balloon = new PlateKeytopBalloon(kind, key->title(), host);
    const QPointF keyOrigin = m_characterFrames[index].topLeft() + keytopOffset(kind);
    // The key's frame is in keyboard coordinates, so it is mapped into the window that hosts the
    // balloon.
    balloon->move(mapTo(host, keyOrigin.toPoint()));
    balloon->show();
    balloon->raise();
    m_balloon = balloon;
    m_balloonKey = key;
}

void QVCustomKeyboard::mousePressEvent(QMouseEvent *event) {
    removePopup();
    // A press always clears the old balloon. The click sound plays only when the press lands on a
    // key.
    if (Button *key = keyAt(event->position())) {
        addPopupToButton(key);
        playInputClick();
    }
}

void QVCustomKeyboard::mouseMoveEvent(QMouseEvent *event) {
    Button *key = keyAt(event->position());
    // Moving within the same key, or within gaps, keeps the current state and avoids rebuilding
    // the balloon on every move.
    if (key == m_balloonKey)
        return;
    removePopup();
    if (key)
        addPopupToButton(key);
}

void QVCustomKeyboard::mouseReleaseEvent(QMouseEvent *event) {
    removePopup();
    // The character entered is the one under the finger at release, not at press, and releasing in
    // a gap enters nothing.
    if (Button *key = keyAt(event->position()))
        characterClick(key);
}

void QVCustomKeyboard::characterClick(Button *key) {
    // A province character is followed by the letter page.
    ++m_pendingSwitches;
    QTimer::singleShot(kAutoSwitchDelayMs, this, [this] {
        --m_pendingSwitches;
        if (m_provinceInput)
            changeBtnInput();
    });
    // Insertion happens immediately; the page switch follows after the delay.
    insertIntoField(key->title());
}

void QVCustomKeyboard::insertIntoField(const QString &text) {
    QObject *field = m_textView;
    if (!field)
        return;
    const QString before = fieldText(field);
    // TextField is tried before QLineEdit so that its own insertText handles the text.
    if (auto *textField = qobject_cast<TextField *>(field))
        textField->insertText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(field))
        line->insert(text);
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
        edit->insertPlainText(text);
    else
        QMetaObject::invokeMethod(field, "insertText", Q_ARG(QString, text));
    // Our fields announce their own changes; announce the rest here.
    if (fieldText(field) == before ||
        !(qobject_cast<TextField *>(field) || qobject_cast<TextView *>(field)))
        postFieldChanged();
}

// Posts nothing for any type other than QLineEdit and QPlainTextEdit.
void QVCustomKeyboard::postFieldChanged() {
    QObject *field = m_textView;
    if (qobject_cast<QLineEdit *>(field))
        KeyboardNotifications::instance()->postTextFieldTextDidChange(field);
    else if (qobject_cast<QPlainTextEdit *>(field))
        KeyboardNotifications::instance()->postTextViewTextDidChange(field);
}

void QVCustomKeyboard::deleteBtnChar() {
    playInputClick();
    QObject *field = m_textView;
    if (!field)
        return;
    const QString before = fieldText(field);
    if (auto *textField = qobject_cast<TextField *>(field)) {
        textField->deleteBackward();
    } else if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->backspace();
    } else if (auto *edit = qobject_cast<QPlainTextEdit *>(field)) {
        // The cursor is a copy, but it edits the same document, so the character before the
        // field's cursor position is removed.
        edit->textCursor().deletePreviousChar();
    } else {
        QMetaObject::invokeMethod(field, "deleteBackward");
    }
    // The same posting rule as insertIntoField.
    if (fieldText(field) == before ||
        !(qobject_cast<TextField *>(field) || qobject_cast<TextView *>(field)))
        postFieldChanged();
}

void QVCustomKeyboard::endEditing() {
    playInputClick();
    // Only a QLineEdit or QPlainTextEdit loses focus here; the click sounds in every case.
    if (auto *widget = qobject_cast<QWidget *>(m_textView.data());
        widget && (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)))
        widget->clearFocus();
}

// Hide and Done end editing the same way.
void QVCustomKeyboard::dismissKeyboard() {
    endEditing();
}

void QVCustomKeyboard::completedBtn() {
    endEditing();
}

void QVCustomKeyboard::changeBtnInput() {
    removePopup();
    // The switch key itself may be the sender: let the old keys go from the event loop.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Hidden at once so the old page disappears before the deferred deletion. The balloon is a
        // child of the window, not of the keyboard, and removePopup has already handled it.
        child->hide();
        child->deleteLater();
    }
    // Cleared now so that no hit-test between here and the rebuild can return a button that is
    // about to be deleted.
    m_characterKeys.clear();
    m_characterFrames.clear();
    m_functionKeys.clear();
    // The flag is flipped before buildPage, which builds the other page and chooses the Switch
    // key's title from it.
    m_provinceInput = !m_provinceInput;
    buildPage(true);
}

} // namespace kestrune
