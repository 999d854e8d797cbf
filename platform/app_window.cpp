/*
 * Turns a plain widget into a phone-sized window with a 20-point status-bar strip, one root
 * screen, and overlays added above it. The key window and a lazily made hidden fallback are
 * process-wide weak pointers, so keyWindow() always has a target. childEvent raises the strip
 * above each newly added child. It also installs an event filter on every widget child, so a child
 * that hides while holding the focus hands it back to the window. Back keys go to the root screen
 * unless a full-window overlay covers the screens.
 */
#include "platform/app_window.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTime>
#include <QTimer>

#include "platform/focus_release.h"
#include "platform/keyboard_notifications.h"
#include "platform/view_controller.h"

namespace kestrune {

namespace {

// A QPointer, so it reads null once the key window is destroyed, and keyWindow() then falls back.
QPointer<AppWindow> g_keyWindow;
// Owned by no parent; destroyFallbackWindow deletes it when the application shuts down.
QPointer<AppWindow> g_fallbackWindow;

// Runs as a post routine when QCoreApplication is destroyed; if the fallback is already gone the
// pointer is null and the delete does nothing.
void destroyFallbackWindow() {
    delete g_fallbackWindow.data();
}

// The strip at the top of the screen: transparent, with the clock in the middle.
class StatusBarStrip : public QWidget {
public:
    // Mouse-transparent, so taps on the top 20 points reach the screen beneath.
    explicit StatusBarStrip(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("statusBar"));
        auto *clock = new QTimer(this);
        connect(clock, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        // A 30-second repaint interval means the shown HH:mm changes at most 30 seconds after the
        // minute turns.
        clock->start(30 * 1000);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QTime::currentTime().toString(QStringLiteral("HH:mm")));
    }
};

} // namespace

// Fixed to the profile's size in points, e.g. 375x667. A black, auto-filled palette paints any
// area no screen covers.
AppWindow::AppWindow(const DeviceProfile &profile, QWidget *parent)
    : QWidget(parent), m_profile(profile) {
    setWindowTitle(QStringLiteral("Kestrune"));
    setFixedSize(profile.size());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    m_statusBar = new StatusBarStrip(this);
    m_statusBar->setGeometry(0, 0, profile.width, kStatusBarHeight);
}

AppWindow::~AppWindow() {
    // Screens go before the widgets their views live in.
    delete m_root.data();
}

// The fallback is made key but never shown. The static flag registers the post routine only once,
// even if a fallback is made again later.
AppWindow *AppWindow::keyWindow() {
    if (g_keyWindow)
        return g_keyWindow;
    if (!g_fallbackWindow) {
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(destroyFallbackWindow);
            routineAdded = true;
        }
        g_fallbackWindow = new AppWindow(DeviceProfile::current());
    }
    // Once the fallback is key, later calls return it through g_keyWindow.
    g_fallbackWindow->makeKey();
    return g_fallbackWindow;
}

AppWindow *AppWindow::existingKeyWindow() {
    return g_keyWindow;
}

ViewController *AppWindow::rootViewController() const {
    return m_root;
}

// A single key window per process: making this one key quietly demotes the previous one.
void AppWindow::makeKey() {
    g_keyWindow = this;
}

void AppWindow::makeKeyAndVisible() {
    makeKey();
    // The window holds the focus itself, so that no text field starts focused.
    setFocus(Qt::OtherFocusReason);
    show();
}

bool AppWindow::isKeyWindow() const {
    return g_keyWindow == this;
}

