#include "shell/web_view_controller.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kestrune {

namespace {

class WebOnlyPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override {
        return WebViewController::isLoadableAddress(url);
    }
};

} // namespace

WebViewController::WebViewController(QObject *parent) : ViewController(parent) {}

bool WebViewController::isLoadableAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void WebViewController::configView() {
    m_webView = new QWebEngineView(view());
    auto *page = new WebOnlyPage(m_webView);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_webView->setPage(page);
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);
}

void WebViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The address is taken as it stands; one that is not a web address loads nothing.
    const QUrl url(m_urlStr);
    if (isLoadableAddress(url))
        m_webView->load(url);
}

} // namespace kestrune
