/*
 * Tests the kept-vehicle list screen, its cells, the detail screen and the upload service against
 * a dev server. The server's per-endpoint switch picks the reply mode (normal, refuse, drop) and a
 * delay. Records are cached by appending to the default archive. open() builds a window whose
 * navigation stack holds a plain root screen and pushes the list; show() and leave() push and pop
 * the list, reusing the navigation's hang view controller. Cases click buttons and wait for
 * uploads to end. They then compare the archive, the list's dataArray, the table rows and the
 * requests the server received. Layout cases check frames on several device profiles and save
 * screenshots as artifacts.
 */
#include "collection/cart_cache_view_controller.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

#include "account/login.h"
#include "collection/cart_cache_archive.h"
#include "collection/cart_cache_cell.h"
#include "collection/cart_cache_detail_view_controller.h"
#include "collection/cart_upload_service.h"
#include "collection/carting_upload_view_controller.h"
#include "net/user_feedback.h"
#include "platform/activity_indicator.h"
#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/image_view.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/scroll_view.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_environment.h"
#include "ui/view_size.h"

namespace kestrune::test {
namespace {

// Upload endpoint, used both as the switch key and to filter the server's received requests.
const QString kUpload = QStringLiteral("CarStatic/createApp.do");

// Builds the same record for the same n, so uuid(n) and plate checks can be recomputed anywhere.
// For n=2: uuid ends "000000000002", plate is "粤B12342", time is 14:05:02, and the photo hue is
// 80.
CartStatic cachedRecord(int n) {
    CartStatic r;
    r.uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    r.carCode = QStringLiteral("粤B1234%1").arg(n);
    r.carColor = QStringLiteral("蓝牌");
    r.address = QStringLiteral("深圳市福田区深南大道%1号").arg(n);
    r.note = QStringLiteral("路边");
    r.lon = 114.0579f;
    r.lat = 22.5431f;
    r.time = QDateTime(QDate(2026, 3, 8), QTime(14, 5, n));
    r.img1 = QImage(60, 80, QImage::Format_RGB32);
    r.img1.fill(QColor::fromHsv(n * 40 % 360, 160, 200));
    return r;
}

// Reads the default archive afresh on every call, in stored order; a record without a uuid shows
// as an empty string.
QStringList archivedUuids() {
    QStringList uuids;
    for (const CartStatic &r : CartCacheArchive().list().records)
        uuids << r.uuid.value_or(QString());
    return uuids;
}

QStringList uuidsOf(const QList<CartStatic> &records) {
    QStringList uuids;
    for (const CartStatic &r : records)
        uuids << r.uuid.value_or(QString());
    return uuids;
}

// The plates the server received, each once (the network stack may resend a request
// whose connection was dropped).
QSet<QString> sentPlates() {
    QSet<QString> plates;
    // Only upload requests count; each contributes the carCode from its "fields" object.
    for (const QJsonValue &request : DevServer::shared().received())
        if (request.toObject().value("endpoint").toString() == kUpload)
            plates << request.toObject().value("fields").toObject().value("carCode").toString();
    return plates;
}

DevServer::Switch mode(const QString &name, int delayMs = 0) {
    DevServer::Switch s;
    s.mode = name;
    // Only "refuse" carries a message, and it is the text the refusal cases look for among the HUD
    // tips.
    s.msg = name == QLatin1String("refuse") ? QStringLiteral("车辆信息有误") : QString();
    s.delayMs = delayMs;
    return s;
}

class CartCacheTest : public DevServerTest {
protected:
    // Each case starts with no archive and no earlier feedback, logged in with a successful reply
    // for user id 17 before any screen opens.
    void SetUp() override {
        DevServerTest::SetUp();
        resetUserFeedback();
        QFile::remove(CartCacheArchive::defaultPath());
        Login::doLogin(QJsonObject{{"code", 1}, {"success", true}, {"userid", 17}});
    }
    void TearDown() override {
        // Nothing may still be on its way to the next case.
        EXPECT_TRUE(waitUntil([] { return !CartUploadService::shared()->isBulkRunning(); }, 20000));
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->dismiss();
        delete m_window;
        m_window = nullptr;
        QFile::remove(CartCacheArchive::defaultPath());
        // The device profile is global state, so it is restored for the next case.
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }

