#pragma once

// "静态车辆采集": the screen on which a user collects one parked vehicle at a time. The
// header photo (tap: camera, or the photo library where there is no camera) is read by
// the plate engine; the plate is corrected on the plate keyboard, the colour picked from a
// popup list, the address refreshed from the location component, a note written; then
// "上传" sends the record with its photo and "缓存" keeps it in the cache archive. The
// list button in the bar opens the cache list.

#include <functional>
#include <optional>

#include <QGeoCoordinate>
#include <QImage>
#include <QPointer>
#include <QRect>

#include "collection/cart_static.h"
#include "collection/qv_custom_keyboard.h"
#include "platform/image_picker.h"
#include "platform/view_controller.h"

class QPropertyAnimation;
class QTimer;

namespace kestrune {

class AccountView;
class Button;
class ImageView;
class Label;
class Location;
class ScrollView;
class TextField;
class TextView;
struct KeyboardFrameChange;

class CartingUploadViewController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kUploadTag = 99;
    static constexpr int kCacheTag = 100;

    explicit CartingUploadViewController(QObject *parent = nullptr);
    ~CartingUploadViewController() override;

    // The cache list the bar button opens (kept on the navigation controller).
    static void setCacheListFactory(std::function<ViewController *()> factory);

    const CartStatic &cartCollection() const { return m_cartCollection; }
    // The position of the last address answer; none until the first one.
    std::optional<QGeoCoordinate> coordinate() const { return m_coordinate; }

    ScrollView *scrollView() const { return m_scrollView; }
    ImageView *headerImage() const { return m_cartImage; }
    TextField *plateField() const { return m_cartHM; }
    QVCustomKeyboard *plateKeyboard() const { return m_keyboard.data(); }
    Button *colourButton() const { return m_cartColorBtn; }
    TextView *addressView() const { return m_cartAddressTV; }
    TextView *noteView() const { return m_cartNoteTV; }
    Button *discernButton() const { return m_discernBtn; }
    Button *refreshButton() const { return m_refreshBtn; }
    Button *saveButton(int tag) const { return tag == kUploadTag ? m_saveBtns[0] : m_saveBtns[1]; }
    AccountView *accountView() const { return m_accountView; }
    Location *location() const { return m_location; }
    ImagePickerController *imagePickerController() const { return m_imagePickerController; }

    void uploadImageBtnClick();
    void showcamera();
    bool isVideoRecordingAvailable();
    void didFinishPickingMedia(const QImage &edited);
    void discernBtnClick();
    void cartColorBtnclick();
    void reloadAddBtnClick();
    void moveScrollView(const KeyboardFrameChange &change);
    void dismissKeyboard();
    void moreClick();
    void uploadBtnclick(int tag);

protected:
    void viewDidLoad() override;
    void configView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Label *addLabel(const QRectF &frame, const QString &text, QWidget *parent);
    void presentPicker(bool camera);
    void watchTextViewFocus(TextView *view);
    void resetForm();
    // The view's bounds less a keyboard that is up over them, taken from the sizes of now.
    QRect scrollViewFrame();
    void stopScrollViewAnimation();
    void keepPlateInSight(int scrollHeight, int delayMs);
    void undoKeyboardScroll();

    CartStatic m_cartCollection;
    std::optional<QGeoCoordinate> m_coordinate;
    Location *m_location = nullptr;
    AccountView *m_accountView = nullptr;
    QPointer<ImagePickerController> m_imagePickerController;
    QImage m_placeholder;

    ScrollView *m_scrollView = nullptr;
    ImageView *m_cartImage = nullptr;
    TextField *m_cartHM = nullptr;
    QPointer<QVCustomKeyboard> m_keyboard;
    Button *m_discernBtn = nullptr;
    Button *m_cartColorBtn = nullptr;
    TextView *m_cartAddressTV = nullptr;
    Button *m_refreshBtn = nullptr;
    TextView *m_cartNoteTV = nullptr;
    Button *m_saveBtns[2] = {nullptr, nullptr};
    QPointer<QPropertyAnimation> m_scrollViewAnimation;
    QTimer *m_plateScroll = nullptr; // scrolls to m_plateOffset once the keyboard is up
    QPointF m_plateOffset;
    // Where the screen was before it scrolled to keep the plate above the keyboard; it goes
    // back there when the keyboard leaves, unless the user dragged it meanwhile.
    std::optional<QPointF> m_offsetBeforeKeyboard;
};

} // namespace kestrune
