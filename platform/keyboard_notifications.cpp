/*
 * Tracks and broadcasts the keyboard's frame, whether it comes from the platform's input panel or
 * from a custom input view that slides up from the window's bottom edge. Every change goes through
 * postKeyboardWillChangeFrame, which stores the new frame before emitting so observers can read it
 * back from keyboardFrame(). Two file-wide guarded pointers hold the input view on show and the
 * editor it serves. Raising sets both; lowering clears them only after a zero-delay check that the
 * focus has not moved to a field sharing the same view.
 */
#include "platform/keyboard_notifications.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include "platform/focus_release.h"

namespace kestrune {

KeyboardNotifications::KeyboardNotifications() {
    // The platform's own input panel, where there is one (phones, tablets).
    QInputMethod *im = QGuiApplication::inputMethod();
    connect(im, &QInputMethod::keyboardRectangleChanged, this, [this, im] {
        KeyboardFrameChange change;
        change.beginFrame = m_frame;
        change.endFrame = im->keyboardRectangle();
        // The panel reports an empty rectangle when it goes away. Observers are given the old
        // frame moved down by its own height as the place it slides to.
        if (change.endFrame.isEmpty() && !m_frame.isEmpty())
            change.endFrame = m_frame.translated(0, m_frame.height());
        postKeyboardWillChangeFrame(change);
    });
}

KeyboardNotifications *KeyboardNotifications::instance() {
    static KeyboardNotifications *sender = [] {
        auto *s = new KeyboardNotifications;
        // Parented to the application object so it is deleted with it.
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return sender;
}

void KeyboardNotifications::postKeyboardWillChangeFrame(const KeyboardFrameChange &change) {
    m_frame = change.endFrame;
    emit keyboardWillChangeFrame(change);
}

namespace {

QPointer<QWidget> g_current;
QPointer<QWidget> g_editor;

QRectF shownFrame(QWidget *window, QWidget *view) {
    // A view that has not been laid out yet has zero height, so its size hint is used instead.
    // E.g. a 260-high view in an 800-high window gives (0, 540, window width, 260).
    const int h = view->height() > 0 ? view->height() : view->sizeHint().height();
    return QRectF(0, window->height() - h, window->width(), h);
}

void slide(QWidget *view, const QRect &to, bool hideAtEnd) {
    auto *animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(to);
    if (hideAtEnd)
        QObject::connect(animation, &QPropertyAnimation::finished, view, [view] {
            // A view raised again while it is sliding down is the current one by then, so it stays
            // visible.
            if (view != g_current)
                view->hide();
        });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

QWidget *currentInputView() {
    return g_current;
}

bool dismissInputView(QWidget *window) {
    QWidget *editor = g_editor;
    // Acts only when the view lives in this window and its editor still holds the focus; the focus
    // is then handed off through handFocusToWindow.
    if (!g_current || !editor || g_current->parentWidget() != window || !editor->hasFocus())
        return false;
    handFocusToWindow(editor);
    return true;
}

void raiseInputView(QWidget *editor, QWidget *inputView) {
    if (!editor || !inputView)
        return;
    QWidget *window = editor->window();
    // Recorded even on the early return below, so a later lowerInputView call from the previous
    // field is ignored.
    g_editor = editor;
    if (g_current == inputView && inputView->parentWidget() == window && inputView->isVisible())
        return; // already up for another field of the same window
    if (g_current && g_current != inputView)
        g_current->hide();
    g_current = inputView;
    const QRectF end = shownFrame(window, inputView);
    inputView->setParent(window);
    // Starts just below the window's bottom edge, so the slide comes up from off screen.
    inputView->setGeometry(QRect(0, window->height(), int(end.width()), int(end.height())));
    inputView->show();
    inputView->raise();
    KeyboardFrameChange change;
    change.beginFrame = end.translated(0, end.height());
    change.endFrame = end;
    KeyboardNotifications::instance()->postKeyboardWillChangeFrame(change);
    slide(inputView, end.toRect(), false);
}

void lowerInputView(QWidget *editor, QWidget *inputView) {
    if (!inputView || g_current != inputView || (g_editor && g_editor != editor))
        return;
    // Focus may move straight to another field that shows the same input view; decide
    // once the focus has settled.
    QTimer::singleShot(0, inputView, [inputView] {
        if (g_current != inputView)
            return;
        QWidget *focus = QApplication::focusWidget();
        // A field that names this view in its kestrune_inputView property keeps the view up, and
        // so does focus inside the view itself, such as on one of its keys.
        if (focus && focus->property("kestrune_inputView").value<QWidget *>() == inputView)
            return;
        if (focus && inputView->isAncestorOf(focus))
            return;
        g_current = nullptr;
        g_editor = nullptr;
        QWidget *window = inputView->parentWidget();
        if (!window)
            return;
        const QRectF shown = inputView->geometry();
        KeyboardFrameChange change;
        change.beginFrame = shown;
        change.endFrame = QRectF(0, window->height(), shown.width(), shown.height());
        KeyboardNotifications::instance()->postKeyboardWillChangeFrame(change);
        slide(inputView, change.endFrame.toRect(), true);
    });
}

} // namespace kestrune
