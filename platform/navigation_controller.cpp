/*
 * Keeps a stack of screens under a navigation bar and moves between them with a slide. Screens
 * become QObject children through adopt, and the stack holds guarded pointers, so a deleted screen
 * drops out of it. Screens that leave the stack are deleted later from the event loop, unless they
 * are pushed again or held in the hang slot. Each push, pop or replacement goes through
 * transition, which runs the appearance hooks and stores a finishing step; that step runs at once
 * or after the slide animation. Every public change first calls finishTransition so that a running
 * slide ends before the stack changes.
 */
#include "platform/navigation_controller.h"

#include <QDebug>
#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "platform/focus_release.h"
#include "platform/navigation_bar.h"
#include "platform/navigation_item.h"

namespace kestrune {

NavigationController::NavigationController(ViewController *root, QObject *parent)
    : ViewController(parent) {
    if (root) {
        // The view is not loaded yet, so adopt attaches nothing here; configView does that later.
        adopt(root);
        m_stack.append(root);
    }
}

NavigationController::~NavigationController() {
    // The animations stop first so that none of them keeps moving a view that is about to be
    // deleted.
    if (m_transition)
        m_transition->stop();
    if (m_barAnimation)
        m_barAnimation->stop();
    // Screens before the view their views live in; each exactly once (the kept screen
    // may be on the stack too).
    const auto screens = findChildren<ViewController *>(Qt::FindDirectChildrenOnly);
    // The list is taken before any deletion, so the deletions do not disturb the walk.
    for (ViewController *screen : screens)
        delete screen;
}

void NavigationController::adopt(ViewController *screen, bool attach) {
    // A screen taken over from another stack leaves that stack and its slot, so that
    // exactly one controller owns it.
    if (NavigationController *previous = screen->m_navigationController;
        previous && previous != this)
        previous->forget(screen);
    screen->setParent(this);
    screen->m_navigationController = this;
    // With attach false the screen is only owned, and its view stays unattached.
    if (attach && isViewLoaded())
        attachView(screen);
}

void NavigationController::attachView(ViewController *screen) {
    QWidget *v = screen->view();
    // The view is hidden on arrival so that only the transition decides which screen shows. The
    // bar is raised afterwards so it stays above every screen view.
    if (v->parentWidget() != view()) {
        v->hide();
        v->setParent(view());
    }
    if (m_bar)
        m_bar->raise();
}

void NavigationController::configView() {
    QWidget *v = view();
    // Resizes of this view reach eventFilter, which lays the screens out again.
    v->installEventFilter(this);
    m_bar = new NavigationBar(v);
    connect(m_bar, &NavigationBar::backTapped, this, [this] { popViewControllerAnimated(true); });
    for (const auto &screen : std::as_const(m_stack)) {
        if (screen)
            attachView(screen);
    }
    // Only the top screen is shown; the others stay hidden under it.
    if (ViewController *top = topViewController())
        top->view()->show();
    layoutContent();
    updateBar();
}

QRect NavigationController::contentRect() const {
    if (!isViewLoaded())
        return {};
    // E.g. a 640-high view gives content starting at y 64 and 576 high while the bar shows.
    const QRect all = const_cast<NavigationController *>(this)->view()->rect();
    if (m_barHidden)
        return all;
    return all.adjusted(0, NavigationBar::kTotalHeight, 0, 0);
}

void NavigationController::layoutContent() {
    if (!isViewLoaded() || !m_bar)
        return;
    const int w = view()->width();
    // A hidden bar sits just above the top edge, so an animated show slides down from there.
    m_bar->setGeometry(0, m_barHidden ? -NavigationBar::kTotalHeight : 0, w,
                       NavigationBar::kTotalHeight);
    m_bar->setVisible(!m_barHidden);
    m_bar->raise();
    if (m_transitioning)
        return; // the slide places the screens; its end lays them out
    for (const auto &screen : std::as_const(m_stack)) {
        if (screen && screen->isViewLoaded())
            screen->view()->setGeometry(contentRect());
    }
    m_bar->raise();
}

bool NavigationController::eventFilter(QObject *watched, QEvent *event) {
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        // The slides' end places were taken from the old size: a running slide ends at
        // once and the screens take the places of the new size.
        if (m_transition)
            finishTransition();
        if (m_barAnimation)
            m_barAnimation->stop(); // deletes it
        if (!m_transitioning)
            layoutContent();
    }
    return ViewController::eventFilter(watched, event);
}

QVector<ViewController *> NavigationController::viewControllers() const {
    QVector<ViewController *> screens;
    // Null entries, left by screens deleted elsewhere, are skipped here and in topViewController.
    for (const auto &screen : m_stack) {
        if (screen)
            screens.append(screen);
    }
    return screens;
}

