// "上传" against a server that drips its answer a byte at a time, so the silence limit
// never strikes: the upload ends at its whole-request deadline with the time-out in the
// red banner, the banner goes, and the record stays in the cache, no longer marked.
#include <QFile>

#include <gtest/gtest.h>

#include "tests/support/hand_answering_server.h"
#include "tests/support/wait_until.h"

#include "collection/cart_cache_archive.h"
#include "collection/collection_saver.h"
#include "net/transport_error_text.h"
#include "net/user_feedback.h"

namespace kestrune::test {
namespace {

DripServer *g_drip = nullptr;

// Before anything reads the application settings: the server, and a short upload deadline.
class DripEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_drip = new DripServer(200);
        ASSERT_TRUE(g_drip->isListening());
        qputenv("KESTRUNE_SERVER",
                QStringLiteral("127.0.0.1:%1").arg(g_drip->serverPort()).toUtf8());
        qputenv("KESTRUNE_UPLOAD_DEADLINE", "2");
    }
    void TearDown() override { delete g_drip; }
};
[[maybe_unused]] ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DripEnvironment);

TEST(DrippingUpload, EndsAtItsDeadlineAndKeepsTheRecord) {
    QFile::remove(CartCacheArchive::defaultPath());
    CartStatic record = CartStatic::create();
    record.carCode = QStringLiteral("粤B12345");
    record.time = QDateTime::currentDateTime();
    record.img1 = QImage(64, 48, QImage::Format_RGB32);
    record.img1.fill(Qt::red);
    ASSERT_TRUE(uploadCollection(record));
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("正在上传采集资料"));

    ASSERT_TRUE(waitUntil([] { return currentStatusBar().text == transferTimeoutText(); }, 20000))
        << currentStatusBar().text.toStdString();
    EXPECT_EQ(currentStatusBar().style, BannerStyle::Error);
    EXPECT_TRUE(visibleHudTips().contains(QStringLiteral("上传失败，记录已存入缓存")));
    ASSERT_TRUE(waitUntil([] { return !currentStatusBar().showing; }, 10000));
    const QList<CartStatic> cached = CartCacheArchive().list().records;
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0].uuid, record.uuid);
    EXPECT_FALSE(cached[0].isUploading);
}

} // namespace
} // namespace kestrune::test
