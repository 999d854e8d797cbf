/*
 * Builds and drives the vehicle capture form. viewDidLoad creates the location source, the colour
 * popup and an empty record; configView then lays the widgets out from cartingUploadLayout inside
 * a scroll view, and the address is fetched. Typing, recognition, the colour choice and location
 * replies are written into m_cartCollection as they happen, so saving adds only the text views'
 * text and the coordinate. Keyboard frame changes shrink the scroll view to the space above the
 * keyboard and scroll a focused plate field into sight, undoing that when the keyboard leaves. A
 * save that reaches the archive resets the form.
 */
#include "collection/carting_upload_view_controller.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QTextOption>
#include <QTimer>
#include <QUrl>

#include "collection/carting_upload_layout.h"
#include "collection/collection_saver.h"
#include "collection/collection_saving.h"
#include "collection/location.h"
#include "collection/open_cart.h"
#include "collection/plate_capitals.h"
#include "collection/qv_custom_keyboard.h"
#include "net/app_settings.h"
#include "net/user_feedback.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/image_picker.h"
#include "platform/image_view.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"
#include "platform/scroll_view.h"
#include "platform/text_field.h"
#include "platform/text_view.h"
#include "platform/theme.h"
#include "ui/account_view.h"
#include "ui/alert_additions.h"
#include "ui/color_hex.h"
#include "ui/image_common.h"
#include "ui/standard_controls.h"
#include "ui/view_size.h"

namespace kestrune {

namespace {

// Delay before the camera check and picker run after a tap on the header photo.
constexpr int kPickerDelayMs = 300;

// Empty until setCacheListFactory is called; moreClick then falls back to a plain titled
// controller.
std::function<ViewController *()> &cacheListFactory() {
    static std::function<ViewController *()> factory;
    return factory;
}

// The first plate colour, shown on the colour button and stored in the record both at load and
// after each reset.
const QString kDefaultColour = QString::fromUtf8(kPlateColourNames[0]);

// A label whose tab characters advance to the phone's 28-point tab stops ("备\t\t注").
class TabbedLabel : public Label {
public:
    using Label::Label;

protected:
    // Draws the text itself so that each tab advances to a 28-point stop, on one unwrapped line
    // centred vertically.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setFont(font());
        QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
        option.setTabStopDistance(28);
        option.setWrapMode(QTextOption::NoWrap);
        p.drawText(QRectF(rect()), text(), option);
    }
};

} // namespace

// The placeholder is loaded once and put back in the header by resetForm.
CartingUploadViewController::CartingUploadViewController(QObject *parent)
    : ViewController(parent), m_placeholder(imageNamed(QStringLiteral("cheliang.jpg"))) {}

CartingUploadViewController::~CartingUploadViewController() {
    // The keyboard sits on the window while it is up, so it is not among our views.
    delete m_keyboard;
    // The colour popup is built without a parent in viewDidLoad, so it is deleted here.
    delete m_accountView;
}

void CartingUploadViewController::setCacheListFactory(std::function<ViewController *()> factory) {
    cacheListFactory() = std::move(factory);
}

// The record is created before configView, which writes the default colour into it.
// reloadAddBtnClick runs last because it needs both m_location and the address view.
void CartingUploadViewController::viewDidLoad() {
    setTitle(QStringLiteral("静态车辆采集"));
    auto *list = new QPushButton;
    list->setFlat(true);
    list->setIcon(QIcon(QPixmap::fromImage(imageNamed(QStringLiteral("tablist")))));
    list->setIconSize(QSize(22, 22));
    list->setFixedSize(44, 44);
    list->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // The bar button opens the cache list through moreClick.
    connect(list, &QPushButton::clicked, this, &CartingUploadViewController::moreClick);
    navigationItem()->setRightBarButton(list);

    m_location = new Location(nullptr, nullptr, this);
    connect(KeyboardNotifications::instance(), &KeyboardNotifications::keyboardWillChangeFrame,
            this, &CartingUploadViewController::moveScrollView);
    m_accountView = new AccountView(QRectF(QPointF(0, 0), DeviceProfile::current().size()));
    m_cartCollection = CartStatic::create();
    configView();
    reloadAddBtnClick();
}

// Creates a label on parent at frame and returns it so the caller can restyle it.
Label *CartingUploadViewController::addLabel(const QRectF &frame, const QString &text,
                                             QWidget *parent) {
    auto *label = new Label(parent);
    setFrame(label, frame);
    label->setText(text);
    return label;
}