    // Appends one at a time, so the order of numbers is the order in the archive.
    void cache(const QList<int> &numbers) {
        for (int n : numbers)
            ASSERT_TRUE(CartCacheArchive().append(cachedRecord(n)).saved);
    }
    // Taken from cachedRecord, so it always matches the uuid that was cached for n.
    QString uuid(int n) const { return cachedRecord(n).uuid.value(); }

    // The list as the home grid opens it: pushed from a root screen and kept on the stack.
    CartCacheViewController *open(const QString &device = QStringLiteral("375x667")) {
        // The device is set before the window is built so the first layout uses it; the plain root
        // ViewController is what leave() pops back to.
        DeviceProfile::setCurrent(*DeviceProfile::fromName(device));
        m_window = new AppWindow;
        m_navigation = new NavigationController(new ViewController);
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return show();
    }
    CartCacheViewController *show() {
        // Reuses the list the navigation holds as its hang view controller and only creates one
        // when none is held. This is how the cases tell a kept screen from a fresh one.
        auto *list = qobject_cast<CartCacheViewController *>(m_navigation->hangViewController());
        if (!list) {
            list = new CartCacheViewController;
            m_navigation->setHangViewController(list);
        }
        m_navigation->pushViewController(list, false);
        // Waits for the push to finish so callers see the list laid out.
        EXPECT_TRUE(waitUntil([&] { return !m_navigation->isTransitioning(); }, 5000));
        return list;
    }
    void leave() {
        // Pops without animation, then waits, so the next show() starts from a settled stack.
        m_navigation->popToRootViewControllerAnimated(false);
        EXPECT_TRUE(waitUntil([&] { return !m_navigation->isTransitioning(); }, 5000));
    }
    CartCacheCell *cellOf(CartCacheViewController *list, int row) {
        // Section 0 only; the cast assumes every row is a CartCacheCell.
        return static_cast<CartCacheCell *>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }
    AppWindow *m_window = nullptr;
    NavigationController *m_navigation = nullptr;
};

// Each request of the bulk upload gets the next mode; a refusal is shown once; a lost
// connection ends the bulk and keeps everything not yet sent.
TEST_F(CartCacheTest, BulkUploadTable) {
    // modes are given to requests in the order they start; kept lists the numbers left afterwards;
    // sent is the count of distinct plates the server received.
    struct Case {
        QStringList modes;
        QList<int> kept;
        int sent;
    };
    // Traces: with a first refusal, record 1 stays while all 3 plates reach the server. With a
    // drop on the second request, plates 1 and 2 arrive, the bulk ends, and records 2 and 3 stay.
    const Case cases[] = {
        {{"normal", "normal", "normal"}, {}, 3},
        {{"refuse", "normal", "normal"}, {1}, 3},
        {{"normal", "drop", "normal"}, {2, 3}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modes.join(',').toStdString());
        server().reset();
        resetUserFeedback();
        QFile::remove(CartCacheArchive::defaultPath());
        cache({1, 2, 3});
        CartCacheViewController *list = open();
        ASSERT_EQ(list->dataArray().size(), 3);

        CartUploadService *service = CartUploadService::shared();
        int started = 0;
        int refusalTips = 0;
        const QString refusal = QStringLiteral("车辆信息有误");
        auto onStart = QObject::connect(service, &CartUploadService::uploadStarted, [&] {
            // Sets the switch just before each request; started counts requests, and value() gives
            // an empty mode past the list.
            server().setSwitch(kUpload, mode(c.modes.value(started++)));
        });
        auto onFinish = QObject::connect(service, &CartUploadService::uploadFinished,
                                         [&](const QString &, CartUploadService::Outcome outcome) {
                                             // Counts the refusal tip at each Refused finish; the
                                             // refusal case expects 1, so the tip is shown once
                                             // and not stacked.
                                             if (outcome == CartUploadService::Outcome::Refused)
                                                 refusalTips +=
                                                     int(visibleHudTips().count(refusal));
                                         });
        list->uploadBtnclick(CartCacheViewController::kUploadAllTag);
        EXPECT_FALSE(list->allUploadButton()->isEnabled());
        EXPECT_FALSE(cellOf(list, 2)->uploadButton()->isEnabled()); // waits its turn
        ASSERT_TRUE(waitUntil([&] { return !service->isBulkRunning(); }, 20000));
        QObject::disconnect(onStart);
        QObject::disconnect(onFinish);

        QStringList kept;
        for (int n : c.kept)
            kept << uuid(n);
        // Archive, dataArray and table must agree on what is kept, in the same order.
        EXPECT_EQ(archivedUuids(), kept);
        EXPECT_EQ(uuidsOf(list->dataArray()), kept);
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), kept.size());
        EXPECT_EQ(sentPlates().size(), c.sent);
        EXPECT_TRUE(list->allUploadButton()->isEnabled());
        for (int row = 0; row < kept.size(); ++row)
            EXPECT_TRUE(cellOf(list, row)->uploadButton()->isEnabled());
        if (c.modes.first() == QLatin1String("refuse")) {
            EXPECT_EQ(refusalTips, 1);
        }
        // Deletes the window so the next case row opens a new stack; open() replaces m_navigation.
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(CartCacheTest, RecordCachedDuringABulkUploadSurvives) {
    cache({1, 2});
    CartCacheViewController *list = open();
    CartUploadService *service = CartUploadService::shared();
    bool appended = false;
    auto onStart = QObject::connect(service, &CartUploadService::uploadStarted, [&] {
        // Record 7 is appended after the bulk started, so it is not part of it. Only 2 requests go
        // out, and the bulk's removals by uuid must not drop 7.
        if (!appended) // the capture screen caches a record meanwhile
            appended = CartCacheArchive().append(cachedRecord(7)).saved;
    });
    list->uploadBtnclick(CartCacheViewController::kUploadAllTag);
    ASSERT_TRUE(waitUntil([&] { return !service->isBulkRunning(); }, 20000));
    QObject::disconnect(onStart);
    EXPECT_EQ(server().receivedCount(kUpload), 2);
    EXPECT_EQ(archivedUuids(), QStringList{uuid(7)});
    leave();
    list = show(); // read afresh
    EXPECT_EQ(uuidsOf(list->dataArray()), QStringList{uuid(7)});
}

TEST_F(CartCacheTest, LeavingDuringABulkUploadKeepsTheScreen) {
    cache({1, 2});
    // A 300 ms delay keeps the bulk running while the list is left.
    server().setSwitch(kUpload, mode(QStringLiteral("normal"), 300));
    CartCacheViewController *list = open();
    list->uploadBtnclick(CartCacheViewController::kUploadAllTag);
    leave();
    // While the bulk runs, leaving keeps the same list as the hang controller, and show() brings
    // that same object back.
    EXPECT_EQ(m_navigation->hangViewController(), list);
    EXPECT_EQ(show(), list);
    ASSERT_TRUE(waitUntil([] { return !CartUploadService::shared()->isBulkRunning(); }, 20000));
    EXPECT_TRUE(list->dataArray().isEmpty());
    leave();
    EXPECT_EQ(m_navigation->hangViewController(), nullptr); // the next visit starts afresh
}

TEST_F(CartCacheTest, SingleUploadRemovesExactlyItsRecord) {
    cache({1, 2, 3});
    // A 400 ms delay keeps the request in flight for the in-progress checks.
    server().setSwitch(kUpload, mode(QStringLiteral("normal"), 400));
    CartCacheViewController *list = open();
    CartCacheCell *cell = cellOf(list, 1);
    ASSERT_EQ(cell->uuid(), uuid(2));
    cell->uploadButton()->click();
    EXPECT_FALSE(cell->uploadButton()->isEnabled());
    EXPECT_TRUE(cell->spinner()->isAnimating());
    EXPECT_TRUE(cell->progressView()->isVisible());
    // A second tap (and a second request for the uuid) sends nothing.
    cell->uploadButton()->click();
    // The service refuses a uuid that is already uploading, so only one request is ever received.
    EXPECT_FALSE(CartUploadService::shared()->upload(cachedRecord(2)));

    // Meanwhile the archive is reordered and the list read again.
    ASSERT_TRUE(CartCacheArchive().removeByUuid(uuid(1)).saved);
    ASSERT_TRUE(CartCacheArchive().append(cachedRecord(1)).saved);
    leave();
    list = show();
    ASSERT_EQ(uuidsOf(list->dataArray()), (QStringList{uuid(2), uuid(3), uuid(1)}));
    EXPECT_TRUE(cellOf(list, 0)->progressView()->isVisible()); // the reused row follows it

    // The upload's completion removes exactly record 2, wherever it now sits.
    ASSERT_TRUE(waitUntil([&] { return list->dataArray().size() == 2; }, 20000));
    EXPECT_EQ(uuidsOf(list->dataArray()), (QStringList{uuid(3), uuid(1)}));
    EXPECT_EQ(archivedUuids(), (QStringList{uuid(3), uuid(1)}));
    EXPECT_EQ(server().receivedCount(kUpload), 1);
    EXPECT_EQ(server().lastReceived(kUpload).value("fields").toObject().value("carCode").toString(),
              QStringLiteral("粤B12342"));
    EXPECT_EQ(currentStatusBar().text, QStringLiteral("上传成功"));
    for (int row = 0; row < 2; ++row) {
        EXPECT_FALSE(cellOf(list, row)->progressView()->isVisible());
        EXPECT_TRUE(cellOf(list, row)->uploadButton()->isEnabled());
    }
}

TEST_F(CartCacheTest, RefusedSingleUploadKeepsTheRecord) {
    cache({1, 2});
    server().setSwitch(kUpload, mode(QStringLiteral("refuse")));
    CartCacheViewController *list = open();
    CartUploadService *service = CartUploadService::shared();
    std::optional<CartUploadService::Outcome> outcome;
    // The list is the connection's context, so the connection ends when the list is destroyed with
    // the window.
    QObject::connect(service, &CartUploadService::uploadFinished, list,
                     [&](const QString &, CartUploadService::Outcome o) { outcome = o; });
    cellOf(list, 0)->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, CartUploadService::Outcome::Refused);
    // The refusal message is shown once, the record stays in both archive and list, and its row
    // returns to idle.
    EXPECT_EQ(visibleHudTips().count(QStringLiteral("车辆信息有误")), 1);
    EXPECT_EQ(archivedUuids(), (QStringList{uuid(1), uuid(2)}));
    EXPECT_EQ(list->dataArray().size(), 2);
    EXPECT_TRUE(cellOf(list, 0)->uploadButton()->isEnabled());
    EXPECT_FALSE(cellOf(list, 0)->progressView()->isVisible());
    EXPECT_FALSE(cellOf(list, 0)->spinner()->isAnimating());
}

TEST_F(CartCacheTest, UploadingMarkIsClearedOnRead) {
    CartStatic marked = cachedRecord(1);
    marked.isUploading = true; // left by a run that ended mid-upload
    ASSERT_TRUE(CartCacheArchive().append(marked).saved);
    CartCacheViewController *list = open();
    EXPECT_TRUE(cellOf(list, 0)->uploadButton()->isEnabled());
    EXPECT_FALSE(CartCacheArchive().list().records.first().isUploading);
}

// On a full disk the list still shows what is kept (reading needs neither a lock file nor
// free space) and "一键上传" sends it all: each record reaches the server once and its row
// goes, though the archive cannot be rewritten yet; they are never offered again, and once
// there is room the next reading drops them from the archive too.
TEST_F(CartCacheTest, AFullDiskListsAndUploadsTheCache) {
    // A 1 MiB file system; the case is skipped where mounting is not possible.
    SmallFileSystem disk(1024 * 1024);
    if (!canMountFileSystems())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.isMounted()) << disk.reason().toStdString();
    // Points the cache location at the small disk so the default archive is written there.
    const ScopedCacheHome cacheHome(disk.path());
    cache({1, 2, 3});
    // Fills the remaining space, using the "filler" file that is removed below.
    ASSERT_TRUE(fillUp(disk.path()));

