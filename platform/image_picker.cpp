/*
 * Shows a photo picker laid over a host widget, with an optional square crop step. ImageCropView
 * draws its photo at m_scale from m_origin; drag, wheel and pinch input go through panBy and
 * zoomBy, and constrain keeps the photo covering the square. ImagePickerController builds its
 * camera or library page once in present, then slides up. A taken or tapped photo goes to
 * pickImage, which either emits didFinishPickingMedia or opens the crop view. There, confirmCrop
 * emits the cropped square and cancel emits didCancel. m_finished lets only the first of these
 * emit anything, and emitting does not dismiss the picker; dismiss does that separately.
 */
#include "platform/image_picker.h"

#include <QCamera>
#include <QDir>
#include <QImageCapture>
#include <QImageReader>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStandardPaths>
#include <QVideoWidget>
#include <QWheelEvent>

#include "platform/device_profile.h"
#include "platform/image_view.h"
#include "platform/overlay_host.h"
#include "platform/scroll_view.h"
#include "platform/theme.h"

namespace kestrune {

namespace {

// Process-wide overrides read by the static availability and authorization queries; an empty
// optional means the real answer is used.
std::optional<bool> g_cameraOverride;
std::optional<CameraAuthorizationStatus> g_authorizationOverride;

constexpr int kBarHeight = 64;
constexpr int kColumns = 4;
constexpr int kMaxLibraryFiles = 400;

// Builds a flat white text button for a bar; it takes no focus, so keyboard focus is not pulled
// from the page.
QPushButton *barButton(const QString &text, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(systemFont(17));
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent;"
                                         " border: none; padding: 0 12px; }"
                                         "QPushButton:pressed { color: #9bd8ff; }"));
    return button;
}

} // namespace

// ---- ImageCropView ----

ImageCropView::ImageCropView(const QImage &image, QWidget *parent)
    : QWidget(parent), m_image(image) {
    setAttribute(Qt::WA_AcceptTouchEvents);
}