void CartingUploadViewController::configView() {
    const qreal w = DeviceProfile::current().width;
    const CartingUploadLayout layout = cartingUploadLayout(w);
    m_scrollView = new ScrollView(view());
    m_scrollView->setGeometry(QRect(QPoint(0, 0), view()->size()));
    QWidget *content = m_scrollView->contentView();
    // The view's size is not final yet (it is laid out on the navigation stack): the scroll
    // view follows its resizes, less a raised keyboard (see moveScrollView).
    view()->installEventFilter(this);

    auto *headerBackground = new Label(content);
    setFrame(headerBackground, layout.header);
    headerBackground->setBackgroundColor(colorWithHexString(QStringLiteral("525151")));

    // The image shares the header's frame over the dark background, which shows wherever
    // aspect-fit scaling leaves bars.
    m_cartImage = new ImageView(m_placeholder, content);
    setFrame(m_cartImage, layout.header);
    m_cartImage->setContentMode(ContentMode::ScaleAspectFit);
    m_cartImage->setClipsToBounds(true);
    m_cartImage->setUserInteractionEnabled(true);
    connect(m_cartImage, &ImageView::tapped, this,
            &CartingUploadViewController::uploadImageBtnClick);

    addLabel(layout.plateLabel, QStringLiteral("车牌号码"), content);
    m_cartHM = userTFWithFrame(layout.plateField, QStringLiteral("例如：粤BU36V2"), content);
    // The validator is parented to the field, so it lives as long as the field does.
    m_cartHM->setValidator(new PlateCapitalsValidator(m_cartHM));
    // The plate keyboard is created without a parent and is deleted in the destructor; setTextView
    // ties its keys to the plate field.
    m_keyboard = new QVCustomKeyboard;
    m_keyboard->setTextView(m_cartHM);
    // Manual edits overwrite both the plate and the automatic plate, the same two fields
    // recognition writes.
    connect(m_cartHM, &TextField::editingChanged, this, [this] {
        m_cartCollection.carCode = m_cartHM->text();
        m_cartCollection.autoCarCode = m_cartHM->text();
    });
    m_discernBtn = commintBtnWithFrame(
        layout.discernButton, QStringLiteral("识别"), this, [this] { discernBtnClick(); }, content);
    m_discernBtn->setTitleFont(systemFont(14));

    Label *plateHint = addLabel(layout.plateHint,
                                QStringLiteral("必须输入正确的车牌号码 例如：粤BU36V2"), content);
    plateHint->setFont(systemFont(14));
    plateHint->setTextColor(redColor());

    addLabel(layout.colourLabel, QStringLiteral("车牌颜色"), content);
    m_cartColorBtn = new Button(content);
    setFrame(m_cartColorBtn, layout.colourButton);
    m_cartColorBtn->setBackgroundImage(imageNamed(QStringLiteral("button_bg")));
    m_cartColorBtn->setTitle(kDefaultColour);
    m_cartColorBtn->setTitleColor(blackColor());
    connect(m_cartColorBtn, &Button::clicked, this,
            &CartingUploadViewController::cartColorBtnclick);
    // The record starts with the colour the button shows.
    m_cartCollection.carColor = kDefaultColour;
    m_cartCollection.autoCarColor = kDefaultColour;

    addLabel(layout.addressLabel, QStringLiteral("采集地址"), content);
    m_cartAddressTV = cartInfoTVWithFrame(layout.addressView, content);
    watchTextViewFocus(m_cartAddressTV);
    m_refreshBtn = commintBtnWithFrame(
        layout.refreshButton, QStringLiteral("刷新"), this, [this] { reloadAddBtnClick(); },
        content);
    m_refreshBtn->setTitleFont(systemFont(14));

    auto *noteLabel = new TabbedLabel(content);
    setFrame(noteLabel, layout.noteLabel);
    noteLabel->setText(QStringLiteral("备\t\t注"));
    m_cartNoteTV = cartInfoTVWithFrame(layout.noteView, content);
    watchTextViewFocus(m_cartNoteTV);

    Label *trafficHint =
        addLabel(layout.trafficHint, QStringLiteral("上传将耗费部分流量，缓存免流量"), content);
    trafficHint->setFont(systemFont(14));
    trafficHint->setTextColor(redColor());

    // Each button's lambda captures its own tag, so uploadBtnclick tells upload from cache; the
    // tag is also kept as a widget property.
    const QString titles[2] = {QStringLiteral("上传"), QStringLiteral("缓存")};
    const int tags[2] = {kUploadTag, kCacheTag};
    for (int i = 0; i < 2; ++i) {
        const int tag = tags[i];
        m_saveBtns[i] = commintBtnWithFrame(
            layout.saveButtons[i], titles[i], this, [this, tag] { uploadBtnclick(tag); }, content);
        m_saveBtns[i]->setProperty("tag", tag);
    }

    m_scrollView->setContentSize(layout.contentSize);
    connect(m_scrollView, &ScrollView::tapped, this, &CartingUploadViewController::dismissKeyboard);
    // Single-shot timer started by keepPlateInSight with the keyboard's slide duration, so the
    // scroll lands after the scroll view has shrunk.
    m_plateScroll = new QTimer(this);
    m_plateScroll->setSingleShot(true);
    connect(m_plateScroll, &QTimer::timeout, this,
            [this] { m_scrollView->setContentOffset(m_plateOffset, true); });
    // Where the user drags the screen to stays.
    connect(m_scrollView, &ScrollView::willBeginDragging, this,
            [this] { m_offsetBeforeKeyboard.reset(); });
}

