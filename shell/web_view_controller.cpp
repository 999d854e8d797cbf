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
    webView_ = new QWebEngineView(view());
    auto *page = new WebOnlyPage(webView_);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    webView_->setPage(page);
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);
}

void WebViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The address is taken as it stands; one that is not a web address loads nothing.
    const QUrl url(urlStr_);
    if (isLoadableAddress(url))
        webView_->load(url);
}

} // namespace kestrune