// The largest square that fits the view, centred: a 400x600 view gives (0, 100, 400, 400).
QRectF ImageCropView::cropSquare() const {
    const qreal side = std::min(width(), height());
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

// Maps the screen square back into photo pixels using the current scale and origin. With origin
// (0,0) and scale 0.5, the square (0,100,400,400) becomes (0,200,800,800). A non-positive scale
// yields an empty rect.
QRectF ImageCropView::cropRectInImage() const {
    const QRectF square = cropSquare();
    if (m_scale <= 0)
        return QRectF();
    return QRectF((square.left() - m_origin.x()) / m_scale, (square.top() - m_origin.y()) / m_scale,
                  square.width() / m_scale, square.height() / m_scale);
}

// Does nothing until there is a photo and a width, so it can be retried on the next resize.
void ImageCropView::fitToSquare() {
    if (m_image.isNull() || width() <= 0)
        return;
    const QRectF square = cropSquare();
    // The photo covers the square, centred on it.
    m_scale = std::max(square.width() / m_image.width(), square.height() / m_image.height());
    m_origin = square.center() - QPointF(m_image.width() * m_scale, m_image.height() * m_scale) / 2;
    m_fitted = true;
}

// Keeps two rules after every change. The scale is never below the cover scale; when it is raised,
// the photo point under the square's centre stays put. The photo's edges are then clamped to never
// lie inside the square.
void ImageCropView::constrain() {
    if (m_image.isNull())
        return;
    const QRectF square = cropSquare();
    const qreal minScale =
        std::max(square.width() / m_image.width(), square.height() / m_image.height());
    if (m_scale < minScale) {
        const QPointF centre = square.center();
        const QPointF inImage = (centre - m_origin) / m_scale;
        m_scale = minScale;
        m_origin = centre - inImage * m_scale;
    }
    const qreal w = m_image.width() * m_scale;
    const qreal h = m_image.height() * m_scale;
    // Origin may range from square.right - w to square.left. For a 400-wide square and a 400x600
    // drawn photo, x is pinned to 0 and y may move between -100 and 100 around a square at y 100.
    m_origin.setX(std::clamp(m_origin.x(), square.right() - w, square.left()));
    m_origin.setY(std::clamp(m_origin.y(), square.bottom() - h, square.top()));
}

// The photo point under the anchor is found before rescaling, and the origin is then moved so that
// point stays under the anchor. Zoom in stops at 8 points per photo pixel. Zooming out past the
// cover scale is undone by constrain, which pivots on the square's centre instead of the anchor.
void ImageCropView::zoomBy(qreal factor, std::optional<QPointF> around) {
    if (factor <= 0)
        return;
    m_touched = true;
    const QPointF anchor = around.value_or(cropSquare().center());
    const QPointF inImage = (anchor - m_origin) / m_scale;
    m_scale = std::min(m_scale * factor, 8.0);
    m_origin = anchor - inImage * m_scale;
    constrain();
    update();
}

void ImageCropView::panBy(const QPointF &delta) {
    m_touched = true;
    m_origin += delta;
    constrain();
    update();
}

// The crop rect is rounded outward to whole pixels and kept inside the photo. A side above maxSide
// is scaled down to maxSide square. Otherwise any one-pixel rounding excess is trimmed from the
// right or bottom so the result is square. A maxSide of 0 or less disables scaling.
QImage ImageCropView::croppedImage(int maxSide) const {
    const QRect area = cropRectInImage().toAlignedRect().intersected(m_image.rect());
    QImage square = m_image.copy(area);
    const int side = std::min(square.width(), square.height());
    if (side > maxSide && maxSide > 0)
        square = square.scaled(maxSide, maxSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else if (square.width() != square.height())
        square = square.copy(0, 0, side, side);
    // The result is marked as one pixel per point, whatever ratio the source photo carried.
    square.setDevicePixelRatio(1);
    return square;
}

void ImageCropView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Until the user moves the photo, it stays fitted to the square of the current size.
    if (!m_touched)
        fitToSquare();
    else
        constrain();
}

// Draws the photo, dims everything outside the square, then outlines the square. The outline is
// inset by half a pixel so the 1-pixel line falls on whole pixels.
void ImageCropView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    p.drawImage(QRectF(m_origin, QSizeF(m_image.width() * m_scale, m_image.height() * m_scale)),
                m_image);
    // Dim what lies outside the square.
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath square;
    square.addRect(cropSquare());
    p.fillPath(outside.subtracted(square), QColor(0, 0, 0, 140));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawRect(cropSquare().adjusted(0.5, 0.5, -0.5, -0.5));
}

// Records the press point that mouseMoveEvent measures each drag step from.
void ImageCropView::mousePressEvent(QMouseEvent *event) {
    m_lastPoint = event->position();
    event->accept();
}

// Without mouse tracking, Qt delivers moves only while a button is held, so each move pans by the
// distance since the previous one.
void ImageCropView::mouseMoveEvent(QMouseEvent *event) {
    panBy(event->position() - m_lastPoint);
    m_lastPoint = event->position();
}

void ImageCropView::wheelEvent(QWheelEvent *event) {
    // One wheel notch is 120 units, so one notch zooms by 1.15 and one notch back by 1/1.15.
    const qreal steps = event->angleDelta().y() / 120.0;
    zoomBy(std::pow(1.15, steps), event->position());
    event->accept();
}

