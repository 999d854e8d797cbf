#include "shell/web_view_controller.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "platform/app_window.h"
#include "platform/device_profile.h"
#include "platform/label.h"
#include "platform/navigation_bar.h"
#include "platform/navigation_controller.h"
#include "shell/web_engine_startup.h"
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

namespace kestrune::test {
namespace {

struct StartCase {
    WebEngineProcessFacts facts;
    bool starts;
};

TEST(WebEngineStartup, RootNeedsTheSandboxOffAndTheHelperMustExist) {
    const StartCase cases[] = {
        {{false, false, true}, true},   {{true, true, true}, true},   {{true, false, true}, false},
        {{false, false, false}, false}, {{true, true, false}, false},
    };
    for (const StartCase &c : cases) {
        EXPECT_EQ(webEngineStartProblem(c.facts).isEmpty(), c.starts)
            << c.facts.runningAsRoot << c.facts.sandboxSwitchedOff << c.facts.helperFound;
    }
    // This machine's engine is installed, so only the sandbox can stand in the way.
    EXPECT_TRUE(currentWebEngineFacts().helperFound);
}

QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message) {
    g_log << message;
}

TEST(WebEngineStartup, AsRootTheNoSandboxSwitchIsAddedAndLoggedOnce) {
    const QByteArray savedDisable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray savedFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);

    EXPECT_FALSE(switchOffWebEngineSandboxIfRoot(false));
    EXPECT_FALSE(currentWebEngineFacts().sandboxSwitchedOff);
    EXPECT_TRUE(switchOffWebEngineSandboxIfRoot(true));
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--disable-gpu --no-sandbox"));
    EXPECT_TRUE(currentWebEngineFacts().sandboxSwitchedOff);
    EXPECT_FALSE(switchOffWebEngineSandboxIfRoot(true)); // already off: said once only
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_log.filter(QStringLiteral("sandbox")).size(), 1) << g_log.join('\n').toStdString();

    qputenv("QTWEBENGINE_DISABLE_SANDBOX", savedDisable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", savedFlags);
}

// Where the engine cannot start, the screen says so instead of ending the application,
// and its bar's back button leads back.
TEST(WebViewController, SaysSoWhenTheEngineCannotStartAndTheUserCanGoBack) {
    setWebEngineStartCheck([] { return QStringLiteral("no engine in this test"); });
    DeviceProfile::setCurrent(DeviceProfile{320, 480, 2});
    AppWindow window;
    window.makeKeyAndVisible();
    auto *home = new ViewController;
    auto *nav = new NavigationController(home);
    window.setRootViewController(nav);
    auto *page = new WebViewController;
    page->setUrlStr(QStringLiteral("http://127.0.0.1:9/advert"));
    nav->pushViewController(page, false);

    EXPECT_EQ(page->webView(), nullptr);
    ASSERT_NE(page->errorView(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return page->errorView()->isVisible(); }));
    const QList<Label *> labels = page->errorView()->findChildren<Label *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("网页无法打开"));
    for (Label *label : labels)
        EXPECT_EQ(label->visibleRegion().boundingRect(), label->rect())
            << label->text().toStdString();
    window.grab().save(test::artifactPath(QStringLiteral("web_view_engine_missing.png")));

    QToolButton *back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return nav->topViewController() == home; }));

    setWebEngineStartCheck({});
    DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
}

// A home screen in a 320x480 window, and a loopback server with one advert page.
class AdvertPage : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.route(QStringLiteral("/advert"), [] {
            return QHttpServerResponse(
                "text/html", "<html><body style='background:#2aacff'>Advert</body></html>");
        });
        m_port = m_server.listen(QHostAddress::LocalHost);
        ASSERT_NE(m_port, 0);
        DeviceProfile::setCurrent(DeviceProfile{320, 480, 2});
        window = std::make_unique<AppWindow>();
        home = new ViewController;
        nav = new NavigationController(home);
        window->setRootViewController(nav);
    }
    void TearDown() override {
        window.reset();
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }
    // Pushes the advert's page (as a banner tap does) and waits until it has loaded.
    WebViewController *openAdvert() {
        window->makeKeyAndVisible();
        auto *page = new WebViewController;
        page->setUrlStr(QStringLiteral("http://127.0.0.1:%1/advert").arg(m_port));
        nav->pushViewController(page, false);
        if (!page->webView())
            return nullptr;
        QSignalSpy loaded(page->webView(), &QWebEngineView::loadFinished);
        return loaded.wait(20000) ? page : nullptr;
    }

    std::unique_ptr<AppWindow> window;
    ViewController *home = nullptr;
    NavigationController *nav = nullptr;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

// With the focus in the page, Escape still goes back to the home screen: on a display
// (QT_QPA_PLATFORM=xcb under Xvfb) the page itself would take it; under the offscreen
// platform it lets it pass, so there this only checks that nothing stands in the way.
TEST_F(AdvertPage, EscapeInThePageGoesBack) {
    WebViewController *page = openAdvert();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return page->webView()->focusProxy() != nullptr; }));
    page->webView()->setFocus();
    ASSERT_EQ(window->focusWidget(), page->webView()->focusProxy());
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(nav->topViewController(), home);
}

// The first advert page of a run joins the window without remaking its native window (same
// window id, no black moment), when the window was prepared before it was shown; where the
// engine cannot start there is nothing to prepare. Only a platform with OpenGL remakes
// windows, so under the offscreen platform this runs only its first part; it runs whole on a
// display (QT_QPA_PLATFORM=xcb under Xvfb).
TEST_F(AdvertPage, TheFirstPageKeepsThePreparedWindowsNativeWindow) {
    setWebEngineStartCheck([] { return QStringLiteral("no engine in this test"); });
    QWidget other;
    EXPECT_FALSE(prepareWindowForWebPages(&other));
    EXPECT_TRUE(other.children().isEmpty());
    setWebEngineStartCheck({});

    if (!windowsDrawThroughOpenGL()) // offscreen: pages paint like any widget here
        GTEST_SKIP() << "no OpenGL on this platform: nothing remakes the window";
    ASSERT_TRUE(prepareWindowForWebPages(window.get()));
    window->makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const WId before = window->winId();
    WebViewController *page = openAdvert();
    ASSERT_NE(page, nullptr);
    // The page's drawing view has joined the window.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto children = page->webView()->findChildren<QWidget *>();
        return std::any_of(children.begin(), children.end(),
                           [](QWidget *w) { return w->inherits("QQuickWidget"); });
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->winId(), before);
}

} // namespace
} // namespace kestrune::test

// The web engine's own code frees some objects with a mismatched sized delete; that is
// inside the system's library, not ours, so the sanitizer build does not stop on it.
extern "C" const char *__asan_default_options() {
    return "new_delete_type_mismatch=0";
}
