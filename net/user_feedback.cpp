/*
 * Routes transient feedback through two shared widgets: the Hud overlays of the key window and the
 * single StatusBanner instance. Errors go through tipFromError into either a HUD tip or an error
 * banner. showError gives way when a banner is already showing. The banner calls differ only in
 * indicator, style and clear time, and they defer a new text behind a banner on show. The
 * remaining functions read back or clear this state, or release keyboard focus.
 */
#include "net/user_feedback.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include "platform/app_window.h"
#include "platform/hud.h"
#include "platform/status_banner.h"

namespace kestrune {

namespace {

// Display times in milliseconds. A banner that replaces one on show waits kDeferMs and then stays
// kReplacementMs, whatever its own time.
constexpr int kTipMs = 1000;
constexpr int kSuccessMs = 1000;
constexpr int kErrorMs = 1500;
constexpr int kDeferMs = 500;
constexpr int kReplacementMs = 1500;

bool isNullValue(const QVariant &v) {
    return !v.isValid() || v.typeId() == QMetaType::Nullptr || v.isNull();
}

// A non-text "msg" is shown by its text form; containers as compact JSON.
QString textForm(const QVariant &v) {
    // Maps and lists are kept out of the string conversion so they reach the JSON form; a number
    // such as 42 comes out as "42".
    if (v.canConvert<QString>() && v.typeId() != QMetaType::QVariantMap &&
        v.typeId() != QMetaType::QVariantList) {
        return v.toString();
    }
    // A list becomes a JSON array. Any other value becomes an object from toMap, so the map
    // {"a":1} gives {"a":1}.
    const QJsonDocument doc = v.typeId() == QMetaType::QVariantList
                                  ? QJsonDocument::fromVariant(v)
                                  : QJsonDocument(QJsonObject::fromVariantMap(v.toMap()));
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

std::optional<QString> tipFromError(const std::optional<NetError> &error) {
    // No error, or an error without details, gives no text at all; callers turn that into the
    // empty text.
    if (!error || !error->hasDetails)
        return std::nullopt;
    const QVariantMap &details = error->details;
    const auto msg = details.constFind(QStringLiteral("msg"));
    // A null "msg" falls through, so {"msg": null, "NSLocalizedDescription": "x"} yields "x". With
    // neither key the result is an empty text rather than no text.
    if (msg != details.constEnd() && !isNullValue(*msg))
        return textForm(*msg);
    const auto description = details.constFind(QStringLiteral("NSLocalizedDescription"));
    if (description != details.constEnd())
        return description->toString();
    return QString();
}

bool showError(const std::optional<NetError> &error) {
    if (isStatusBarShowing()) {
        qInfo().noquote() << QString::fromUtf8(kErrorHiddenByBannerLog);
        return false;
    }
    // Returns true even when the text is empty and showHudTipStr shows nothing.
    showHudTipStr(tipFromError(error).value_or(QString()));
    return true;
}

QWidget *showHUDAtView(QWidget *view) {
    return Hud::showSpinner(view, true);
}

void hideHUD(QWidget *hud) {
    if (auto *h = qobject_cast<Hud *>(hud))
        h->hideAnimated(true);
}

void showHudTipStr(const QString &text) {
    if (text.isEmpty())
        return;
    Hud::showTip(nullptr, text, kTipMs);
}

void showStatusBarQueryStr(const QString &text) {
    auto &banner = StatusBanner::instance();
    banner.setActivityIndicator(true);
    // The clear time is 0 here, against 1000 for success and 1500 for errors, and only queries
    // turn the activity indicator on.
    banner.show(text, BannerStyle::Success, 0);
}

namespace {

// The deferral is decided now: with a banner showing, the new one waits half a second
// and then stays longer.
void showReplacing(const QString &text, BannerStyle style, int clearMs) {
    auto &banner = StatusBanner::instance();
    if (!banner.isShowing()) {
        banner.setActivityIndicator(false);
        banner.show(text, style, clearMs);
        return;
    }
    // Text and style are captured by value, but clearMs is not used. A success over a showing
    // banner therefore waits 500 ms and then stays 1500 ms instead of 1000.
    banner.runLater(kDeferMs, [text, style] {
        auto &b = StatusBanner::instance();
        b.setActivityIndicator(false);
        b.show(text, style, kReplacementMs);
    });
}

} // namespace

void showStatusBarSuccessStr(const QString &text) {
    showReplacing(text, BannerStyle::Success, kSuccessMs);
}

void showStatusBarError(const std::optional<NetError> &error) {
    showReplacing(tipFromError(error).value_or(QString()), BannerStyle::Error, kErrorMs);
}

void showStatusBarProgress(float fraction) {
    StatusBanner::instance().setProgress(fraction);
}

void hideStatusBarProgress() {
    StatusBanner::instance().setProgress(0);
}

bool isStatusBarShowing() {
    return StatusBanner::instance().isShowing();
}

BannerState currentStatusBar() {
    return StatusBanner::instance().state();
}

QStringList visibleHudTips() {
    QStringList tips;
    for (Hud *hud : Hud::hudsIn(AppWindow::existingKeyWindow())) {
        // Spinners and tips that are fading out are left out.
        if (hud->mode() == Hud::Mode::Text && !hud->isHiding())
            tips.append(hud->detailsText());
    }
    return tips;
}

void resetUserFeedback() {
    StatusBanner::instance().reset();
    for (Hud *hud : Hud::hudsIn(AppWindow::existingKeyWindow()))
        hud->hideAnimated(false);
}

void findResignFirstResponder(QWidget *view) {
    if (!view)
        return;
    for (QObject *child : view->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            findResignFirstResponder(w);
    }
    // Children are handled first. The focusWidget check also catches a view that is its window's
    // focus widget while the window itself is inactive.
    if (view->hasFocus() || (view->window() && view->window()->focusWidget() == view))
        view->clearFocus();
}

} // namespace kestrune
