/*
 * Drives the static vehicle capture screen against the local development server and checks its
 * layout, its single reverse-geocoding lookup on opening, the order of its saving checks and their
 * tips, caching, uploading, a refused upload and an answer that arrives after the screen is gone.
 * A global environment points the geocoder and the position log at test sources before any test
 * runs. Each CaptureScreenTest logs in as user 17 and removes the cache archive before and after
 * it runs. open() builds a window whose root is a navigation controller over a new screen, and the
 * helpers feed a photo, type a plate key by key on the plate keyboard and press a save button by
 * its tag. The last test calls prepareForSaving directly, with no window.
 */
#include "collection/carting_upload_view_controller.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

#include "account/login.h"
#include "collection/cart_cache_archive.h"
#include "collection/carting_upload_layout.h"
#include "collection/collection_saving.h"
#include "collection/location.h"
#include "collection/qv_custom_keyboard.h"
#include "collection/reverse_geocoder.h"
#include "net/user_feedback.h"
#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/image_view.h"
#include "platform/keyboard_notifications.h"
#include "platform/navigation_controller.h"
#include "platform/scroll_view.h"
#include "platform/text_field.h"
#include "platform/text_view.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/test_environment.h"
#include "ui/account_view.h"
#include "ui/view_size.h"

namespace kestrune::test {
namespace {

// The screen's location component replays the repository's log and asks the local server,
// set before anything reads the application settings.
class CaptureEnvironment : public ::testing::Environment {
public:
    // gtest runs this once before the first test. The geocoder URL uses the shared DevServer's
    // address, so every reverse lookup reaches the server whose received counts and switches the
    // tests use.
    void SetUp() override {
        DevServer &server = DevServer::shared();
        qputenv("KESTRUNE_GEOCODER",
                QStringLiteral("http://%1/geocoder/").arg(server.address()).toUtf8());
        // The log path comes from the build. The latitudes the tests expect, such as 22 +
        // 32.5858/60, are written in NMEA's degrees-and-minutes form.
        qputenv("KESTRUNE_NMEA_LOG", KESTRUNE_TEST_NMEA_LOG);
    }
};
// The pointer exists only so that AddGlobalTestEnvironment runs during static initialisation.
// gtest owns and deletes the environment it is given.
[[maybe_unused]] ::testing::Environment *const kCaptureEnvironment =
    ::testing::AddGlobalTestEnvironment(new CaptureEnvironment);

// The upload endpoint under the name the DevServer records it by. It is used both to set a switch
// on it and to read back the last request.
const QString kUpload = QStringLiteral("CarStatic/createApp.do");

// The photo is scaled to a width of 640 and keeps its aspect ratio, so a 1920x1080 scene becomes
// 640x360. The grey fallback is already 640x480 and stays that size.
QImage streetPhoto() {
    QImageReader reader(sharedDataPath(QStringLiteral("scenes/general/000.jpg")));
    QImage photo = reader.read();
    if (photo.isNull()) { // without the shared data, any picture will do
        photo = QImage(640, 480, QImage::Format_RGB32);
        photo.fill(Qt::darkGray);
    }
    return photo.scaledToWidth(640);
}

class CaptureScreenTest : public DevServerTest {
protected:
    // Each test starts with no feedback left over and no archive file, so record counts see only
    // this test's saves. The login gives userid 17, which later comes back as creater and user_id.
    void SetUp() override {
        DevServerTest::SetUp();
        resetUserFeedback();
        QFile::remove(CartCacheArchive::defaultPath());
        Login::doLogin(QJsonObject{{"code", 1}, {"success", true}, {"userid", 17}});
    }
    // Any alert still showing is dismissed before the window is deleted. The device profile is
    // reset last, so the next test starts from the default profile.
    void TearDown() override {
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->dismiss();
        delete m_window;
        m_window = nullptr;
        QFile::remove(CartCacheArchive::defaultPath());
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }

    // The profile is set before the window and the screen are built, so the screen lays itself out
    // for that size. The screen is deleted together with m_window.
    CartingUploadViewController *open(const QString &device = QStringLiteral("375x667")) {
        DeviceProfile::setCurrent(*DeviceProfile::fromName(device));
        m_window = new AppWindow;
        auto *screen = new CartingUploadViewController;
        m_window->setRootViewController(new NavigationController(screen));
        m_window->makeKeyAndVisible();
        // EXPECT is used here rather than ASSERT because gtest's ASSERT macros only compile in
        // functions that return void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return screen;
    }
    // The address counts as arrived only when a coordinate exists and the address view has text.
    // The limit of 20 seconds covers both replaying the log and the geocoder round trip.
    bool waitForAddress(CartingUploadViewController *screen) {
        return waitUntil(
            [screen] {
                return screen->coordinate().has_value() && !screen->addressView()->text().isEmpty();
            },
            20000);
    }
    // Polls the visible HUD tips for up to 10 seconds.
    bool waitForTip(const QString &tip) {
        return waitUntil([&tip] { return visibleHudTips().contains(tip); }, 10000);
    }
    // The photo as the picker hands it over; the engine's "nothing read" alert is answered.
    void takePhoto(CartingUploadViewController *screen) {
        // Only alerts that are showing right after the hand-over are answered.
        screen->didFinishPickingMedia(streetPhoto());
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0); // "继续": type the plate by hand
    }
    // The plate field takes focus first, so the plate keyboard types into it. An empty plate only
    // clears the field.
    void typePlate(CartingUploadViewController *screen, const QString &plate) {
        screen->plateField()->becomeFirstResponder();
        QVCustomKeyboard *keyboard = screen->plateKeyboard();
        screen->plateField()->selectAll(); // the delete key clears what was typed before
        keyboard->deleteBtnChar();
        // Characters above 0x7f are province keys and the others are on the letter-and-digit
        // layout. changeBtnInput switches the layout only when the next character needs the other
        // one. For "粤B12345" it switches once before "粤" (if the keyboard is not already on
        // provinces) and once before "B".
        for (const QChar c : plate) {
            const bool province = c.unicode() > 0x7f;
            if (province != keyboard->isProvinceInput())
                keyboard->changeBtnInput();
            // The key is found by its title. If two keys share a title, the last one wins.
            Button *key = nullptr;
            for (Button *k : keyboard->characterKeys())
                if (k->title() == QString(c))
                    key = k;
            // A failed ASSERT returns only from this helper, so the calling test goes on with the
            // plate only partly typed.
            ASSERT_NE(key, nullptr) << QString(c).toStdString();
            keyboard->characterClick(key);
        }
    }
    // Feedback is cleared before the click, so a tip left by an earlier save cannot satisfy the
    // next waitForTip.
    void save(CartingUploadViewController *screen, int tag) {
        resetUserFeedback();
        screen->saveButton(tag)->click();
    }