    CartCacheViewController *list = open();
    EXPECT_EQ(uuidsOf(list->dataArray()), (QStringList{uuid(1), uuid(2), uuid(3)}));
    list->allUploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return list->dataArray().isEmpty(); }, 20000));
    EXPECT_EQ(server().receivedCount(kUpload), 3);
    EXPECT_EQ(sentPlates(), (QSet<QString>{QStringLiteral("粤B12341"), QStringLiteral("粤B12342"),
                                           QStringLiteral("粤B12343")}));
    // The uploads succeeded, but the archive still holds all three because it could not be
    // rewritten.
    EXPECT_EQ(archivedUuids().size(), 3); // no room to rewrite it
    leave();
    list = show();
    EXPECT_TRUE(list->dataArray().isEmpty());
    // With every record already sent, nothing is offered again and no bulk starts.
    EXPECT_FALSE(CartUploadService::shared()->startBulkUpload());

    // Freeing the filler gives room, so the next reading rewrites the archive without the sent
    // records.
    ASSERT_TRUE(QFile::remove(QDir(disk.path()).filePath(QStringLiteral("filler"))));
    leave();
    list = show();
    EXPECT_TRUE(list->dataArray().isEmpty());
    EXPECT_TRUE(archivedUuids().isEmpty());
    EXPECT_EQ(server().receivedCount(kUpload), 3);
    // Cleans up while the cache location still points at the small disk, before disk and cacheHome
    // go out of scope.
    delete m_window;
    m_window = nullptr;
    QFile::remove(CartCacheArchive::defaultPath());
}

