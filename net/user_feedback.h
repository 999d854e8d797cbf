#pragma once

// Transient user feedback shared by every screen and by the server client: the error
// text of a failure, HUD spinners and 1-second text tips, and the status-bar banner.
// All calls are main-thread only.

#include <optional>

#include <QString>
#include <QStringList>

#include "net/net_error.h"
#include "platform/status_banner.h"

class QWidget;

namespace kestrune {

// The error text: none without an error or details; else "msg" (unless null), else
// "NSLocalizedDescription", else the empty text.
std::optional<QString> tipFromError(const std::optional<NetError> &error);

// Shows the error text as a HUD tip; while a banner shows it only logs and returns false.
bool showError(const std::optional<NetError> &error);

// Spinner over the view (the key window when null); the caller hides it.
QWidget *showHUDAtView(QWidget *view);
void hideHUD(QWidget *hud);

// A 1-second text tip over the key window; an empty text shows nothing.
void showHudTipStr(const QString &text);

void showStatusBarQueryStr(const QString &text);
void showStatusBarSuccessStr(const QString &text);
void showStatusBarError(const std::optional<NetError> &error);
void showStatusBarProgress(float fraction);
void hideStatusBarProgress();
bool isStatusBarShowing();

// The log line written instead of a HUD tip while a banner shows.
inline constexpr const char *kErrorHiddenByBannerLog =
    "如果statusBar上面正在显示信息，则不再用hud显示error";

// What the banner shows now (text, style, activity indicator, progress, visibility).
BannerState currentStatusBar();
// The texts of the text tips over the key window that are not fading out, oldest first.
QStringList visibleHudTips();
// Hides the banner at once, drops deferred banners and removes every HUD of the key
// window (for tests, between cases).
void resetUserFeedback();

// Ends text editing anywhere in the view tree (depth first, then the view itself).
void findResignFirstResponder(QWidget *view);

} // namespace kestrune