    // Tests that delete the window mid-test set this to null, so TearDown does not delete it
    // again.
    AppWindow *m_window = nullptr;
};

// The layout is a pure function of the width. From 320 to 414 the plate field grows by the
// 94-point difference, from 170 to 264. The content height is 535: the save buttons' bottom at 485
// + 40, plus 10.
TEST_F(CaptureScreenTest, LayoutFollowsTheScreenWidth) {
    const CartingUploadLayout l = cartingUploadLayout(320);
    EXPECT_EQ(l.plateLabel, QRectF(10, 215, 80, 30));
    EXPECT_EQ(l.plateField, QRectF(90, 215, 170, 30));
    EXPECT_EQ(l.discernButton, QRectF(265, 218, 40, 24));
    EXPECT_EQ(l.plateHint, QRectF(10, 250, 300, 20));
    EXPECT_EQ(l.colourButton, QRectF(90, 280, 170, 30));
    EXPECT_EQ(l.addressView, QRectF(90, 320, 170, 60));
    EXPECT_EQ(l.refreshButton, QRectF(265, 323, 40, 24));
    EXPECT_EQ(l.noteView, QRectF(90, 390, 170, 60));
    EXPECT_EQ(l.trafficHint, QRectF(10, 455, 300, 20));
    EXPECT_EQ(l.saveButtons[0], QRectF(10, 485, 145, 40));
    EXPECT_EQ(l.saveButtons[1], QRectF(165, 485, 145, 40));
    EXPECT_EQ(l.contentSize, QSizeF(320, 535));
    EXPECT_EQ(cartingUploadLayout(414).plateField, QRectF(90, 215, 264, 30));

    // The same rectangles then apply to real widgets in a 320x480 window. The cache button is
    // saveButtons[1].
    CartingUploadViewController *screen = open(QStringLiteral("320x480"));
    EXPECT_EQ(screen->title(), QStringLiteral("静态车辆采集"));
    EXPECT_EQ(screen->plateField()->geometry(), QRect(90, 215, 170, 30));
    EXPECT_EQ(screen->saveButton(CartingUploadViewController::kCacheTag)->geometry(),
              QRect(165, 485, 145, 40));
    EXPECT_EQ(screen->saveButton(CartingUploadViewController::kUploadTag)->title(),
              QStringLiteral("上传"));
    EXPECT_EQ(screen->colourButton()->title(), QStringLiteral("蓝牌"));
    EXPECT_EQ(screen->scrollView()->contentSize(), QSizeF(320, 535));
    EXPECT_EQ(screen->cartCollection().carColor, QStringLiteral("蓝牌"));
}

// The geocoder must have been asked exactly once, even after the location component has gone idle.
TEST_F(CaptureScreenTest, OpeningGivesOneAddressAnswer) {
    CartingUploadViewController *screen = open();
    EXPECT_FALSE(screen->coordinate().has_value()); // unset until the first answer
    ASSERT_TRUE(waitForAddress(screen));
    EXPECT_TRUE(screen->addressView()->text().contains(QStringLiteral("深圳市")));
    EXPECT_NEAR(screen->coordinate()->latitude(), 22 + 32.5858 / 60, 1e-6);
    ASSERT_TRUE(waitUntil([screen] { return screen->location()->state() == Location::State::Idle; },
                          10000));
    DevServer::shared().received(); // a round trip: a second lookup would have arrived
    EXPECT_EQ(DevServer::shared().receivedCount(QStringLiteral("/geocoder/reverse")), 1);
}

// The first save comes before any position, so the refresh-address tip is expected.
TEST_F(CaptureScreenTest, ChecksComeInTheirOrderWithTheirTips) {
    CartingUploadViewController *screen = open();
    // Before any answer: no position.
    save(screen, CartingUploadViewController::kCacheTag);
    ASSERT_TRUE(waitForTip(QString::fromUtf8(kTipRefreshAddress)));
    ASSERT_TRUE(waitForAddress(screen));

    struct Step {
        bool photo;
        QString plate;
        const char *tip; // null: saved
    };
    // The steps run in order and each builds on the ones before. The photo is taken once, at the
    // first step that needs it, and is kept; the plate is retyped every time. The first step has a
    // valid plate but no photo, so it gets the photo tip.
    const Step steps[] = {
        {false, QStringLiteral("粤B12345"), kTipTakePhoto},
        {true, QString(), kTipFillPlate},
        {true, QStringLiteral("粤"), kTipValidPlate},
        {true, QStringLiteral("粤1A2345"), kTipValidPlate},
        {true, QStringLiteral("粤B12345"), nullptr},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.plate.toStdString());
        if (step.photo && screen->cartCollection().img1.isNull())
            takePhoto(screen);
        typePlate(screen, step.plate);
        EXPECT_EQ(screen->cartCollection().carCode, step.plate);
        save(screen, CartingUploadViewController::kCacheTag);
        // No earlier step has saved anything, so a refused step must not create the archive file.
        if (step.tip) {
            EXPECT_TRUE(waitForTip(QString::fromUtf8(step.tip)));
            EXPECT_FALSE(QFile::exists(CartCacheArchive::defaultPath()));
        } else {
            EXPECT_TRUE(visibleHudTips().isEmpty());
            EXPECT_EQ(CartCacheArchive().list().records.size(), 1);
        }
    }
}