ViewController *NavigationController::topViewController() const {
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

bool NavigationController::contains(const ViewController *screen) const {
    for (const auto &s : m_stack) {
        if (s == screen)
            return true;
    }
    return false;
}

void NavigationController::pushViewController(ViewController *screen, bool animated) {
    if (!screen)
        return;
    if (contains(screen)) {
        qWarning() << "pushing a screen that is already on the stack is ignored";
        return;
    }
    // Ends any running slide first so that its finishing step sees the old stack.
    finishTransition();
    ViewController *from = topViewController();
    adopt(screen);
    m_stack.append(screen);
    transition(from, screen, true, animated);
}

ViewController *NavigationController::popViewControllerAnimated(bool animated) {
    finishTransition();
    // The root is never popped; nullptr tells the caller that nothing happened.
    if (viewControllers().size() <= 1)
        return nullptr;
    // The popped screen is released once the transition ends, unless it has been pushed again by
    // then.
    ViewController *from = m_stack.takeLast();
    transition(from, topViewController(), false, animated);
    return from;
}

void NavigationController::popToRootViewControllerAnimated(bool animated) {
    finishTransition();
    const auto screens = viewControllers();
    if (screens.size() <= 1)
        return;
    ViewController *from = screens.last();
    m_stack = {screens.first()};
    // Screens between the root and the top are released now. The top one is released by the
    // transition's finishing step.
    for (int i = 1; i + 1 < screens.size(); ++i)
        releaseLater(screens[i]);
    transition(from, screens.first(), false, animated);
}

void NavigationController::setViewControllers(const QVector<ViewController *> &screens) {
    finishTransition();
    const auto old = viewControllers();
    ViewController *from = topViewController();
    m_stack.clear();
    for (ViewController *screen : screens) {
        if (screen && !contains(screen)) {
            adopt(screen);
            m_stack.append(screen);
        }
    }
    ViewController *to = topViewController();
    if (from != to) {
        // A new top arrives without animation, as if it had been pushed.
        transition(from, to, true, false);
    } else {
        // When the top is the same, only the bar and the listeners need the news.
        updateBar();
        emit stackChanged();
    }
    for (ViewController *screen : old) {
        if (!contains(screen)) {
            // Views of dropped screens are hidden at once; the screens themselves are deleted
            // later.
            if (screen->isViewLoaded())
                screen->view()->hide();
            releaseLater(screen);
        }
    }
}

void NavigationController::transition(ViewController *from, ViewController *to, bool forward,
                                      bool animated) {
    // Set before the hooks run: a screen that hides or shows the bar in viewWillAppear
    // must not move the views that are about to slide.
    m_transitioning = true;
    const bool onScreen = isAppearing();
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    updateBar();
    if (!isViewLoaded()) {
        // Nothing is drawn yet: the views are attached when the view loads.
        m_transitioning = false;
        if (onScreen) {
            if (from)
                from->endAppearanceTransition();
            if (to)
                to->endAppearanceTransition();
        }
        if (from && !contains(from))
            releaseLater(from);
        emit stackChanged();
        return;
    }

    const QRect content = contentRect();
    if (to) {
        // The incoming view is placed and shown before the slide. A pushed view goes on top, while
        // a view being returned to goes under the outgoing one.
        attachView(to);
        to->view()->setGeometry(content);
        to->view()->show();
        if (from && from->isViewLoaded()) {
            if (forward)
                to->view()->raise();
            else
                to->view()->stackUnder(from->view());
        }
        m_bar->raise();
    }

    QPointer<ViewController> fromP(from);
    QPointer<ViewController> toP(to);
    // The step captures guarded pointers, since either screen may be deleted before it runs.
    m_finishTransition = [this, fromP, toP, onScreen] {
        m_transitioning = false;
        // The outgoing view is hidden only if it is not the top again, and the focus is handed off
        // through handFocusToWindow before it is hidden.
        if (fromP && fromP->isViewLoaded() && fromP != topViewController()) {
            handFocusToWindow(fromP->view());
            fromP->view()->hide();
            fromP->view()->setGeometry(contentRect());
        }
        if (toP && toP->isViewLoaded())
            toP->view()->setGeometry(contentRect());
        // While a bar animation runs, the end of that animation lays the screens out instead.
        if (!m_barAnimation || m_barAnimation->state() != QAbstractAnimation::Running)
            layoutContent();
        if (onScreen) {
            if (fromP)
                fromP->endAppearanceTransition();
            if (toP)
                toP->endAppearanceTransition();
        }
        if (fromP && !contains(fromP))
            releaseLater(fromP);
        emit stackChanged();
    };

    // Without animation, or when a side is missing or its view is not loaded, the step runs at
    // once.
    if (!animated || !from || !to || !from->isViewLoaded()) {
        finishTransition();
        return;
    }

    // Slide: the incoming screen from the right over the outgoing one, which moves a
    // third of the way left; back is the same in reverse.
    const int w = content.width();
    const QPoint origin = content.topLeft();
    const QPoint right = origin + QPoint(w, 0);
    // E.g. for content 375 wide at x 0, a push moves the new view from 375 to 0 and the old one
    // from 0 to -125; a pop does the opposite.
    const QPoint behind = origin - QPoint(w / 3, 0);
    auto *group = new QParallelAnimationGroup(this);
    auto slide = [group](QWidget *v, QPoint start, QPoint end) {
        auto *a = new QPropertyAnimation(v, "pos", group);
        a->setDuration(kTransitionMs);
        a->setStartValue(start);
        a->setEndValue(end);
        a->setEasingCurve(QEasingCurve::OutCubic);
        group->addAnimation(a);
    };
    if (forward) {
        slide(to->view(), right, origin);
        slide(from->view(), origin, behind);
    } else {
        slide(to->view(), behind, origin);
        slide(from->view(), origin, right);
    }
    // Moved before the group starts so the first frame does not show the view at its content
    // position.
    to->view()->move(forward ? right : behind);
    m_transition = group;
    connect(group, &QAbstractAnimation::finished, this, &NavigationController::finishTransition);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationController::finishTransition() {
    if (m_transition) {
        QAbstractAnimation *running = m_transition;
        m_transition = nullptr;
        // Disconnected and cleared before stopping, so the group's signals cannot call back into
        // this method.
        disconnect(running, nullptr, this, nullptr);
        running->stop(); // deletes it
    }
    // The step is taken out before it runs, so it runs at most once, even if it ends up calling
    // finishTransition itself.
    if (auto finish = std::exchange(m_finishTransition, nullptr))
        finish();
}

bool NavigationController::goBackByKey() {
    // A presented screen handles the key first.
    if (presentedViewController())
        return ViewController::goBackByKey();
    if (!m_bar || m_barHidden || !m_bar->backButton()->isVisibleTo(m_bar))
        return false;
    return popViewControllerAnimated(true) != nullptr;
}

void NavigationController::updateBar() {
    if (!m_bar)
        return;
    ViewController *top = topViewController();
    // A back button is offered whenever more than one screen is on the stack.
    m_bar->showItem(top ? top->navigationItem() : nullptr, viewControllers().size() > 1);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == m_barHidden)
        return;
    // The value is stored even without a view, so the layout in configView applies it later.
    m_barHidden = hidden;
    if (!isViewLoaded() || !m_bar)
        return;
    if (m_barAnimation)
        m_barAnimation->stop();
    if (!animated) {
        layoutContent();
        return;
    }
    const int w = view()->width();
    const QRect barShown(0, 0, w, NavigationBar::kTotalHeight);
    // Neither animation has a start value, so both run from the current geometry, which for a
    // hidden bar lies above the top edge.
    const QRect barGone = barShown.translated(0, -NavigationBar::kTotalHeight);
    m_bar->show();
    auto *group = new QParallelAnimationGroup(this);
    auto *barSlide = new QPropertyAnimation(m_bar, "geometry", group);
    barSlide->setDuration(kTransitionMs);
    barSlide->setEndValue(hidden ? barGone : barShown);
    group->addAnimation(barSlide);
    ViewController *top = topViewController();
    // During a slide the screens belong to the transition, so only the bar moves.
    if (top && top->isViewLoaded() && !m_transitioning) {
        auto *grow = new QPropertyAnimation(top->view(), "geometry", group);
        grow->setDuration(kTransitionMs);
        grow->setEndValue(contentRect());
        group->addAnimation(grow);
    }
    // The group deletes itself when it stops, so the guard is cleared here and the screens are
    // laid out at their final places.
    connect(group, &QAbstractAnimation::finished, this, [this] {
        m_barAnimation = nullptr;
        if (!m_transitioning)
            layoutContent();
    });
    m_barAnimation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationController::setHangViewController(ViewController *screen) {
    ViewController *old = m_hang;
    if (old == screen)
        return;
    m_hang = screen;
    if (screen && screen->parent() != this)
        adopt(screen, false); // its view loads when it is pushed
    // A replaced screen that is not on the stack is released; releaseLater skips it if it has been
    // taken again by then.
    if (old && !contains(old))
        releaseLater(old);
}

void NavigationController::forget(ViewController *screen) {
    m_stack.removeAll(QPointer<ViewController>(screen));
    if (m_hang == screen)
        m_hang = nullptr;
    // The bar is updated because the top screen or the screen count may have changed.
    updateBar();
}

void NavigationController::releaseLater(ViewController *screen) {
    // From the event loop, since the screen may be the caller; and only if nothing took
    // it again meanwhile (pushed anew or kept in the slot).
    QPointer<ViewController> p(screen);
    QTimer::singleShot(0, this, [this, p] {
        // The screen is deleted only while it is still a child of this controller, so a screen
        // adopted by another controller meanwhile is left alone.
        if (p && !contains(p) && m_hang != p && p->parent() == this)
            delete p.data();
    });
}

void NavigationController::forwardAppearance(bool appearing, bool begin, bool animated) {
    // Only the top screen hears the controller's own appearance changes.
    ViewController *top = topViewController();
    if (!top)
        return;
    if (begin)
        top->beginAppearanceTransition(appearing, animated);
    else
        top->endAppearanceTransition();
}

} // namespace kestrune
