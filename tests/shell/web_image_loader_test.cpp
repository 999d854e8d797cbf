/*
 * Checks the shared WebImageLoader against a loopback HTTP server. A successful load decodes the
 * PNG, and a repeat request is answered from its cache without a second request. Failures come
 * back as a null image, and callbacks for a context object already destroyed are never run.
 * loadNow turns the callback into a blocking call by waiting up to five seconds.
 */
#include "platform/web_image_loader.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune::test {

namespace {

// Encodes a small 8 by 4 solid-colour image as PNG bytes for the server to return.
QByteArray pngOf(const QColor &colour) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage loadNow(const QUrl &url, QObject *context) {
    bool done = false;
    QImage result;
    WebImageLoader::shared().loadImage(url, context, [&](const QImage &image) {
        result = image;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    return result;
}

} // namespace

TEST(WebImageLoader, LoadsOnceThenServesFromItsCache) {
    QHttpServer server;
    int served = 0;
    // Counts every request, found or not, so the cache check can prove the second load made none.
    server.route(QStringLiteral("/imgs/<arg>"), [&](const QString &name) {
        ++served;
        if (name != QLatin1String("red.png"))
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        QHttpServerResponse response("image/png", pngOf(Qt::red));
        response.setHeader("Cache-Control", "max-age=3600");
        return response;
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    QObject context;
    const QUrl red(QStringLiteral("http://127.0.0.1:%1/imgs/red.png").arg(port));

    const QImage first = loadNow(red, &context);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(8, 4));
    EXPECT_EQ(QColor(first.pixel(0, 0)), QColor(Qt::red));
    const QImage second = loadNow(red, &context);
    EXPECT_EQ(second.size(), QSize(8, 4));
    // One request served two loads, so the second came from the loader's cache.
    EXPECT_EQ(served, 1);

    // Failures give a null image: a missing file, and addresses that are not web ones.
    EXPECT_TRUE(
        loadNow(QUrl(QStringLiteral("http://127.0.0.1:%1/imgs/none.png").arg(port)), &context)
            .isNull());
    EXPECT_TRUE(loadNow(QUrl(QStringLiteral("file:///etc/hostname")), &context).isNull());
}

TEST(WebImageLoader, DeliversNothingOnceTheContextHasGone) {
    bool called = false;
    {
        // The context is destroyed right after the request is made, with no event processing in
        // between.
        QObject context;
        WebImageLoader::shared().loadImage(QUrl(QStringLiteral("file:///x")), &context,
                                           [&](const QImage &) { called = true; });
    }
    // A load asked for later, for a context that lives, is delivered after it.
    QObject alive;
    bool later = false;
    WebImageLoader::shared().loadImage(QUrl(QStringLiteral("file:///x")), &alive,
                                       [&](const QImage &) { later = true; });
    ASSERT_TRUE(kestrune::test::waitUntil([&later] { return later; }));
    EXPECT_FALSE(called);
}

} // namespace kestrune::test