bool ImageCropView::event(QEvent *event) {
    // A trackpad pinch reports a change relative to 1, so a value of 0.1 zooms by 1.1. The event
    // is consumed so it is not handled again as a plain event.
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomBy(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- ImagePickerController ----

ImagePickerController::ImagePickerController(ImagePickerSourceType source) : m_source(source) {
    m_folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Clicks on the picker stop here instead of reaching the widgets under it. The picker stays
    // hidden until present shows it.
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
}

// Stops the camera so capture does not continue while the picker's children are destroyed.
ImagePickerController::~ImagePickerController() {
    if (m_camera)
        m_camera->stop();
}

// The library is always offered. The camera is offered when the override says so, or otherwise
// when any video input exists.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType source) {
    if (source == ImagePickerSourceType::PhotoLibrary)
        return true;
    if (g_cameraOverride)
        return *g_cameraOverride;
    return !QMediaDevices::videoInputs().isEmpty();
}

CameraAuthorizationStatus ImagePickerController::cameraAuthorizationStatus() {
    if (g_authorizationOverride)
        return *g_authorizationOverride;
    // Qt 6.4 reports no camera permission; the system asks the user itself when the camera
    // starts, so access counts as granted here.
    return CameraAuthorizationStatus::Authorized;
}

void ImagePickerController::setCameraAvailableOverride(std::optional<bool> available) {
    g_cameraOverride = available;
}

void ImagePickerController::setCameraAuthorizationOverride(
    std::optional<CameraAuthorizationStatus> status) {
    g_authorizationOverride = status;
}

// Screen width in pixels: a width of 390 points at scale 3 gives 1170.
int ImagePickerController::maximumEditedSide() {
    const DeviceProfile profile = DeviceProfile::current();
    return profile.width * profile.scale;
}

// An empty folder returns nothing rather than letting QDir fall back to the current directory. The
// files are sorted by modification time, and only the first 400 are kept so the grid stays
// bounded.
QStringList ImagePickerController::libraryFiles() const {
    QStringList files;
    if (m_folder.isEmpty())
        return files;
    const QDir dir(m_folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                       QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG")},
                      QDir::Files | QDir::Readable, QDir::Time);
    for (const QString &name : names.mid(0, kMaxLibraryFiles))
        files << dir.filePath(name);
    return files;
}

// Builds a dark bar with a left button, an optional right button and a centred title. The object
// names are how layoutParts finds and places these parts later.
QWidget *ImagePickerController::makeBar(const QString &left, const QString &right,
                                        const QString &title) {
    auto *bar = new QWidget(this);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: #1b1b1d;"));
    auto *leftButton = barButton(left, bar);
    leftButton->setObjectName(QStringLiteral("left"));
    connect(leftButton, &QPushButton::clicked, this, [this] {
        // In the library crop step, the left button goes back to the grid. In the camera crop
        // step, and on the main bars, it cancels.
        if (m_crop && m_source == ImagePickerSourceType::PhotoLibrary) {
            // Back from the crop to the library (the bar is the sender: let it finish).
            m_crop->deleteLater();
            m_crop = nullptr;
            m_cropBar->deleteLater();
            m_cropBar = nullptr;
            m_page->show();
            m_bar->show();
            return;
        }
        cancel();
    });
    if (!right.isEmpty()) {
        auto *rightButton = barButton(right, bar);
        rightButton->setObjectName(QStringLiteral("right"));
        // The right button exists only on the crop bar, where it accepts the crop.
        connect(rightButton, &QPushButton::clicked, this, [this] { confirmCrop(); });
    }
    auto *label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("title"));
    label->setFont(boldSystemFont(17));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return bar;
}

// Fills a white scroll page with one tile per library file, or with a grey label when there are
// none.
void ImagePickerController::buildLibrary() {
    auto *scroll = new ScrollView(this);
    scroll->setAutoFillBackground(true);
    QPalette pal = scroll->palette();
    pal.setColor(QPalette::Window, Qt::white);
    scroll->setPalette(pal);
    m_page = scroll;
    const QStringList files = libraryFiles();
    if (files.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("没有照片"), scroll->contentView());
        empty->setObjectName(QStringLiteral("empty"));
        empty->setFont(systemFont(17));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: #8e8e93;"));
    }
    for (const QString &file : files) {
        // Thumbnails are decoded at reduced size, just covering 160x160, so a 4000x3000 photo
        // decodes at 213x160. Auto-transform applies the file's orientation.
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid())
            reader.setScaledSize(full.scaled(160, 160, Qt::KeepAspectRatioByExpanding));
        auto *tile = new ImageView(reader.read(), scroll->contentView());
        tile->setContentMode(ContentMode::ScaleAspectFill);
        tile->setClipsToBounds(true);
        // Image views ignore the mouse by default, so each tile is made tappable here.
        tile->setUserInteractionEnabled(true);
        tile->setProperty("file", file);
        // A tap decodes the full-size photo again, since the tile holds only the thumbnail.
        connect(tile, &ImageView::tapped, this, [this, file] {
            QImageReader full(file);
            full.setAutoTransform(true);
            pickImage(full.read());
        });
    }
    m_bar = makeBar(QStringLiteral("取消"), QString(), QStringLiteral("照片"));
}