TEST_F(CaptureScreenTest, CachingKeepsTheRecordAndResetsTheForm) {
    CartingUploadViewController *screen = open();
    ASSERT_TRUE(waitForAddress(screen));
    takePhoto(screen);
    typePlate(screen, QStringLiteral("京A88731"));
    screen->noteView()->setText(QStringLiteral("消防通道"));
    // The uuid and the address are read before saving, because saving resets the form.
    const QString uuid = *screen->cartCollection().uuid;
    const QString address = screen->addressView()->text();
    save(screen, CartingUploadViewController::kCacheTag);

    const QList<CartStatic> cached = CartCacheArchive().list().records;
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0].uuid, uuid);
    EXPECT_EQ(cached[0].carCode, QStringLiteral("京A88731"));
    EXPECT_EQ(cached[0].autoCarCode, QStringLiteral("京A88731"));
    EXPECT_EQ(cached[0].address, address);
    EXPECT_EQ(cached[0].note, QStringLiteral("消防通道"));
    // creater holds the logged-in user id as a string.
    EXPECT_EQ(cached[0].creater, QStringLiteral("17"));
    EXPECT_FALSE(cached[0].img1.isNull());
    EXPECT_TRUE(cached[0].time.has_value());
    EXPECT_NEAR(*cached[0].lat, 22 + 32.5858 / 60, 1e-4);

    // The form is ready for the next vehicle at once.
    EXPECT_NE(screen->cartCollection().uuid, uuid);
    EXPECT_TRUE(screen->plateField()->text().isEmpty());
    EXPECT_TRUE(screen->addressView()->text().isEmpty());
    EXPECT_TRUE(screen->noteView()->text().isEmpty());
    EXPECT_TRUE(screen->cartCollection().img1.isNull());
    EXPECT_EQ(screen->colourButton()->title(), QStringLiteral("蓝牌"));
    // Saving again before the new address has come asks for a refresh.
    save(screen, CartingUploadViewController::kCacheTag);
    EXPECT_TRUE(waitForTip(QString::fromUtf8(kTipRefreshAddress)));
    ASSERT_TRUE(waitForAddress(screen)); // the fresh address comes
}

TEST_F(CaptureScreenTest, UploadSendsSixteenFieldsAndThePhoto) {
    CartingUploadViewController *screen = open();
    ASSERT_TRUE(waitForAddress(screen));
    takePhoto(screen);
    typePlate(screen, QStringLiteral("粤B12345"));
    // The colour list: "黑牌" goes to the button and both colour fields; ids go nowhere.
    screen->colourButton()->click();
    ASSERT_EQ(screen->accountView()->dataArray().size(), 4);
    EXPECT_EQ(screen->accountView()->dataArray().at(2).name, QStringLiteral("黑牌"));
    // The list's handler is called directly with row 2 of section 0, the "黑牌" entry checked above.
    // The test then hides the list itself.
    screen->accountView()->AccountViewHandler()(IndexPath{0, 2});
    screen->accountView()->setShow(false);
    EXPECT_EQ(screen->colourButton()->title(), QStringLiteral("黑牌"));
    EXPECT_EQ(screen->cartCollection().autoCarColor, QStringLiteral("黑牌"));
    const QString uuid = *screen->cartCollection().uuid;
    save(screen, CartingUploadViewController::kUploadTag);
    EXPECT_TRUE(screen->plateField()->text().isEmpty()); // reset without waiting
    ASSERT_TRUE(
        waitUntil([] { return currentStatusBar().text == QStringLiteral("上传成功"); }, 20000));

    // The server's record of the request keeps the text fields under "fields" and the file parts
    // under "parts", each part with a name, a contentType and a size.
    const QJsonObject request = DevServer::shared().lastReceived(kUpload);
    const QJsonObject fields = request.value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(fields.size(), 16);
    EXPECT_EQ(fields.value(QStringLiteral("uuid")).toString(), uuid);
    EXPECT_EQ(fields.value(QStringLiteral("carCode")).toString(), QStringLiteral("粤B12345"));
    EXPECT_EQ(fields.value(QStringLiteral("autoCarCode")).toString(), QStringLiteral("粤B12345"));
    EXPECT_EQ(fields.value(QStringLiteral("user_id")).toString(), QStringLiteral("17"));
    EXPECT_EQ(fields.value(QStringLiteral("carColor")).toString(), QStringLiteral("黑牌"));
    // lac is sent, but as an empty string.
    EXPECT_EQ(fields.value(QStringLiteral("lac")).toString(), QString());
    EXPECT_TRUE(
        fields.value(QStringLiteral("lat")).toString().startsWith(QStringLiteral("22.543")));
    EXPECT_EQ(fields.value(QStringLiteral("takepictime")).toString().size(), 19);
    bool photo = false;
    // The photo counts only if the img1 part is a JPEG larger than 1000 bytes. If there are
    // several img1 parts, the last one decides.
    for (const QJsonValue &part : request.value(QStringLiteral("parts")).toArray()) {
        const QJsonObject p = part.toObject();
        if (p.value(QStringLiteral("name")).toString() == QStringLiteral("img1")) {
            photo =
                p.value(QStringLiteral("contentType")).toString() == QStringLiteral("image/jpeg") &&
                p.value(QStringLiteral("size")).toInt() > 1000;
        }
    }
    EXPECT_TRUE(photo);
    // Kept on disk while it was sent; the server's acceptance removed it.
    EXPECT_TRUE(CartCacheArchive().list().records.isEmpty());
}

