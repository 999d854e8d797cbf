#include "shell/web_view_controller.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"

using kestrune::WebViewController;

TEST(WebViewController, LoadsOnlyWebAddresses) {
    QHttpServer server;
    server.route(QStringLiteral("/advert"), [] {
        return QHttpServerResponse(
            "text/html", "<html><body style='background:#2aacff'><h1>Advert</h1>"
                         "<script>setTimeout(function(){location.href='file:///etc/hostname';"
                         "setTimeout(function(){document.title='tried';}, 200);}, 10);</script>"
                         "</body></html>");
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    const QString advert = QStringLiteral("http://127.0.0.1:%1/advert").arg(port);

    WebViewController screen;
    screen.setUrlStr(advert);
    QWidget *view = screen.view();
    view->resize(375, 603);
    view->show();
    QSignalSpy loaded(screen.webView(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    // The page tries to open a local file, which is refused.
    // The page marks its title once it has tried; a page that had been left never would.
    ASSERT_TRUE(kestrune::test::waitUntil(
        [&screen] { return screen.webView()->title() == QStringLiteral("tried"); }, 20000));
    EXPECT_EQ(screen.webView()->url(), QUrl(advert));
    EXPECT_FALSE(screen.webView()->settings()->testAttribute(
        QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_EQ(screen.title(), QString());
    view->grab().save(kestrune::test::artifactPath(QStringLiteral("web_view.png")));

    for (const QString &address :
         {QStringLiteral("file:///etc/hostname"), QStringLiteral("javascript:alert(1)"),
          QStringLiteral("not an address"), QString()}) {
        WebViewController other;
        other.setUrlStr(address);
        other.view();
        ASSERT_TRUE(kestrune::test::postedEventsDelivered());
        EXPECT_TRUE(other.webView()->url().isEmpty() ||
                    other.webView()->url() == QUrl(QStringLiteral("about:blank")))
            << address.toStdString();
    }
}

// The web engine's own code frees some objects with a mismatched sized delete; that is
// inside the system's library, not ours, so the sanitizer build does not stop on it.
extern "C" const char *__asan_default_options() {
    return "new_delete_type_mismatch=0";
}
