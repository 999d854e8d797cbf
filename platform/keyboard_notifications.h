#pragma once

// The input notifications screens observe: the keyboard's frame is about to change (a
// custom input view or the platform's input panel rises or falls), and a text field's or
// text view's text changed by the user. One process-wide sender, main thread only.

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QWidget;
class QVariantAnimation;

namespace kestrune {

struct KeyboardFrameChange {
    QRectF beginFrame; // in window coordinates, which are the screen's
    QRectF endFrame;
    double duration = 0.25; // seconds
    int curve = 7;          // the phone's keyboard curve number
    // The curve to animate with alongside the keyboard.
    QEasingCurve easingCurve() const { return QEasingCurve(QEasingCurve::OutCubic); }
};

class KeyboardNotifications : public QObject {
    Q_OBJECT
public:
    static KeyboardNotifications *instance();

    void postKeyboardWillChangeFrame(const KeyboardFrameChange &change);
    void postTextFieldTextDidChange(QObject *field) { emit textFieldTextDidChange(field); }
    void postTextViewTextDidChange(QObject *view) { emit textViewTextDidChange(view); }

    // The keyboard's current frame (empty when none is up).
    QRectF keyboardFrame() const { return m_frame; }

signals:
    void keyboardWillChangeFrame(const kestrune::KeyboardFrameChange &change);
    void textFieldTextDidChange(QObject *field);
    void textViewTextDidChange(QObject *view);

private:
    KeyboardNotifications();
    QRectF m_frame;
};

// Shows a custom input view (the plate keyboard) at the bottom of the window of the editor
// that has the focus, sliding up and down like the phone's keyboard, and posts the frame
// changes. Editors call these from their focus handlers.
void raiseInputView(QWidget *editor, QWidget *inputView);
void lowerInputView(QWidget *editor, QWidget *inputView);
// The input view on show, if any.
QWidget *currentInputView();
// Closes the input view on show in `window` as its own hide key would: the editor it
// serves gives up the focus. Returns whether there was one to close.
bool dismissInputView(QWidget *window);

} // namespace kestrune