// Only resizes of the view matter, and only once configView has made the scroll view.
bool CartingUploadViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view() && event->type() == QEvent::Resize && m_scrollView) {
        // A keyboard slide's end was taken from the old size.
        stopScrollViewAnimation();
        m_scrollView->setGeometry(scrollViewFrame());
    }
    return ViewController::eventFilter(watched, event);
}

// Finds whether a keyboard is up: either this screen's plate keyboard is the input view or the
// system input method is visible. The keyboard's top is mapped from window into view coordinates.
// With the view at window y 64, height 600 and the keyboard top at 400, the frame is 336 high;
// qBound keeps it between 0 and the view height.
QRect CartingUploadViewController::scrollViewFrame() {
    QWidget *v = view();
    int height = v->height();
    const QRectF keyboard = KeyboardNotifications::instance()->keyboardFrame();
    const bool up = currentInputView() == m_keyboard || QGuiApplication::inputMethod()->isVisible();
    if (up && !keyboard.isEmpty() && v->window() != v) {
        // The scroll view ends where the keyboard's top edge is (window coordinates).
        const int keyboardTop = v->mapFrom(v->window(), QPoint(0, int(keyboard.top()))).y();
        height = qBound(0, keyboardTop, height);
    }
    return QRect(0, 0, v->width(), height);
}

void CartingUploadViewController::stopScrollViewAnimation() {
    if (m_scrollViewAnimation)
        m_scrollViewAnimation->stop(); // deletes it
}

// While a text view is edited its border is orange, and grey afterwards. Beginning an edit scrolls
// so that the view's top sits 100 points below the top of the visible area. The QPointer skips the
// scroll once the controller is gone.
void CartingUploadViewController::watchTextViewFocus(TextView *textView) {
    QPointer<CartingUploadViewController> self(this);
    textView->shouldBeginEditing = [self](TextView *v) {
        v->setBorder(1, orangeColor());
        if (self)
            self->m_scrollView->setContentOffset(QPointF(0, top(v) - 100), true);
        return true;
    };
    textView->shouldEndEditing = [](TextView *v) {
        v->setBorder(1, greyColor());
        return true;
    };
}

// Ignored before configView or while the view has no window. Any running slide is stopped first,
// so only one animation drives the geometry. The new one takes the keyboard's own duration.
void CartingUploadViewController::moveScrollView(const KeyboardFrameChange &change) {
    if (!m_scrollView || !view()->window())
        return;
    stopScrollViewAnimation();
    const QRect end = scrollViewFrame();
    const int durationMs = int(change.duration * 1000);
    auto *animation = new QPropertyAnimation(m_scrollView, "geometry", m_scrollView);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(end);
    // At the end, the frame is computed again from the sizes of that moment, which may have
    // changed during the slide.
    connect(animation, &QPropertyAnimation::finished, this,
            [this] { m_scrollView->setGeometry(scrollViewFrame()); });
    m_scrollViewAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // A scroll view shorter than the view means a keyboard is up; otherwise the keyboard has gone
    // and any earlier scroll is undone.
    if (end.height() < view()->height())
        keepPlateInSight(end.height(), durationMs);
    else
        undoKeyboardScroll();
}

