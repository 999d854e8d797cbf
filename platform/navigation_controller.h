#pragma once

// A stack of screens under a 44-point navigation bar (below the 20-point status-bar
// strip): theme background "#2aacff", white tint, bold 20-point white title, a back
// button without a title. Push and pop slide; the bar hides and shows animated.
//
// Ownership: the controller owns every screen on its stack and the screen in its kept
// slot (hangViewController). A screen that leaves the stack is destroyed from the event
// loop once nothing holds it: not while it is on the stack again or kept in the slot.

#include <QPointer>
#include <QVector>

#include "platform/view_controller.h"

class QAbstractAnimation;

namespace kestrune {

class NavigationBar;

class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 44;
    static constexpr int kTransitionMs = 300;

    explicit NavigationController(ViewController *root = nullptr, QObject *parent = nullptr);
    ~NavigationController() override;

    void pushViewController(ViewController *screen, bool animated);
    // Pops the top screen (never the root); returns it, or null when only the root is left.
    // The popped screen stays valid until the event loop runs.
    ViewController *popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    // Replaces the whole stack without animation; screens left out are released.
    void setViewControllers(const QVector<ViewController *> &screens);

    QVector<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    bool contains(const ViewController *screen) const;

    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    NavigationBar *navigationBar() const { return m_bar; }

    // The kept screen: alive while off the stack, shown again with the state it had
    // when pushed anew. Replacing or emptying the slot destroys the old screen unless it
    // is on the stack.
    ViewController *hangViewController() const { return m_hang; }
    void setHangViewController(ViewController *screen);

    // The area under the bar (or the whole view with the bar hidden), in view coordinates.
    QRect contentRect() const;
    bool isTransitioning() const { return m_transitioning; }

    // Pops the top screen when the bar shows its back button (as a tap on it would).
    bool goBackByKey() override;

signals:
    // After a push or pop finished (animation included).
    void stackChanged();

protected:
    void configView() override;
    void forwardAppearance(bool appearing, bool begin, bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adopt(ViewController *screen, bool attach = true);
    void forget(ViewController *screen);
    void releaseLater(ViewController *screen);
    void layoutContent();
    void attachView(ViewController *screen);
    void transition(ViewController *from, ViewController *to, bool forward, bool animated);
    void finishTransition();
    void updateBar();

    QVector<QPointer<ViewController>> m_stack;
    QPointer<ViewController> m_hang;
    NavigationBar *m_bar = nullptr;
    bool m_barHidden = false;
    bool m_transitioning = false;
    QPointer<QAbstractAnimation> m_transition;
    std::function<void()> m_finishTransition;
    QPointer<QAbstractAnimation> m_barAnimation;
};

} // namespace kestrune
