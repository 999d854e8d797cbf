#pragma once

#include <QPointer>
#include <QString>

#include "platform/view_controller.h"

#include <QWebEngineView>

namespace kestrune {

// Shows an advert's web page. Only "http" and "https" addresses are loaded, in the page
// and in every navigation from it; anything else leaves the web view empty. Web content
// never reads local files.
class WebViewController : public ViewController {
    Q_OBJECT
public:
    explicit WebViewController(QObject *parent = nullptr);

    QString urlStr() const { return urlStr_; }
    void setUrlStr(const QString &urlStr) { urlStr_ = urlStr; }
    QWebEngineView *webView() const { return webView_; }

    static bool isLoadableAddress(const QUrl &url);

protected:
    void viewDidLoad() override;
    void configView() override;

private:
    QString urlStr_;
    QPointer<QWebEngineView> webView_;
};

} // namespace kestrune