// Only acts when the plate field has focus and its bottom, plus 10, falls below the visible area.
// With the field's bottom at 245, offset 0 and a scroll height of 200, 255 > 200, so the target
// offset is 55. Only the first rise records the offset to return to, so repeated frame changes
// keep the original.
void CartingUploadViewController::keepPlateInSight(int scrollHeight, int delayMs) {
    // The plate being typed stays in sight above a rising keyboard (small screens).
    if (!m_cartHM->hasFocus())
        return;
    const qreal needed = bottom(m_cartHM) + 10;
    const QPointF offset = m_scrollView->contentOffset();
    if (needed <= offset.y() + scrollHeight)
        return;
    if (!m_offsetBeforeKeyboard)
        m_offsetBeforeKeyboard = offset;
    m_plateOffset = QPointF(0, needed - scrollHeight);
    m_plateScroll->start(delayMs);
}

// Cancels a pending scroll. std::exchange clears the saved offset, so a restore happens at most
// once; it is animated only while the view is visible.
void CartingUploadViewController::undoKeyboardScroll() {
    m_plateScroll->stop();
    if (const std::optional<QPointF> before = std::exchange(m_offsetBeforeKeyboard, std::nullopt))
        m_scrollView->setContentOffset(*before, view()->isVisible());
}

// Tapping the scroll view ends editing anywhere in the view, which drops the keyboard.
void CartingUploadViewController::dismissKeyboard() {
    findResignFirstResponder(view());
}

void CartingUploadViewController::uploadImageBtnClick() {
    QTimer::singleShot(kPickerDelayMs, this, &CartingUploadViewController::showcamera);
}

void CartingUploadViewController::showcamera() {
    if (!isVideoRecordingAvailable())
        return;
    presentPicker(true);
}

// Returns true only when a camera exists and its authorization is neither restricted nor denied;
// any other status passes. Without a camera, the alert's extra button (index 1) opens the photo
// library instead. When access is refused, that button opens the folder of the settings file.
bool CartingUploadViewController::isVideoRecordingAvailable() {
    QPointer<CartingUploadViewController> self(this);
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
        // Without a camera the photo comes from the picture library.
        alertWithCallBackBlock(
            [self](int index) {
                if (self && index == 1)
                    self->presentPicker(false);
            },
            QStringLiteral("该设备不支持拍照"), QString(), QStringLiteral("OK"),
            {QStringLiteral("从相册选取")}, this);
        return false;
    }
    const CameraAuthorizationStatus status = ImagePickerController::cameraAuthorizationStatus();
    if (status == CameraAuthorizationStatus::Restricted ||
        status == CameraAuthorizationStatus::Denied) {
        alertWithCallBackBlock(
            [](int index) {
                if (index != 1)
                    return;
                // The application's settings live in its settings file's folder.
                const QString folder = QFileInfo(QSettings().fileName()).absolutePath();
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            },
            QStringLiteral("提示"),
            QStringLiteral("请在iPhone的“设置->隐私->相机”中打开本应用的访问权限"),
            QStringLiteral("取消"), {QStringLiteral("设置")}, this);
        return false;
    }
    return true;
}

// The picker is kept in a QPointer member. The guard lets the finish and cancel handlers dismiss
// it only while it still exists. Only the library picker uses a configured folder, and only when
// one is set.
void CartingUploadViewController::presentPicker(bool camera) {
    auto *picker = new ImagePickerController(camera ? ImagePickerSourceType::Camera
                                                    : ImagePickerSourceType::PhotoLibrary);
    picker->setAllowsEditing(true); // the crop also keeps the photo small enough to read
    if (!camera && !appSettings().photoLibraryFolder.isEmpty())
        picker->setPhotoLibraryFolder(appSettings().photoLibraryFolder);
    m_imagePickerController = picker;
    QPointer<ImagePickerController> guard(picker);
    connect(picker, &ImagePickerController::didFinishPickingMedia, this,
            [this, guard](const QImage &, const QImage &edited) {
                didFinishPickingMedia(edited);
                if (guard)
                    guard->dismiss(true);
            });
    connect(picker, &ImagePickerController::didCancel, this, [guard] {
        if (guard)
            guard->dismiss(true);
    });
    picker->present(view()->window(), true);
}

// A null edited image changes nothing. Otherwise the photo goes into the record and the header,
// and recognition runs on it at once.
void CartingUploadViewController::didFinishPickingMedia(const QImage &edited) {
    if (edited.isNull())
        return;
    m_cartCollection.img1 = edited;
    m_cartImage->setImage(edited);
    discernBtnClick();
}