// Wires the camera, still capture and viewfinder into one session. Each captured frame goes to
// pickImage, and the camera starts at once.
void ImagePickerController::buildCamera() {
    auto *page = new QWidget(this);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("background: black;"));
    m_page = page;
    auto *viewfinder = new QVideoWidget(page);
    viewfinder->setObjectName(QStringLiteral("viewfinder"));
    m_session = new QMediaCaptureSession(this);
    m_camera = new QCamera(this);
    m_capture = new QImageCapture(this);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_capture);
    m_session->setVideoOutput(viewfinder);
    connect(m_capture, &QImageCapture::imageCaptured, this,
            [this](int, const QImage &image) { pickImage(image); });
    auto *shutter = new QPushButton(page);
    shutter->setObjectName(QStringLiteral("shutter"));
    shutter->setFocusPolicy(Qt::NoFocus);
    shutter->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 4px solid #8e8e93;"
                       " border-radius: 33px; } QPushButton:pressed { background: #ddd; }"));
    // Presses made before the capture is ready are ignored rather than queued.
    connect(shutter, &QPushButton::clicked, this, [this] {
        if (m_capture && m_capture->isReadyForCapture())
            m_capture->capture();
    });
    m_bar = makeBar(QStringLiteral("取消"), QString(), QStringLiteral("拍照"));
    m_camera->start();
}

// Positions whichever parts exist for the current size; it runs on every resize and after any part
// is shown or swapped.
void ImagePickerController::layoutParts() {
    const int w = width();
    const int h = height();
    // A top bar keeps its buttons below the status-bar strip.
    auto layoutBar = [w](QWidget *bar, int y) {
        if (!bar)
            return;
        bar->setGeometry(0, y, w, kBarHeight);
        // A top bar is 64 tall, but its buttons sit in the lower 44, leaving 20 above. The bottom
        // crop bar uses its full height.
        const int top = y == 0 ? kBarHeight - 44 : 0;
        const int h = y == 0 ? 44 : kBarHeight;
        if (auto *left = bar->findChild<QPushButton *>(QStringLiteral("left")))
            left->setGeometry(0, top, 90, h);
        if (auto *right = bar->findChild<QPushButton *>(QStringLiteral("right")))
            right->setGeometry(w - 90, top, 90, h);
        if (auto *title = bar->findChild<QLabel *>(QStringLiteral("title")))
            title->setGeometry(90, top, w - 180, h);
    };
    if (m_source == ImagePickerSourceType::PhotoLibrary) {
        layoutBar(m_bar, 0);
        if (auto *scroll = qobject_cast<ScrollView *>(m_page)) {
            scroll->setGeometry(0, kBarHeight, w, h - kBarHeight);
            const int gap = 2;
            // Four columns with 2-point gaps: a width of 390 gives tiles of (390 - 10) / 4 = 95.
            // Tile 5 then sits in column 1, row 1, at (99, 99).
            const int side = (w - gap * (kColumns + 1)) / kColumns;
            const auto tiles = scroll->contentView()->findChildren<ImageView *>();
            for (int i = 0; i < tiles.size(); ++i)
                tiles[i]->setGeometry(gap + (i % kColumns) * (side + gap),
                                      gap + (i / kColumns) * (side + gap), side, side);
            // Rows round up, so five tiles need two rows, and the content height covers the last
            // row plus its gap.
            const int rows = int((tiles.size() + kColumns - 1) / kColumns);
            scroll->setContentSize(QSizeF(w, gap + rows * (side + gap)));
            if (auto *empty = scroll->contentView()->findChild<QLabel *>(QStringLiteral("empty")))
                empty->setGeometry(0, 0, w, h - kBarHeight);
        }
    } else if (m_page) {
        layoutBar(m_bar, 0);
        m_page->setGeometry(0, kBarHeight, w, h - kBarHeight);
        if (auto *viewfinder = m_page->findChild<QVideoWidget *>())
            viewfinder->setGeometry(0, 0, w, h - kBarHeight - 110);
        if (auto *shutter = m_page->findChild<QPushButton *>(QStringLiteral("shutter")))
            shutter->setGeometry((w - 66) / 2, h - kBarHeight - 88, 66, 66);
    }
    // The crop view fills everything above the 64-point bar at the bottom, and it covers the
    // hidden page and top bar.
    if (m_crop) {
        m_crop->setGeometry(0, 0, w, h - kBarHeight);
        layoutBar(m_cropBar, h - kBarHeight);
    }
}