// The refusal arrives 300 ms late, so the window is already deleted when it comes.
TEST_F(CaptureScreenTest, ARefusedUploadKeepsTheRecordInTheCache) {
    DevServer::Switch refuse;
    refuse.mode = QStringLiteral("refuse");
    refuse.msg = QStringLiteral("服务器忙");
    refuse.delayMs = 300;
    ASSERT_TRUE(DevServer::shared().setSwitch(kUpload, refuse));
    CartingUploadViewController *screen = open();
    ASSERT_TRUE(waitForAddress(screen));
    takePhoto(screen);
    typePlate(screen, QStringLiteral("粤B12345"));
    const QString uuid = *screen->cartCollection().uuid;
    save(screen, CartingUploadViewController::kUploadTag);
    delete m_window; // the screen may be gone by the time the refusal comes
    m_window = nullptr;
    // The archive file appears only once the refusal has been handled, which is why the test waits
    // for it.
    ASSERT_TRUE(waitUntil([] { return QFile::exists(CartCacheArchive::defaultPath()); }, 20000));
    const QList<CartStatic> cached = CartCacheArchive().list().records;
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0].uuid, uuid);
    EXPECT_FALSE(cached[0].img1.isNull());
    EXPECT_TRUE(waitForTip(QString::fromUtf8("上传失败，记录已存入缓存")));
}

// The slow geocoder keeps the lookup under way long enough for the window to be deleted while the
// screen is in LookingUp.
TEST_F(CaptureScreenTest, AnAnswerAfterTheScreenIsGoneDoesNothing) {
    DevServer::Switch slow;
    slow.delayMs = 300;
    ASSERT_TRUE(DevServer::shared().setSwitch(QStringLiteral("/geocoder/reverse"), slow));
    CartingUploadViewController *screen = open();
    ASSERT_TRUE(waitUntil(
        [screen] { return screen->location()->state() == Location::State::LookingUp; }, 20000));
    delete m_window; // the screen goes with its window while the lookup is under way
    m_window = nullptr;
    // Another lookup of the same address: once it is answered, the first one was too.
    ReverseGeocoder probe(
        QUrl(QStringLiteral("http://%1/geocoder/").arg(DevServer::shared().address())));
    bool answered = false;
    QObject::connect(&probe, &ReverseGeocoder::onGetReverseGeoCodeResult,
                     [&answered] { answered = true; });
    probe.reverseGeoCode(QGeoCoordinate(22.5431, 114.0579));
    ASSERT_TRUE(waitUntil([&answered] { return answered; }, 20000));
}

