/*
 * Runs the photo flow for a screen. getImagecompleted stores the completion in a named child
 * object of the screen and shows an action sheet; the tapped index picks a picker source, and when
 * picking ends the edited image is handed to whatever completion that child holds then. QPointer
 * guards skip a screen destroyed during the flow. The rest scales images and writes PNG files
 * under the application data folder.
 */
#include "ui/get_image_path.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include "platform/action_sheet.h"
#include "platform/image_picker.h"
#include "platform/overlay_host.h"
#include "platform/safe_file_writer.h"
#include "platform/view_controller.h"

namespace kestrune {

namespace {

// The object name by which the single completion child of a screen is found again.
const char kCompletionName[] = "__qvgetImage";

// The completion kept on a screen; one per screen.
class KeptCompletion : public QObject {
public:
    // Parented to the screen, so the completion is destroyed together with the screen.
    explicit KeptCompletion(QObject *screen) : QObject(screen) {
        setObjectName(QString::fromLatin1(kCompletionName));
    }
    std::function<void(const QImage &)> completed;
};

KeptCompletion *keptCompletion(ViewController *screen, bool create) {
    // Only direct children are searched, so a completion kept by a child screen is never taken for
    // this one.
    auto *kept = screen->findChild<KeptCompletion *>(QString::fromLatin1(kCompletionName),
                                                     Qt::FindDirectChildrenOnly);
    if (!kept && create)
        kept = new KeptCompletion(screen);
    return kept;
}

// The view is only used when it is already loaded; otherwise the sheet or picker goes on the
// overlay host.
QWidget *hostFor(ViewController *screen) {
    if (screen->isViewLoaded() && screen->view()->window())
        return screen->view()->window();
    return overlayHost();
}

void presentPicker(ViewController *screen, ImagePickerSourceType source) {
    auto *picker = new ImagePickerController(source);
    picker->setAllowsEditing(true);
    QPointer<ViewController> guard(screen);
    // The picker is the connection's context, so the connection ends with the picker; the picker
    // is dismissed even when the screen is gone.
    QObject::connect(picker, &ImagePickerController::didFinishPickingMedia, picker,
                     [guard, picker](const QImage &, const QImage &edited) {
                         picker->dismiss(true);
                         if (!guard)
                             return;
                         KeptCompletion *kept = keptCompletion(guard, false);
                         if (kept && kept->completed) {
                             // The copy keeps the completion alive even if it calls
                             // getImagecompleted and replaces the stored one while it runs.
                             const auto completed = kept->completed;
                             completed(edited);
                         }
                     });
    QObject::connect(picker, &ImagePickerController::didCancel, picker,
                     [picker] { picker->dismiss(true); });
    picker->present(hostFor(screen), true);
}

} // namespace

void getImagecompleted(ViewController *screen, std::function<void(const QImage &)> completed) {
    if (!screen)
        return;
    keptCompletion(screen, true)->completed = std::move(completed);
    // Camera availability is read once and captured in the handler, so the index mapping always
    // matches the buttons this sheet shows.
    const bool hasCamera =
        ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera);
    QStringList buttons;
    if (hasCamera)
        buttons << QStringLiteral("拍照");
    buttons << QStringLiteral("从相册选择");
    auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"), buttons);
    QPointer<ViewController> guard(screen);
    sheet->setClickedHandler([guard, hasCamera](int index) {
        if (guard)
            actionSheetClickedButtonAtIndex(guard, index, hasCamera);
    });
    sheet->showInView(hostFor(screen));
}

void actionSheetClickedButtonAtIndex(ViewController *screen, int index, bool hasCamera) {
    // With a camera the buttons are camera then library, so index 1 means the library; without
    // one, index 0 means the library. Every other index is the cancel button.
    if (hasCamera && index == 0)
        presentPicker(screen, ImagePickerSourceType::Camera);
    else if ((hasCamera && index == 1) || (!hasCamera && index == 0))
        presentPicker(screen, ImagePickerSourceType::PhotoLibrary);
    // The cancel button does nothing.
}

QImage imageWithImageSimple(const QImage &image, const QSize &newSize) {
    // A premultiplied ARGB image cleared to transparent keeps the source's alpha after scaling.
    QImage scaled(newSize, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter p(&scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), newSize), image);
    return scaled;
}

QString documentsDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Documents"));
}

bool saveImage(const QImage &image, const QString &name) {
    // A name that could reach outside the documents folder is refused.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || image.isNull())
        return false;
    const QDir dir(documentsDirectory());
    // mkpath on "." creates the documents folder and any missing parents; it also succeeds when
    // the folder already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so a failed encoding never touches the file on disk.
    if (!image.save(&buffer, "PNG"))
        return false;
    QString error;
    // On failure the writer's error text is logged and false is returned.
    if (writeFileSafely(dir.filePath(name), bytes, &error))
        return true;
    qWarning("image not saved: %s", qUtf8Printable(error));
    return false;
}

} // namespace kestrune