TEST_F(CartCacheTest, SwipeDeleteAndDeleteAllWriteTheArchive) {
    cache({1, 2, 3});
    CartCacheViewController *list = open();
    // Row 1 is record 2, so records 1 and 3 remain in both archive and list.
    list->tableView()->showDeleteButtonForRowAtIndexPath({0, 1});
    list->tableView()->confirmDelete();
    EXPECT_EQ(archivedUuids(), (QStringList{uuid(1), uuid(3)}));
    EXPECT_EQ(uuidsOf(list->dataArray()), (QStringList{uuid(1), uuid(3)}));

    list->uploadBtnclick(CartCacheViewController::kDeleteAllTag);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView *alert = AlertView::visibleAlerts().first();
    EXPECT_EQ(alert->title(), QStringLiteral("确定要删除全部缓存吗？"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("取消"));
    // Button 0 cancels and deletes nothing; button 1 below confirms and removes the archive file.
    alert->clickButtonAtIndex(0);
    EXPECT_EQ(archivedUuids().size(), 2);
    list->uploadBtnclick(CartCacheViewController::kDeleteAllTag);
    AlertView::visibleAlerts().first()->clickButtonAtIndex(1);
    EXPECT_FALSE(QFile::exists(CartCacheArchive::defaultPath()));
    EXPECT_TRUE(list->dataArray().isEmpty());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    // With nothing listed the buttons do nothing.
    list->uploadBtnclick(CartCacheViewController::kDeleteAllTag);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(CartCacheTest, DeletingDuringAnUploadSendsNothingMore) {
    cache({1, 2, 3});
    // A 400 ms delay keeps the first bulk request in flight while the swipe delete and the
    // delete-all happen.
    server().setSwitch(kUpload, mode(QStringLiteral("normal"), 400));
    CartCacheViewController *list = open();
    list->uploadBtnclick(CartCacheViewController::kUploadAllTag);
    // A swipe delete of another row while the first is on its way.
    list->tableView()->showDeleteButtonForRowAtIndexPath({0, 2});
    list->tableView()->confirmDelete();
    list->uploadBtnclick(CartCacheViewController::kDeleteAllTag);
    AlertView::visibleAlerts().first()->clickButtonAtIndex(1);
    ASSERT_TRUE(waitUntil([] { return !CartUploadService::shared()->isBulkRunning(); }, 20000));
    EXPECT_EQ(server().receivedCount(kUpload), 1); // only the record already on its way
    EXPECT_TRUE(archivedUuids().isEmpty());        // and nothing comes back
    EXPECT_TRUE(list->dataArray().isEmpty());
    EXPECT_TRUE(list->allUploadButton()->isEnabled());
}

TEST_F(CartCacheTest, CaptureScreenListButtonOpensTheKeptList) {
    // The factory decides what moreClick pushes, here the list screen, which reads the one cached
    // record.
    CartingUploadViewController::setCacheListFactory([] { return new CartCacheViewController; });
    cache({1});
    DeviceProfile::setCurrent(*DeviceProfile::fromName(QStringLiteral("375x667")));
    m_window = new AppWindow;
    auto *capture = new CartingUploadViewController;
    m_navigation = new NavigationController(capture);
    m_window->setRootViewController(m_navigation);
    m_window->makeKeyAndVisible();
    capture->moreClick();
    ASSERT_TRUE(waitUntil([&] { return !m_navigation->isTransitioning(); }, 5000));
    auto *list = qobject_cast<CartCacheViewController *>(m_navigation->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), QStringLiteral("车辆采集缓存"));
    EXPECT_EQ(list->dataArray().size(), 1);
}

// What the user sees of the list while rows upload, at the smallest and largest devices.
// The painted lines of a label's text, within its frame, in its parent's coordinates.
QRectF paintedTextRect(const QLabel *label) {
    // Bounding box of the wrapped text inside the label's rect, clipped to it and moved by pos()
    // into parent coordinates.
    const QRect lines = label->fontMetrics().boundingRect(
        label->rect(), int(label->alignment()) | Qt::TextWordWrap, label->text());
    return QRectF(label->rect().intersected(lines).translated(label->pos()));
}

TEST_F(CartCacheTest, ListLayoutAndScreenshots) {
    for (const QString &device : {QStringLiteral("320x480"), QStringLiteral("320x568"),
                                  QStringLiteral("375x667"), QStringLiteral("414x736")}) {
        SCOPED_TRACE(device.toStdString());
        server().reset();
        QFile::remove(CartCacheArchive::defaultPath());
        // The first address takes two lines on every screen.
        CartStatic longAddress = cachedRecord(1);
        longAddress.address = QStringLiteral("深圳市福田区深南大道1号市民中心东广场北侧停车场");
        ASSERT_TRUE(CartCacheArchive().append(longAddress).saved);
        cache({2, 3});
        // An 800 ms delay keeps both uploads in progress for the layout checks and the screenshot.
        server().setSwitch(kUpload, mode(QStringLiteral("normal"), 800));
        CartCacheViewController *list = open(device);
        const qreal w = DeviceProfile::current().width;
        const qreal h = height(list->view());
        EXPECT_EQ(frame(list->tableView()), QRectF(0, 0, w, h - 60));
        // On 375 wide, each bottom button is 172.5 wide: delete-all starts at x 10, upload-all at
        // 192.5, with a 10 pt gap between them.
        EXPECT_EQ(frame(list->deleteAllButton()), QRectF(10, h - 50, w / 2 - 15, 40));
        EXPECT_EQ(frame(list->allUploadButton()), QRectF(w / 2 + 5, h - 50, w / 2 - 15, 40));
        CartCacheCell *cell = cellOf(list, 0);
        EXPECT_EQ(frame(cell->titleLabel()), QRectF(75, 10, w - 130, 20));
        EXPECT_EQ(frame(cell->addressLabel()), QRectF(75, 50, w - 130, 45));
        EXPECT_EQ(frame(cell->uploadButton()), QRectF(w - 55, 30, 50, 40));
        EXPECT_EQ(frame(cell->progressView()), QRectF(10, 96, w - 20, 2));
        EXPECT_EQ(cell->timeLabel()->text(), QStringLiteral("2026-03-08 14:05:01"));

        // Rows 0 and 2 are records 1 and 3; when both finish only record 2 is left.
        cellOf(list, 0)->uploadButton()->click();
        cellOf(list, 2)->uploadButton()->click();
        ASSERT_TRUE(waitUntil([&] { return cellOf(list, 0)->progressView()->isVisible(); }, 5000));
        // While it uploads: the address wraps to a second line, which the progress line
        // passes under; the spinner leaves the button's "上传" uncovered; all inside the row.
        const QRectF address = paintedTextRect(cell->addressLabel());
        EXPECT_GT(address.height(), cell->addressLabel()->fontMetrics().height() * 1.5);
        EXPECT_LE(address.bottom(), frame(cell->progressView()).top());
        const QRectF button = frame(cell->uploadButton());
        // Centres a rectangle the size of "上传" on the button's centre, approximating where the
        // title is painted.
        const QRectF title =
            QRectF(QPointF(0, 0), QSizeF(cell->uploadButton()->fontMetrics().size(
                                      Qt::TextSingleLine, QStringLiteral("上传"))))
                .translated(button.center() -
                            QPointF(cell->uploadButton()->fontMetrics().horizontalAdvance(
                                        QStringLiteral("上传")) /
                                        2.0,
                                    cell->uploadButton()->fontMetrics().height() / 2.0));
        EXPECT_TRUE(cell->spinner()->isVisible());
        EXPECT_FALSE(frame(cell->spinner()).intersects(title));
        EXPECT_FALSE(frame(cell->spinner()).intersects(frame(cell->progressView())));
        EXPECT_FALSE(frame(cell->spinner()).intersects(frame(cell->addressLabel())));
        // The progress line must end within the row height, so it does not draw into the next row.
        EXPECT_LE(frame(cell->progressView()).bottom(), CartCacheCell::cellForRowHeight());
        const QImage shot = m_window->grab().toImage();
        EXPECT_TRUE(shot.save(artifactPath(QStringLiteral("cart_cache_list_%1.png").arg(device))));
        ASSERT_TRUE(waitUntil([&] { return list->dataArray().size() == 1; }, 20000));
        EXPECT_EQ(uuidsOf(list->dataArray()), QStringList{uuid(2)});
        delete m_window;
        m_window = nullptr;
    }
}

class CartCacheDetailTest : public CartCacheTest {
protected:
    // The detail screen is the root of its own stack, with the record set before the window shows.
    CartCacheDetailViewController *openDetail(const CartStatic &cart, const QString &device) {
        DeviceProfile::setCurrent(*DeviceProfile::fromName(device));
        m_window = new AppWindow;
        auto *detail = new CartCacheDetailViewController;
        detail->setCart(cart);
        m_navigation = new NavigationController(detail);
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return detail;
    }
    // Every label of the page ends inside the screen.
    void expectInsideScreen(CartCacheDetailViewController *detail) {
        const qreal w = DeviceProfile::current().width;
        for (QLabel *label : detail->view()->findChildren<QLabel *>()) {
            // Maps each label's origin into the scroll content. QRect::right() is inclusive, hence
            // the + 1 in the check.
            const QRect r(label->mapTo(detail->scrollView()->contentView(), QPoint(0, 0)),
                          label->size());
            EXPECT_LE(r.right() + 1, w) << label->text().toStdString();
        }
    }
};

TEST_F(CartCacheDetailTest, PhotoScaledToTheWidthAndRowsBelow) {
    // The photo height scales with the width: 600x800 at width 300 gives 800*300/600 = 400. An
    // empty size or a zero width gives 0.
    EXPECT_EQ(cartPhotoHeight(QSize(600, 800), 300), 400);
    EXPECT_EQ(cartPhotoHeight(QSize(), 300), 0);
    EXPECT_EQ(cartPhotoHeight(QSize(0, 800), 300), 0);

    CartStatic cart = cachedRecord(1);
    cart.img1 = QImage(600, 800, QImage::Format_RGB32);
    cart.img1.fill(Qt::darkCyan);
    cart.address = QStringLiteral("广东省深圳市福田区深南大道与彩田路交叉口东北角市民中心北区"
                                  "停车场入口处靠近地铁站C出口");
    cart.note.reset();
    CartCacheDetailViewController *detail = openDetail(cart, QStringLiteral("320x480"));
    EXPECT_EQ(detail->title(), QStringLiteral("车辆采集"));
    // On 320 wide, the photo spans 320 - 20; the first row starts at its bottom 410 plus 20,
    // giving 430.
    EXPECT_EQ(frame(detail->photoView()), QRectF(10, 10, 300, 400));
    const QList<QWidget *> &rows = detail->rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(top(rows[0]), 430);
    EXPECT_GT(height(rows[0]), 40); // the long address wraps
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_EQ(top(rows[i]), bottom(rows[i - 1]) + 10) << i;
    // The content height is the last row's bottom plus the 10 pt margin.
    EXPECT_EQ(detail->scrollView()->contentSize(), QSizeF(320, bottom(rows[4]) + 10));
    expectInsideScreen(detail);
    QStringList texts;
    // Row 3 is the note row; it still shows its "备注:" caption though the note was reset.
    for (QLabel *label : rows[3]->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("备注:")));
    EXPECT_TRUE(m_window->grab().toImage().save(
        artifactPath(QStringLiteral("cart_cache_detail_320x480.png"))));
}

TEST_F(CartCacheDetailTest, RecordWithoutPhotoOrTimeLaysOut) {
    CartStatic cart = cachedRecord(2);
    cart.img1 = QImage();
    cart.time.reset();
    cart.carColor.reset();
    CartCacheDetailViewController *detail = openDetail(cart, QStringLiteral("414x736"));
    EXPECT_EQ(height(detail->photoView()), 0);
    const QList<QWidget *> &rows = detail->rows();
    ASSERT_EQ(rows.size(), 5);
    // Without a photo its height is 0, so the first row starts at 10 + 0 + 20 = 30.
    EXPECT_EQ(top(rows[0]), 30);
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_EQ(top(rows[i]), bottom(rows[i - 1]) + 10) << i;
    expectInsideScreen(detail);
    EXPECT_TRUE(m_window->grab().toImage().save(
        artifactPath(QStringLiteral("cart_cache_detail_414x736.png"))));
}

} // namespace
} // namespace kestrune::test
