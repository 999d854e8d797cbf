// The application killed while "上传" waits for the server's answer (quit, a crash, a dead
// battery): the record was on disk, with its photo, before it left, and the next run's
// cache list offers it as not sent.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/hand_answering_server.h"
#include "tests/support/wait_until.h"

#include "collection/cart_cache_archive.h"
#include "collection/cart_cache_cell.h"
#include "collection/cart_cache_view_controller.h"
#include "collection/collection_saver.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"

namespace kestrune::test {
namespace {

const char kChildCacheVariable[] = "KESTRUNE_TEST_KILLED_UPLOAD_CACHE";
const QString kPlate = QStringLiteral("粤B54321");

// Takes every request in and never answers.
class SilentServer : public HandAnsweringServer {
public:
    // The whole request has arrived: the multipart body's closing boundary.
    bool requestArrived() const { return received().endsWith("--\r\n"); }

private:
    void answer(QTcpSocket *) override {}
};

// The application's side, run in a child process that the test kills.
TEST(KilledUploadChild, SendsAndWaitsForTheKill) {
    if (qEnvironmentVariableIsEmpty(kChildCacheVariable))
        GTEST_SKIP() << "only run as the child of KilledUpload";
    qputenv("XDG_CACHE_HOME", qgetenv(kChildCacheVariable));
    CartStatic record = CartStatic::create();
    record.carCode = kPlate;
    record.address = QStringLiteral("深圳市福田区深南大道1号");
    record.time = QDateTime::currentDateTime();
    record.img1 = QImage(64, 48, QImage::Format_RGB32);
    record.img1.fill(Qt::darkGreen);
    ASSERT_TRUE(uploadCollection(record));
    // The server never answers; the parent ends this process.
    waitUntil([] { return false; }, 120000);
}

TEST(KilledUpload, TheRecordBeingSentSurvivesAndIsOfferedAgain) {
    SilentServer server;
    ASSERT_TRUE(server.isListening());
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    qputenv("KESTRUNE_SERVER", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()).toUtf8());
    qputenv(kChildCacheVariable, QFile::encodeName(cache.path()));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KilledUploadChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    const bool sent = waitUntil([&] { return server.requestArrived(); }, 60000);
    child.kill();
    child.waitForFinished();
    qunsetenv(kChildCacheVariable);
    ASSERT_TRUE(sent);

    const QByteArray ownCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QList<CartStatic> onDisk;
    ASSERT_EQ(CartCacheArchive().read(&onDisk), CartCacheArchive::State::Read);
    ASSERT_EQ(onDisk.size(), 1);
    EXPECT_EQ(onDisk[0].carCode, kPlate);
    EXPECT_EQ(onDisk[0].img1.size(), QSize(64, 48));
    EXPECT_TRUE(onDisk[0].isUploading); // it was on its way when the process died

    // The next run lists it as not sent: its "上传" can be tapped.
    {
        AppWindow window;
        auto *navigation = new NavigationController(new ViewController);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        auto *list = new CartCacheViewController;
        navigation->pushViewController(list, false);
        ASSERT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }, 5000));
        ASSERT_EQ(list->dataArray().size(), 1);
        EXPECT_FALSE(list->dataArray().at(0).isUploading);
        auto *cell = static_cast<CartCacheCell *>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->titleLabel()->text(), kPlate);
        EXPECT_TRUE(cell->uploadButton()->isEnabled());
    }
    EXPECT_FALSE(CartCacheArchive().list().records.at(0).isUploading);
    qputenv("XDG_CACHE_HOME", ownCache);
}

} // namespace
} // namespace kestrune::test
