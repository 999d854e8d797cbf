#pragma once

// The application window: a phone screen of the device profile's size in points,
// portrait, with a 20-point status-bar strip at the top that stays above everything.
// One window is the key window: HUDs, alerts, popups and the status-bar banner go there.
// As on a phone, no text field has the focus until the user taps one: the window keeps it
// at start and takes it back from whatever hides while holding it.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "platform/device_profile.h"

class QKeyEvent;

namespace kestrune {

class ViewController;

class AppWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusBarHeight = 20;

    explicit AppWindow(const DeviceProfile &profile = DeviceProfile::current(),
                       QWidget *parent = nullptr);
    ~AppWindow() override;

    // The key window. When no window was made key yet, a hidden one of the current
    // profile is made (and destroyed with the application), so feedback always has a
    // place to go.
    static AppWindow *keyWindow();
    // The key window, or null when there is none; never makes one.
    static AppWindow *existingKeyWindow();

    void makeKey();
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    const DeviceProfile &profile() const { return m_profile; }

    // Replaces the root screen; the window takes ownership. The old root is hidden at
    // once and destroyed from the event loop, so it may call this itself. Setting null
    // only removes the old root.
    void setRootViewController(ViewController *root);
    ViewController *rootViewController() const;

    // The status-bar strip (0, 0, width, 20); the banner draws over it.
    QWidget *statusBar() const { return m_statusBar; }

    // Adds an overlay (alert, popup, guide, HUD) above every screen and below the status
    // bar; the window owns it from now on. Shows it.
    void addOverlay(QWidget *overlay);
    // Puts the status-bar strip back on top after a child was raised.
    void keepStatusBarOnTop();

    // The window drawn at the device scale ("750 by 1334" for 375x667@2).
    QPixmap snapshot();

    // Whether something laid over the screens takes the input now (an alert, a sheet, a
    // popup list, a spinner, the guide, a picker): a full-window child that is no screen.
    bool isCoveredByOverlay() const;
    // Escape, or Alt+Left: the keys that go back one screen.
    static bool isBackKey(const QKeyEvent *event);

protected:
    void childEvent(QChildEvent *event) override;
    // Escape and Alt+Left go back one screen where a back button shows, unless an overlay
    // covers the screens (overlays answer the keys they take themselves). Escape closes a
    // keyboard that is up before it goes back.
    void keyPressEvent(QKeyEvent *event) override;
    // The screens and the status-bar strip follow the window's final size.
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DeviceProfile m_profile;
    QPointer<ViewController> m_root;
    QWidget *m_statusBar = nullptr;
};

} // namespace kestrune
