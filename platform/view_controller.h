#pragma once

// The base of every screen. A screen owns one view (a QWidget built on first use of
// view()), a title and a navigation item. Subclasses build their views in code in
// configView(), which the default viewDidLoad() calls, and react to the appearance hooks.
//
// Ownership: a screen pushed on a NavigationController, set as a window's root or
// presented belongs to that container, which destroys it when it leaves (never while
// code of the screen may still be on the stack). Asynchronous callbacks that may
// outlive a screen must hold it in a QPointer and check it.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kestrune {

class NavigationController;
class NavigationItem;

class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    // The screen's view, built (loadView, then viewDidLoad) on first use.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // Setting the title also sets the navigation item's title.
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    NavigationItem *navigationItem();

    // The navigation stack this screen is on (or, for a kept screen, was last on).
    NavigationController *navigationController() const;

    // Modal presentation of another screen (usually a NavigationController with its own
    // stack) over the whole window, sliding up. Takes ownership of `screen`. A second
    // presentation while one shows (or is being dismissed) is refused: it returns false
    // and the refused screen is destroyed later.
    bool presentViewController(ViewController *screen, bool animated,
                               std::function<void()> completion = {});
    // Called on the presenter or on the presented screen: slides the presented screen
    // down, destroys it, then runs the completion.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const { return m_presented; }
    // The screen that presented this one, or the one that presented its navigation stack.
    ViewController *presentingViewController() const;

    // Appearance transitions, driven by the containers (window root, navigation stack,
    // presentation). They call the hooks below; containers forward them to children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isAppearing() const { return m_visible; }

    // Whether the widget is the view of a screen (not an overlay laid over screens).
    static bool isScreenView(const QWidget *widget);

    // Escape and Alt+Left, for desktop users: go back one screen where the bar shows a back
    // button, in the screen presented on top if there is one. Returns whether it went back.
    virtual bool goBackByKey();

signals:
    void titleChanged(const QString &title);

protected:
    // Makes the view; the default is a plain white widget.
    virtual QWidget *loadView();
    // Called once after the view is made; the default calls configView().
    virtual void viewDidLoad();
    // Builds the screen's controls in code.
    virtual void configView() {}
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);

    // For containers: forwards appearance transitions to the visible child.
    virtual void forwardAppearance(bool appearing, bool begin, bool animated);

private:
    friend class NavigationController;

    QPointer<QWidget> m_view;
    QString m_title;
    NavigationItem *m_navigationItem = nullptr;
    QPointer<NavigationController> m_navigationController;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    bool m_dismissing = false;
    bool m_visible = false;
    bool m_inTransition = false;
    bool m_transitionAppearing = false;
    bool m_transitionAnimated = false;
};

} // namespace kestrune