// Each device profile opens and deletes its own window, so every profile starts from a fresh
// screen.
TEST_F(CaptureScreenTest, ScreenshotsWithTheKeyboardUp) {
    for (const DeviceProfile &profile : DeviceProfile::known()) {
        SCOPED_TRACE(profile.name().toStdString());
        CartingUploadViewController *screen = open(profile.name());
        ASSERT_TRUE(waitForAddress(screen));
        typePlate(screen, QStringLiteral("粤B"));
        QVCustomKeyboard *keyboard = screen->plateKeyboard();
        // The keyboard is assumed to be 216 points high on every profile, so on 320x480 its top is
        // at 264.
        const int keyboardTop = profile.height - 216;
        ASSERT_TRUE(waitUntil(
            [&] {
                ScrollView *scroll = screen->scrollView();
                // The scroll view must end at the keyboard's top. Its height is the keyboard's top
                // minus the screen view's top in window coordinates.
                return keyboard->isVisible() && keyboard->y() == keyboardTop &&
                       scroll->height() ==
                           keyboardTop - screen->view()->mapTo(m_window, QPoint(0, 0)).y() &&
                       // the plate being typed is in sight above the keyboard
                       frame(screen->plateField()).bottom() <=
                           scroll->contentOffset().y() + scroll->height();
            },
            10000));
        EXPECT_EQ(keyboard->width(), profile.width);
        EXPECT_EQ(keyboard->parentWidget(), m_window);
        // What the user sees: the keys are painted at the window's bottom.
        const QImage shot = m_window->grab().toImage();
        EXPECT_TRUE(shot.save(artifactPath(
            QStringLiteral("capture_screen_%1.png").arg(profile.name().replace('@', '_')))));
        // The key's geometry is relative to the keyboard, which is a child of the window at the
        // window's left edge. Adding keyboardTop therefore gives the key's centre in window
        // points. The sample point is then offset in device pixels.
        const QPoint keyCentre =
            keyboard->characterKeys().first()->geometry().center() + QPoint(0, keyboardTop);
        const qreal dpr = shot.devicePixelRatio();
        EXPECT_EQ(QColor(shot.pixel(int(keyCentre.x() * dpr) - 8, int(keyCentre.y() * dpr) + 10)),
                  QColor(Qt::black));
        // The test waits for the scroll view to regain the view's full height before deleting the
        // window and nulling m_window.
        screen->dismissKeyboard();
        ASSERT_TRUE(waitUntil(
            [&] { return screen->scrollView()->height() == screen->view()->height(); }, 10000));
        delete m_window;
        m_window = nullptr;
    }
}

// The cases show the order of the checks: position (missing, or 0,0), then an empty address, then
// the photo, then an empty plate, then an invalid plate. "XB12345" passes, so the plate's first
// character need not be a province.
TEST(SavingChecks, OrderAndTips) {
    struct Case {
        std::optional<QGeoCoordinate> position;
        QString address;
        bool photo;
        QString plate;
        const char *tip;
    };
    const QGeoCoordinate here(22.5431, 114.0579);
    const Case cases[] = {
        {std::nullopt, QStringLiteral("深南大道"), true, QStringLiteral("粤B12345"),
         kTipRefreshAddress},
        {QGeoCoordinate(0, 0), QStringLiteral("深南大道"), true, QStringLiteral("粤B12345"),
         kTipRefreshAddress},
        {here, QString(), true, QStringLiteral("粤B12345"), kTipRefreshAddress},
        {here, QStringLiteral("深南大道"), false, QStringLiteral("粤B12345"), kTipTakePhoto},
        {here, QStringLiteral("深南大道"), true, QString(), kTipFillPlate},
        {here, QStringLiteral("深南大道"), true, QStringLiteral("粤"), kTipValidPlate},
        {here, QStringLiteral("深南大道"), true, QStringLiteral("粤1A2345"), kTipValidPlate},
        {here, QStringLiteral("深南大道"), true, QStringLiteral("XB12345"), nullptr},
        {here, QStringLiteral("深南大道"), true, QStringLiteral("粤B12345"), nullptr},
    };
    for (const Case &c : cases) {
        CartStatic record;
        if (c.photo)
            record.img1 = QImage(4, 4, QImage::Format_RGB32);
        record.carCode = c.plate;
        // A fixed time keeps the record's time deterministic.
        const QDateTime now(QDate(2026, 3, 8), QTime(14, 5));
        const std::optional<QString> tip =
            prepareForSaving(record, c.position, c.address, QStringLiteral("n"), now);
        EXPECT_EQ(tip, c.tip ? std::optional<QString>(QString::fromUtf8(c.tip)) : std::nullopt)
            << c.plate.toStdString();
        // Address, note and position are copied once the position check passes.
        const bool copied = c.tip == nullptr || std::string(c.tip) != kTipRefreshAddress;
        EXPECT_EQ(record.address.has_value(), copied);
        EXPECT_EQ(record.lat.has_value(), copied);
        // The time is set only when every check passes.
        EXPECT_EQ(record.time.has_value(), c.tip == nullptr);
    }
}

} // namespace
} // namespace kestrune::test
