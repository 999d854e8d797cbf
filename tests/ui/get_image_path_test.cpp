/*
 * Tests the getImagecompleted flow from the action sheet through the picker and the crop to the
 * completion. It also tests the geometry of ImageCropView, the photo library listing, stretching,
 * saveImage and the SelectCell layout. The fixture puts a screen in a NavigationController on a
 * shown window. ask() starts the flow, and sheet() and picker() find what it put on screen.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "platform/action_sheet.h"
#include "platform/app_window.h"
#include "platform/device_profile.h"
#include "platform/image_picker.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"
#include "ui/get_image_path.h"
#include "ui/image_common.h"
#include "ui/select_cell.h"
#include "ui/view_size.h"

namespace kestrune::test {
namespace {

// Blue with a yellow middle half: at 400x100 the yellow spans x 100 to 299 and y 25 to 74, so a
// scaled copy shows whether it was stretched or cropped.
QImage photo(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 90, 160));
    p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), QColor(250, 200, 40));
    return image;
}

// The screen is handed to the NavigationController, which the window takes as root. delivered
// collects every image the completion receives.
struct PickerFixture : ::testing::Test {
    AppWindow window;
    ViewController *screen = new ViewController;
    QList<QImage> delivered;

    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
        window.setRootViewController(new NavigationController(screen));
        window.makeKeyAndVisible();
    }
    // Clears the camera override so later tests see the real availability again.
    void TearDown() override { ImagePickerController::setCameraAvailableOverride(std::nullopt); }

    ActionSheet *sheet() const {
        const auto sheets = ActionSheet::visibleSheets();
        // The last visible sheet is taken as the one just shown.
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
    ImagePickerController *picker() const { return window.findChild<ImagePickerController *>(); }
    void ask() {
        getImagecompleted(screen, [this](const QImage &image) { delivered << image; });
    }
};

TEST_F(PickerFixture, SheetOffersTheCameraOnlyWhereThereIsOne) {
    struct Case {
        bool camera;
        QStringList titles;
        int libraryIndex;
    };
    // With a camera the library option is second, without one it is first; cancel is always last.
    const Case cases[] = {
        {true, {QStringLiteral("拍照"), QStringLiteral("从相册选择"), QStringLiteral("取消")}, 1},
        {false, {QStringLiteral("从相册选择"), QStringLiteral("取消")}, 0},
    };
    for (const Case &c : cases) {
        ImagePickerController::setCameraAvailableOverride(c.camera);
        ask();
        ActionSheet *s = sheet();
        ASSERT_NE(s, nullptr);
        QStringList titles;
        for (int i = 0; i < s->numberOfButtons(); ++i)
            titles << s->buttonTitleAtIndex(i);
        EXPECT_EQ(titles, c.titles);
        s->clickButtonAtIndex(c.libraryIndex);
        ASSERT_NE(picker(), nullptr);
        EXPECT_EQ(picker()->sourceType(), ImagePickerSourceType::PhotoLibrary);
        EXPECT_TRUE(picker()->allowsEditing());
        picker()->cancel();
        // The picker goes by deferred delete, so each poll flushes those events until it is gone;
        // the next case must not find a stale picker.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return picker() == nullptr;
            },
            10000));
    }
    // Every case cancels in the picker, so the completion never runs.
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(PickerFixture, CancelInTheSheetCallsNothing) {
    ImagePickerController::setCameraAvailableOverride(false);
    ask();
    // Without a camera, index 1 is the cancel button.
    sheet()->clickButtonAtIndex(1);
    EXPECT_EQ(picker(), nullptr);
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(PickerFixture, TheCropGoesToTheLatestCompletionScaledToTheScreen) {
    ImagePickerController::setCameraAvailableOverride(false);
    QList<QImage> first;
    getImagecompleted(screen, [&first](const QImage &image) { first << image; });
    sheet()->clickButtonAtIndex(1); // cancel
    ask();                          // replaces the first completion
    // Index 0 is the photo library when there is no camera.
    sheet()->clickButtonAtIndex(0);
    ASSERT_NE(picker(), nullptr);
    picker()->pickImage(photo(2000, 1500));
    ASSERT_NE(picker()->cropView(), nullptr);
    // Waits out the slide-in so the screenshot shows the crop view settled.
    ASSERT_TRUE(test::animationsEnd(&window));
    EXPECT_TRUE(window.grab().save(test::artifactPath(QStringLiteral("image_picker_crop.png"))));
    picker()->cropView()->zoomBy(1.5);
    picker()->confirmCrop();
    EXPECT_TRUE(first.isEmpty());
    ASSERT_EQ(delivered.size(), 1);
    // 375 points at a factor of 2 gives a 750-pixel square, whatever the 2000x1500 source or the
    // 1.5 zoom.
    const int side = 375 * 2;
    EXPECT_EQ(delivered[0].size(), QSize(side, side));
}

TEST_F(PickerFixture, ScreenThatWentIsNotCalled) {
    ImagePickerController::setCameraAvailableOverride(false);
    ask();
    sheet()->clickButtonAtIndex(0);
    ImagePickerController *p = picker();
    ASSERT_NE(p, nullptr);
    // The detached picker no longer goes with the window's tree, which is why the test deletes it
    // at the end.
    p->setParent(nullptr); // keep the picker while its screen goes
    window.setRootViewController(nullptr);
    // Flushes deferred deletes so the screen is really destroyed before the crop is confirmed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    p->pickImage(photo(400, 300));
    p->confirmCrop();
    EXPECT_TRUE(delivered.isEmpty());
    delete p;
}

TEST(ImageCropView, StaysOverThePhotoAndCropsASquare) {
    ImageCropView crop(photo(800, 400));
    crop.resize(300, 500);
    crop.show();
    // A 300x500 view gives a square of the full width, centred: y = (500 - 300) / 2 = 100.
    EXPECT_EQ(crop.cropSquare(), QRectF(0, 100, 300, 300));
    // At first the whole height of the photo fills the square, centred.
    EXPECT_EQ(crop.cropRectInImage(), QRectF(200, 0, 400, 400));
    crop.panBy(QPointF(10000, 0)); // cannot leave the photo
    EXPECT_EQ(crop.cropRectInImage().left(), 0);
    crop.zoomBy(0.1); // cannot zoom out past covering
    EXPECT_EQ(crop.cropRectInImage().height(), 400);
    // Zooming by 2 halves the side from 400 to 200 photo pixels.
    crop.zoomBy(2);
    EXPECT_NEAR(crop.cropRectInImage().width(), 200, 0.01);
    // The output side is the smaller of the asked size and the crop: 150 gives 150, but 1000 gives
    // 200, with no upscaling.
    EXPECT_EQ(crop.croppedImage(150).size(), QSize(150, 150));
    EXPECT_EQ(crop.croppedImage(1000).size(), QSize(200, 200));
}

TEST(PhotoLibrary, ListsThePicturesFolder) {
    QTemporaryDir folder;
    for (int i = 0; i < 6; ++i)
        photo(300 + i * 20, 200)
            .save(QDir(folder.path()).filePath(QStringLiteral("p%1.jpg").arg(i)));
    QFile(QDir(folder.path()).filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    AppWindow window;
    window.makeKeyAndVisible();
    auto *picker = new ImagePickerController(ImagePickerSourceType::PhotoLibrary);
    picker->setPhotoLibraryFolder(folder.path());
    // Six pictures plus a text file yet six entries, so files that are not pictures are left out
    // of the list.
    EXPECT_EQ(picker->libraryFiles().size(), 6);
    picker->present(&window, false);
    EXPECT_TRUE(window.grab().save(test::artifactPath(QStringLiteral("image_picker_library.png"))));
    QList<QImage> originals;
    QObject::connect(picker, &ImagePickerController::didFinishPickingMedia,
                     [&originals](const QImage &original, const QImage &edited) {
                         originals << original;
                         EXPECT_TRUE(edited.isNull()); // no editing asked
                     });
    // A library picker that was not asked to edit reports the original and a null edited image.
    picker->pickImage(photo(10, 10));
    EXPECT_EQ(originals.size(), 1);
}

TEST(ImageWithImageSimple, StretchesToTheSize) {
    const QImage wide = photo(400, 100);
    // Stretching 400x100 to 50x50 moves the yellow x 100 to 299 to about 12.5 to 37.5, and y 25 to
    // 74 likewise, so (25,25) lands on yellow and (2,25) on the left blue quarter.
    const QImage square = imageWithImageSimple(wide, QSize(50, 50));
    EXPECT_EQ(square.size(), QSize(50, 50));
    // The yellow middle half now spans the middle half of both sides: stretched, not cropped.
    EXPECT_EQ(square.pixelColor(25, 25), QColor(250, 200, 40));
    EXPECT_EQ(square.pixelColor(2, 25), QColor(40, 90, 160));
}

TEST(SaveImage, RefusesPathsAndReplacesAtomically) {
    const QImage red = imageWithColor(Qt::red, QRectF(0, 0, 4, 4));
    // Empty names, separators of either kind and names containing ".." are refused.
    for (const char *bad : {"", "a/b.png", "..", "../x.png", "a\\b.png", "x..png"})
        EXPECT_FALSE(saveImage(red, QString::fromLatin1(bad))) << bad;
    ASSERT_TRUE(saveImage(red, QStringLiteral("head.png")));
    ASSERT_TRUE(
        saveImage(imageWithColor(Qt::blue, QRectF(0, 0, 4, 4)), QStringLiteral("head.png")));
    const QImage back(QDir(documentsDirectory()).filePath(QStringLiteral("head.png")));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::blue));
    // A single file after two saves under one name shows that the second replaced the first and
    // left no temporary file beside it.
    EXPECT_EQ(QDir(documentsDirectory()).entryList(QDir::Files).size(), 1);
}

TEST(SelectCell, LabelsWithoutACheckButton) {
    DeviceProfile::setCurrent(*DeviceProfile::fromName(QStringLiteral("320x568")));
    SelectCell cell;
    cell.title(QStringLiteral("性别"));
    EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("性别"));
    // On the 320x568 profile the title sits 15 in, 80 wide, and the content spans 10 to 305, both
    // 50 tall.
    EXPECT_EQ(frame(cell.titleLabel()), QRectF(15, 0, 80, 50));
    EXPECT_EQ(frame(cell.contentLabel()), QRectF(10, 0, 295, 50));
    EXPECT_EQ(cell.checkButton(), nullptr);
    // DeviceProfile is global, so the default is put back for later tests.
    DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
}

} // namespace
} // namespace kestrune::test
