/*
 * Builds the content of a screen that shows one web address. configView fills the view with one of
 * two things. If webEngineStartProblem reports a problem, it shows a centred notice. Otherwise it
 * shows a QWebEngineView whose page refuses every navigation that isLoadableAddress rejects.
 * viewDidLoad then loads the stored address only when a web view exists and the address passes the
 * same check. The controller filters events on the web view and on each widget later added to it,
 * so back keys pressed inside the page reach the AppWindow first.
 */
#include "shell/web_view_controller.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/app_window.h"
#include "platform/label.h"
#include "platform/theme.h"
#include "shell/web_engine_startup.h"

namespace kestrune {

namespace {

// Warnings about the web engine are logged under this named category, so they can be enabled or
// silenced apart from other output.
Q_LOGGING_CATEGORY(lcWebPage, "kestrune.webpage")

// What the screen shows when the web engine cannot start.
QWidget *makeErrorView(QWidget *parent) {
    // The notice belongs to parent. The stretches above and below centre the two labels
    // vertically, and the 20-pixel side margins keep the text off the screen edges.
    auto *notice = new QWidget(parent);
    auto *layout = new QVBoxLayout(notice);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->addStretch();
    auto *headline = new Label(QStringLiteral("网页无法打开"), notice);
    headline->setFont(boldSystemFont(17));
    headline->setTextAlignment(Qt::AlignCenter);
    layout->addWidget(headline);
    auto *detail = new Label(QStringLiteral("本机无法启动网页组件，请返回。"), notice);
    detail->setFont(systemFont(14));
    detail->setTextColor(greyColor());
    detail->setTextAlignment(Qt::AlignCenter);
    detail->setNumberOfLines(0);
    layout->addWidget(detail);
    layout->addStretch();
    return notice;
}

class WebOnlyPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Every navigation the page attempts is allowed only when its target passes isLoadableAddress.
    // The navigation type and main-frame flag are not consulted, so frames inside the page obey
    // the same rule.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override {
        return WebViewController::isLoadableAddress(url);
    }
};

} // namespace

WebViewController::WebViewController(QObject *parent) : ViewController(parent) {}

// The URL must be valid, must have a non-empty host, and must use http or https in any letter
// case. A file address, a mailto address, or an https address with no host all fail.
bool WebViewController::isLoadableAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void WebViewController::configView() {
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty problem text means the engine can start. Any other text is logged, and the notice
    // replaces the web view, so m_webView stays null and viewDidLoad loads nothing.
    const QString problem = webEngineStartProblem();
    if (!problem.isEmpty()) {
        qCWarning(lcWebPage).noquote() << "no web page:" << problem;
        m_errorView = makeErrorView(view());
        layout->addWidget(m_errorView);
        return;
    }
    m_webView = new QWebEngineView(view());
    // The page is parented to the web view, so it is deleted along with it.
    auto *page = new WebOnlyPage(m_webView);
    QWebEngineSettings *settings = page->settings();
    // Clearing both attributes keeps content in the page from reading local files, and keeps local
    // content from reaching remote addresses.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_webView->setPage(page);
    m_webView->installEventFilter(this); // its drawing view comes later, as a child
    layout->addWidget(m_webView);
}

// When a widget becomes a child of the web view, it receives this filter too, because the engine's
// drawing widget appears after configView and is the one that gets key presses. A back key in any
// filtered child is offered to the window first. The event is marked ignored before sending, so
// isAccepted afterwards shows whether the window used it. Only then is the event consumed here.
bool WebViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_webView && event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (watched != m_webView && event->type() == QEvent::KeyPress &&
               AppWindow::isBackKey(static_cast<QKeyEvent *>(event))) {
        if (auto *window = qobject_cast<AppWindow *>(view()->window())) {
            event->ignore();
            QCoreApplication::sendEvent(window, event);
            if (event->isAccepted())
                return true;
        }
    }
    // Anything else goes on as the base class decides. This includes back keys the window left
    // unaccepted, and back keys pressed when the top window is not an AppWindow.
    return ViewController::eventFilter(watched, event);
}

void WebViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The address is taken as it stands; one that is not a web address loads nothing.
    const QUrl url(m_urlStr);
    // m_webView is null when the engine could not start, and the QPointer also reads null once the
    // view is destroyed, so both cases skip loading.
    if (m_webView && isLoadableAddress(url))
        m_webView->load(url);
}

} // namespace kestrune
