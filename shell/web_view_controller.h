#pragma once

#include <QPointer>
#include <QString>

#include "platform/view_controller.h"

#include <QWebEngineView>

namespace kestrune {

// Shows an advert's web page. Only "http" and "https" addresses are loaded, in the page
// and in every navigation from it; anything else leaves the web view empty. Web content
// never reads local files. Where the web engine cannot start here, the screen makes no
// web view and says that the page cannot be opened; its bar's back button leads back.
class WebViewController : public ViewController {
    Q_OBJECT
public:
    explicit WebViewController(QObject *parent = nullptr);

    QString urlStr() const { return m_urlStr; }
    void setUrlStr(const QString &urlStr) { m_urlStr = urlStr; }
    QWebEngineView *webView() const { return m_webView; }
    // The notice shown in place of the page when the engine cannot start, or null.
    QWidget *errorView() const { return m_errorView; }

    static bool isLoadableAddress(const QUrl &url);

protected:
    void viewDidLoad() override;
    void configView() override;
    // The page would take Escape and Alt+Left for itself; they go to the window first, which
    // goes back a screen with them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_urlStr;
    QPointer<QWebEngineView> m_webView;
    QPointer<QWidget> m_errorView;
};

} // namespace kestrune
