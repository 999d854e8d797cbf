/*
 * Implements ViewController. The screen's view is built lazily on first use, and balanced will/did
 * appearance callbacks come from paired begin and end transition calls. Modal presentation slides
 * a child screen's view up over the window. At most one screen is presented at a time; the
 * presented screen becomes a QObject child of its presenter and is deleted after dismissal.
 * Completions run only after both controllers have finished their transitions.
 */
#include "platform/view_controller.h"

#include <QDebug>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include "platform/app_window.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"

namespace kestrune {

namespace {
constexpr int kPresentationMs = 300;
const char kScreenViewProperty[] = "kestrune_screenView";

void markScreenView(QWidget *view) {
    view->setProperty(kScreenViewProperty, true);
}
} // namespace

// Root views of screens are recognised by the dynamic property that markScreenView sets when the
// view is built.
bool ViewController::isScreenView(const QWidget *widget) {
    return widget && widget->property(kScreenViewProperty).toBool();
}

ViewController::ViewController(QObject *parent) : QObject(parent) {}

// The view is not a QObject child of the controller, so it is deleted explicitly. Null pointers
// make either delete a no-op.
ViewController::~ViewController() {
    delete m_presented.data();
    delete m_view.data();
}

QWidget *ViewController::view() {
    // loadView and viewDidLoad run once per built view. If the view is destroyed elsewhere, the
    // guarded pointer resets and the next call builds a new one.
    if (!m_view) {
        m_view = loadView();
        markScreenView(m_view);
        viewDidLoad();
    }
    return m_view;
}

QWidget *ViewController::loadView() {
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    // New views start at the current device profile's size.
    view->resize(DeviceProfile::current().size());
    return view;
}

void ViewController::viewDidLoad() {
    configView();
}

bool ViewController::goBackByKey() {
    // The back key goes only to a presented screen that is not being dismissed. With nothing
    // presented, false is returned.
    return m_presented && !m_dismissing && m_presented->goBackByKey();
}
void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}
void ViewController::forwardAppearance(bool, bool, bool) {}

void ViewController::setTitle(const QString &title) {
    m_title = title;
    navigationItem()->setTitle(title);
    emit titleChanged(title);
}

NavigationItem *ViewController::navigationItem() {
    if (!m_navigationItem)
        m_navigationItem = new NavigationItem(this);
    return m_navigationItem;
}

NavigationController *ViewController::navigationController() const {
    return m_navigationController.data();
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // A request for the state already held is ignored, unless a transition is running. For
    // example, appearing while already visible does nothing, but reversing mid-transition
    // proceeds.
    if (!m_inTransition && appearing == m_visible)
        return;
    m_inTransition = true;
    m_transitionAppearing = appearing;
    m_transitionAnimated = animated;
    m_visible = appearing;
    // The view is built first so that viewWillAppear always sees a loaded view.
    view();
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    forwardAppearance(appearing, true, animated);
}

void ViewController::endAppearanceTransition() {
    // An end without a matching begin is ignored, so did-callbacks never fire twice.
    if (!m_inTransition)
        return;
    m_inTransition = false;
    if (m_transitionAppearing)
        viewDidAppear(m_transitionAnimated);
    else
        viewDidDisappear(m_transitionAnimated);
    forwardAppearance(m_transitionAppearing, false, m_transitionAnimated);
}

ViewController *ViewController::presentingViewController() const {
    // A screen inside a navigation stack reports the stack's presenter.
    if (m_presenting)
        return m_presenting;
    if (m_navigationController)
        return m_navigationController->presentingViewController();
    return nullptr;
}

bool ViewController::presentViewController(ViewController *screen, bool animated,
                                           std::function<void()> completion) {
    if (!screen || screen == this)
        return false;
    // A second presentation is refused, and the offered screen is scheduled for deletion, so
    // callers must not use it after a false return.
    if (m_presented) {
        qWarning() << "a screen is already presented; the new presentation is refused";
        screen->deleteLater();
        return false;
    }
    // The presenter's view is not built just to find a window; the key window is used instead.
    AppWindow *window = isViewLoaded() ? qobject_cast<AppWindow *>(view()->window()) : nullptr;
    if (!window)
        window = AppWindow::keyWindow();

    m_presented = screen;
    // As a QObject child, the presented screen is destroyed along with its presenter.
    screen->setParent(this);
    screen->m_presenting = this;

    QWidget *shown = screen->view();
    shown->setParent(window);
    const QRect full = window->rect();
    shown->setGeometry(full);
    // The presenter gets will-disappear before the new screen gets will-appear.
    beginAppearanceTransition(false, animated);
    screen->beginAppearanceTransition(true, animated);
    shown->show();
    shown->raise();
    window->keepStatusBarOnTop();

    QPointer<ViewController> self(this);
    QPointer<ViewController> presented(screen);
    auto done = [self, presented, completion] {
        if (presented)
            presented->endAppearanceTransition();
        if (self)
            self->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (!animated) {
        done();
        return true;
    }
    // The view starts just below the window's bottom edge and slides up in 300 ms. The slide is
    // connected with the screen as context, so done never runs if the screen is deleted mid-slide.
    shown->move(0, full.height());
    auto *slide = new QPropertyAnimation(shown, "pos", shown);
    slide->setDuration(kPresentationMs);
    slide->setStartValue(QPoint(0, full.height()));
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(slide, &QPropertyAnimation::finished, screen, done);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
    // A screen with nothing presented forwards the dismiss to its presenter, so a presented screen
    // can dismiss itself. With no presenter, the completion runs at once.
    if (!m_presented) {
        if (ViewController *presenter = presentingViewController()) {
            presenter->dismissViewControllerAnimated(animated, std::move(completion));
            return;
        }
        if (completion)
            completion();
        return;
    }
    if (m_dismissing)
        return;
    m_dismissing = true;
    ViewController *screen = m_presented;
    screen->beginAppearanceTransition(false, animated);
    beginAppearanceTransition(true, animated);

    QPointer<ViewController> self(this);
    QPointer<ViewController> presented(screen);
    auto done = [self, presented, completion] {
        if (presented) {
            presented->endAppearanceTransition();
            // The view is hidden before deleteLater, so it leaves the window at once rather than
            // staying visible until the deferred delete.
            if (presented->isViewLoaded())
                presented->view()->hide();
            presented->deleteLater();
        }
        if (self) {
            self->m_dismissing = false;
            self->m_presented = nullptr;
            self->endAppearanceTransition();
        }
        if (completion)
            completion();
    };
    if (!animated || !screen->isViewLoaded()) {
        // Deferred, so that a dismiss called from the presented screen's own code
        // returns before the screen goes.
        QTimer::singleShot(0, this, done);
        return;
    }
    QWidget *shown = screen->view();
    auto *slide = new QPropertyAnimation(shown, "pos", shown);
    slide->setDuration(kPresentationMs);
    slide->setStartValue(shown->pos());
    // The slide ends just below the parent's bottom edge, or uses the view's own height when it
    // has no parent.
    slide->setEndValue(
        QPoint(0, shown->parentWidget() ? shown->parentWidget()->height() : shown->height()));
    slide->setEasingCurve(QEasingCurve::InCubic);
    QObject::connect(slide, &QPropertyAnimation::finished, this, done);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kestrune