void ImagePickerController::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

// Black shows through while the picker slides and behind any area its parts leave uncovered.
void ImagePickerController::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

// Falls back to the overlay host. Without any host, the picker becomes its own window at the
// device profile's size.
void ImagePickerController::present(QWidget *host, bool animated) {
    if (!host)
        host = overlayHost();
    // The page is built only once, so presenting again keeps the same camera or grid.
    if (!m_page) {
        if (m_source == ImagePickerSourceType::Camera)
            buildCamera();
        else
            buildLibrary();
    }
    if (host)
        addOverlayTo(host, this);
    else {
        resize(DeviceProfile::current().size());
        show();
    }
    layoutParts();
    // The slide starts with the picker's top at the parent's bottom edge and ends at the top. The
    // animation is a child of the picker and deletes itself when done.
    if (animated && parentWidget()) {
        auto *slide = new QPropertyAnimation(this, "pos", this);
        slide->setDuration(300);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(0, parentWidget()->height()));
        slide->setEndValue(QPoint(0, 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// The camera stops at once, even when the slide-out is animated.
void ImagePickerController::dismiss(bool animated) {
    if (m_camera)
        m_camera->stop();
    // With no animation, no parent to slide within, or nothing on screen, the picker is hidden and
    // deleted right away.
    if (!animated || !parentWidget() || !isVisible()) {
        hide();
        deleteLater();
        return;
    }
    auto *slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(300);
    slide->setEasingCurve(QEasingCurve::InCubic);
    slide->setEndValue(QPoint(0, parentWidget()->height()));
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Any earlier crop view and its bar are scheduled for deletion before new ones replace them, so
// picking another photo restarts the crop.
void ImagePickerController::showCrop(const QImage &photo) {
    if (m_crop)
        m_crop->deleteLater();
    if (m_cropBar)
        m_cropBar->deleteLater();
    m_crop = new ImageCropView(photo, this);
    m_cropBar = makeBar(m_source == ImagePickerSourceType::Camera ? QStringLiteral("取消")
                                                                  : QStringLiteral("返回"),
                        QStringLiteral("选取"), QString());
    if (m_page)
        m_page->hide();
    if (m_bar)
        m_bar->hide();
    m_crop->show();
    m_cropBar->show();
    layoutParts();
}

// Null photos and calls after the picker has finished are ignored. The original is kept so
// confirmCrop can report it together with the crop.
void ImagePickerController::pickImage(const QImage &photo) {
    if (m_finished || photo.isNull())
        return;
    m_original = photo;
    if (m_allowsEditing) {
        showCrop(photo);
        return;
    }
    m_finished = true;
    emit didFinishPickingMedia(m_original, QImage());
}

// Does nothing without a crop view, so it only finishes while the crop step is open.
void ImagePickerController::confirmCrop() {
    if (m_finished || !m_crop)
        return;
    m_finished = true;
    emit didFinishPickingMedia(m_original, m_crop->croppedImage(maximumEditedSide()));
}

// After a photo has been delivered, a later cancel emits nothing.
void ImagePickerController::cancel() {
    if (m_finished)
        return;
    m_finished = true;
    emit didCancel();
}

} // namespace kestrune
