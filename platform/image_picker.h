#pragma once

// The phone's image picker: takes a photo with the camera (QtMultimedia) or lets the user
// choose one from the photo library (the user's Pictures folder). With editing allowed a
// crop step follows: a square frame the user moves and zooms over the photo; the edited
// image is that square, scaled so its side is at most the screen's width in pixels.
// The picker is laid over the key window like a presented screen.

#include <optional>

#include <QImage>
#include <QPointer>
#include <QWidget>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;

namespace kestrune {

class ScrollView;

enum class ImagePickerSourceType { PhotoLibrary, Camera };
enum class CameraAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

// The square crop step over one photo.
class ImageCropView : public QWidget {
    Q_OBJECT
public:
    explicit ImageCropView(const QImage &image, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // The square on screen, in the view's coordinates.
    QRectF cropSquare() const;
    // The part of the photo under the square, in photo pixels.
    QRectF cropRectInImage() const;
    // Zoom by a factor around a point (the square's centre when none); never so far out
    // that the photo stops covering the square.
    void zoomBy(qreal factor, std::optional<QPointF> around = std::nullopt);
    void panBy(const QPointF &delta);
    // The cropped square, its side at most maxSide pixels.
    QImage croppedImage(int maxSide) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void fitToSquare();
    void constrain();

    QImage m_image;
    qreal m_scale = 1; // points per photo pixel
    QPointF m_origin;  // the photo's top-left corner in the view
    QPointF m_lastPoint;
    bool m_fitted = false;
    bool m_touched = false; // the user moved or zoomed the photo
};

class ImagePickerController : public QWidget {
    Q_OBJECT
public:
    explicit ImagePickerController(
        ImagePickerSourceType source = ImagePickerSourceType::PhotoLibrary);
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(ImagePickerSourceType source);
    static CameraAuthorizationStatus cameraAuthorizationStatus();
    // For tests and demos: pretend a camera is (not) there, or the user's answer.
    static void setCameraAvailableOverride(std::optional<bool> available);
    static void setCameraAuthorizationOverride(std::optional<CameraAuthorizationStatus> status);

    ImagePickerSourceType sourceType() const { return m_source; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    bool allowsEditing() const { return m_allowsEditing; }
    // The folder the library shows; the user's Pictures folder by default.
    void setPhotoLibraryFolder(const QString &folder) { m_folder = folder; }
    QString photoLibraryFolder() const { return m_folder; }

    // Slides up over the host (the key window when null).
    void present(QWidget *host = nullptr, bool animated = true);
    // Slides down and goes away.
    void dismiss(bool animated = true);

    // What a user does, also for tests: a photo was taken or chosen; the crop is accepted;
    // the picker is cancelled.
    void pickImage(const QImage &photo);
    void confirmCrop();
    void cancel();

    ImageCropView *cropView() const { return m_crop; }
    // The files the library offers.
    QStringList libraryFiles() const;
    // The largest side of an edited image: the screen's width in pixels.
    static int maximumEditedSide();

signals:
    // The photo as taken or chosen, and the edited square (null without editing).
    void didFinishPickingMedia(const QImage &original, const QImage &edited);
    void didCancel();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLibrary();
    void buildCamera();
    void showCrop(const QImage &photo);
    void layoutParts();
    QWidget *makeBar(const QString &left, const QString &right, const QString &title);

    ImagePickerSourceType m_source;
    bool m_allowsEditing = false;
    bool m_finished = false;
    QString m_folder;
    QImage m_original;
    QWidget *m_page = nullptr; // library grid or camera view
    QWidget *m_bar = nullptr;
    QPointer<ImageCropView> m_crop;
    QWidget *m_cropBar = nullptr;
    QCamera *m_camera = nullptr;
    QImageCapture *m_capture = nullptr;
    QMediaCaptureSession *m_session = nullptr;
};

} // namespace kestrune
