#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

#include "collection/cart_cache_archive.h"
#include "collection/collection_saver.h"
#include "net/user_feedback.h"

namespace kestrune::test {
namespace {

// A server that takes each connection, reads the start of the request and hangs up.
QTcpServer *g_dropper = nullptr;
int g_dropped = 0;

class DropperEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_dropper = new QTcpServer;
        ASSERT_TRUE(g_dropper->listen(QHostAddress::LocalHost, 0));
        QObject::connect(g_dropper, &QTcpServer::newConnection, [] {
            while (QTcpSocket *socket = g_dropper->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    ++g_dropped;
                    socket->abort();
                    socket->deleteLater();
                });
            }
        });
        qputenv("KESTRUNE_SERVER",
                QStringLiteral("127.0.0.1:%1").arg(g_dropper->serverPort()).toUtf8());
    }
    void TearDown() override { delete g_dropper; }
};
[[maybe_unused]] ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DropperEnvironment);

// "上传" against a server that hangs up: the record is on disk, marked as being sent,
// before the request leaves; the failure clears the mark and says it was kept; and the one
// tap reached the server once (never sent again by the HTTP layer on its own).
TEST(DroppedUpload, KeepsTheRecordInTheCacheWithItsPhotoAndSendsItOnce) {
    QFile::remove(CartCacheArchive::defaultPath());
    CartStatic record = CartStatic::create();
    record.carCode = QStringLiteral("粤B12345");
    record.time = QDateTime::currentDateTime();
    record.img1 = QImage(64, 48, QImage::Format_RGB32);
    record.img1.fill(Qt::blue);
    const int droppedBefore = g_dropped;
    ASSERT_TRUE(uploadCollection(record));
    QList<CartStatic> cached = CartCacheArchive().list().records;
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0].uuid, record.uuid);
    EXPECT_TRUE(cached[0].isUploading);
    EXPECT_EQ(cached[0].img1.size(), QSize(64, 48));

    ASSERT_TRUE(waitUntil(
        [] { return visibleHudTips().contains(QStringLiteral("上传失败，记录已存入缓存")); },
        30000));
    EXPECT_EQ(g_dropped - droppedBefore, 1);
    cached = CartCacheArchive().list().records;
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0].uuid, record.uuid);
    EXPECT_FALSE(cached[0].isUploading);
    EXPECT_EQ(cached[0].img1.size(), QSize(64, 48));
}

} // namespace
} // namespace kestrune::test