// The callback's text is read as soon as the call returns. The answer, even an empty one, replaces
// the plate, the automatic plate and the field's text. An empty answer also offers a retake, whose
// button (index 1) goes back through the camera path.
void CartingUploadViewController::discernBtnClick() {
    QString answer;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor); // the engine holds the main thread
    OpenCart::cartIndentifierImage(m_cartImage->image(),
                                   [&answer](const QString &text) { answer = text; });
    QGuiApplication::restoreOverrideCursor();
    m_cartCollection.carCode = answer;
    m_cartCollection.autoCarCode = answer;
    m_cartHM->setText(answer);
    if (!answer.isEmpty())
        return;
    QPointer<CartingUploadViewController> self(this);
    alertWithCallBackBlock(
        [self](int index) {
            if (self && index == 1)
                self->uploadImageBtnClick();
        },
        QStringLiteral("无法识别出车牌号!"), QString(), QStringLiteral("继续"),
        {QStringLiteral("重拍")}, this);
}

// The list is rebuilt on each tap, with ids 1 to n in table order. The handler ignores rows
// outside the list, and a choice sets the button title and both colour fields.
void CartingUploadViewController::cartColorBtnclick() {
    QList<UserDept> items;
    for (int i = 0; i < int(std::size(kPlateColourNames)); ++i) {
        UserDept item;
        item.name = QString::fromUtf8(kPlateColourNames[i]);
        item.deptId = QString::number(i + 1);
        items << item;
    }
    m_accountView->setDataArray(items);
    QPointer<CartingUploadViewController> self(this);
    m_accountView->setAccountViewHandler([self, items](const IndexPath &indexPath) {
        if (!self || indexPath.row < 0 || indexPath.row >= items.size())
            return;
        const QString name = items.at(indexPath.row).name;
        self->m_cartColorBtn->setTitle(name);
        self->m_cartCollection.carColor = name;
        self->m_cartCollection.autoCarColor = name;
    });
    m_accountView->setShow(true);
}

// The completion fills the address view and sets m_coordinate, which saving reads. It checks the
// QPointer because the reply can arrive after the screen is gone.
void CartingUploadViewController::reloadAddBtnClick() {
    m_location->reloadLocation();
    QPointer<CartingUploadViewController> self(this);
    m_location->setReloadLocationCompleted(
        [self](const QString &address, double latitude, double longitude) {
            if (!self)
                return;
            self->m_cartAddressTV->setText(address);
            self->m_coordinate = QGeoCoordinate(latitude, longitude);
        });
}

// The cache list is made once and kept as the navigation controller's hang controller, so later
// taps push the same instance.
void CartingUploadViewController::moreClick() {
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    ViewController *list = navigation->hangViewController();
    if (!list) {
        list = cacheListFactory() ? cacheListFactory()() : nullptr;
        if (!list) {
            list = new ViewController;
            list->setTitle(QStringLiteral("车辆缓存"));
        }
        navigation->setHangViewController(list);
    }
    navigation->pushViewController(list, true);
}

// prepareForSaving returns a tip when the record cannot be saved; the tip is shown and the form
// stays as it is. Any tag other than kUploadTag caches.
void CartingUploadViewController::uploadBtnclick(int tag) {
    if (const std::optional<QString> tip = prepareForSaving(
            m_cartCollection, m_coordinate, m_cartAddressTV->text(), m_cartNoteTV->text())) {
        showHudTipStr(*tip);
        return;
    }
    // Either way the record is on disk first; until it is, the form stays for another try.
    const bool kept =
        tag == kUploadTag ? uploadCollection(m_cartCollection) : cacheCollection(m_cartCollection);
    if (kept)
        resetForm();
}

// The fresh record gets the default colour here, just as configView sets it. The address is then
// fetched again for the next vehicle.
void CartingUploadViewController::resetForm() {
    m_cartCollection = CartStatic::create();
    m_cartAddressTV->setText(QString());
    m_cartNoteTV->setText(QString());
    m_cartHM->setText(QString());
    m_cartImage->setImage(m_placeholder);
    m_cartCollection.carColor = kDefaultColour;
    m_cartCollection.autoCarColor = kDefaultColour;
    m_cartColorBtn->setTitle(kDefaultColour);
    reloadAddBtnClick();
}

} // namespace kestrune