// The old root gets a disappear transition, its whole presented chain is hidden, and it is deleted
// later. The new root is parented to the window, fills it, and appears between its own transition
// calls.
void AppWindow::setRootViewController(ViewController *root) {
    // Setting the same root again runs no transitions at all.
    if (root == m_root)
        return;
    ViewController *old = m_root;
    m_root = root;
    if (old) {
        old->beginAppearanceTransition(false, false);
        // Whatever it presented goes with it and must not stay over the new root.
        for (ViewController *shown = old; shown; shown = shown->presentedViewController()) {
            if (shown->isViewLoaded())
                shown->view()->hide();
        }
        old->endAppearanceTransition();
        // The old root may be the caller (a login completion, a log-out button).
        old->deleteLater();
    }
    if (!root)
        return;
    // Parenting the controller to the window makes the window its owner.
    root->setParent(this);
    QWidget *view = root->view();
    view->setParent(this);
    view->setGeometry(rect());
    root->beginAppearanceTransition(true, false);
    view->show();
    // Lowered below every sibling, so overlays and presented screens already in the window stay
    // above the new root.
    view->lower();
    keepStatusBarOnTop();
    root->endAppearanceTransition();
}

// A null overlay is ignored; otherwise it is reparented and raised, and the strip is then put back
// above it.
void AppWindow::addOverlay(QWidget *overlay) {
    if (!overlay)
        return;
    overlay->setParent(this);
    overlay->show();
    overlay->raise();
    keepStatusBarOnTop();
}

void AppWindow::keepStatusBarOnTop() {
    if (m_statusBar)
        m_statusBar->raise();
}

QPixmap AppWindow::snapshot() {
    // Sized in pixels (750x1334 for 375x667@2) with the device pixel ratio set, so rendering in
    // points fills it. The black fill stands in for the window background.
    QPixmap pixmap(m_profile.pixelSize());
    pixmap.setDevicePixelRatio(m_profile.scale);
    pixmap.fill(Qt::black);
    render(&pixmap);
    return pixmap;
}

// Counts only a visible child whose geometry spans the whole window, skipping the strip, screen
// views and mouse-transparent widgets such as text tips. A smaller popup does not count.
bool AppWindow::isCoveredByOverlay() const {
    for (const QObject *child : children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (!widget || widget == m_statusBar || !widget->isVisibleTo(this) ||
            ViewController::isScreenView(widget) ||
            widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (widget->geometry().contains(rect()))
            return true;
    }
    return false;
}

bool AppWindow::isBackKey(const QKeyEvent *event) {
    // The keypad flag is masked out, so the same keys on the keypad count too.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
           (event->key() == Qt::Key_Left && modifiers == Qt::AltModifier);
}

void AppWindow::keyPressEvent(QKeyEvent *event) {
    if (isBackKey(event) && !isCoveredByOverlay()) {
        // Escape first closes a keyboard that is up, as its hide key would.
        const bool keyboardClosed = event->key() == Qt::Key_Escape && dismissInputView(this);
        // When neither the keyboard nor the root takes the key, it falls through to QWidget, which
        // ignores it.
        if (keyboardClosed || (m_root && m_root->goBackByKey())) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void AppWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only screen views are stretched to the window; overlays keep their own geometry.
    m_statusBar->setGeometry(0, 0, width(), kStatusBarHeight);
    // The root screen and the screens presented over it fill the window.
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && ViewController::isScreenView(widget))
            widget->setGeometry(rect());
    }
}

void AppWindow::childEvent(QChildEvent *event) {
    QWidget::childEvent(event);
    // While the strip itself is being constructed m_statusBar is still null, which is why the
    // check is needed.
    if (event->added() && event->child() != m_statusBar && m_statusBar)
        m_statusBar->raise();
    // Screens and overlays that hide with the focus give it back to the window.
    if (event->child()->isWidgetType()) {
        // Filters are added and removed as widgets come and go, so only current children are
        // watched.
        if (event->added())
            event->child()->installEventFilter(this);
        else if (event->removed())
            event->child()->removeEventFilter(this);
    }
}

bool AppWindow::eventFilter(QObject *watched, QEvent *event) {
    // Filters only direct children, and those were only ever installed on widgets, so the cast
    // holds. A child that has moved to another parent is ignored.
    if (event->type() == QEvent::Hide && watched->parent() == this)
        handFocusToWindow(static_cast<QWidget *>(watched));
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrune
