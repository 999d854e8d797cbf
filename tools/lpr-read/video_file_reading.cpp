// The frames of a video file, decoded by Qt Multimedia and read one by one in order.
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>

#include "tools/lpr-read/video_reading.h"

namespace kestrune::read {

namespace {

// A decoder that delivers nothing for this many seconds is given up.
constexpr int kStallSeconds = 20;

} // namespace

QString ReadVideoFile(const QString &path, int32_t runMode, const Report_Sink &onReport) {
    if (!QFileInfo(path).isFile())
        return QStringLiteral("no video file %1").arg(path);
    Video_Frame_Reader reader(runMode, onReport);
    // Frames arrive on the player's thread, its status on this one.
    QMutex errorsLock;
    QStringList errors;
    auto addError = [&](const QString &error) {
        const QMutexLocker locker(&errorsLock);
        errors << error;
    };
    std::atomic<int> delivered{0};
    QMutex readLock;
    bool accepting = true; // under readLock
    qint64 lastStart = -1; // under readLock
    QVideoSink sink;       // outlives the player that draws into it
    QMediaPlayer player;
    player.setVideoOutput(&sink);
    QEventLoop loop;
    bool done = false; // the player may finish (or fail) before the loop runs
    auto finish = [&] {
        done = true;
        loop.quit();
    };
    // Each frame is read on the thread that delivers it: the player waits for the read
    // instead of dropping frames while the engine works.
    QObject::connect(
        &sink, &QVideoSink::videoFrameChanged, &sink,
        [&](const QVideoFrame &videoFrame) {
            ++delivered;
            // The player may hand frames over from more than one thread, and after the end
            // it shows the first frame again: frames are read one at a time, forward only,
            // and not once reading has ended.
            const QMutexLocker readLocker(&readLock);
            if (!accepting || videoFrame.startTime() <= lastStart)
                return;
            lastStart = videoFrame.startTime();
            const QImage image = videoFrame.toImage();
            if (image.isNull())
                return;
            const QString error = reader.read(packRgbImage(image), videoFrame.startTime() / 1000);
            if (!error.isEmpty())
                addError(error);
        },
        Qt::DirectConnection);
    QObject::connect(
        &player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                finish();
        });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop,
                     [&](QMediaPlayer::Error, const QString &message) {
                         addError(QStringLiteral("cannot decode %1: %2").arg(path, message));
                         finish();
                     });
    player.setSource(QUrl::fromLocalFile(path));
    QTimer stall;
    int lastDelivered = -1;
    int stalledSeconds = 0;
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        const int now = delivered.load();
        stalledSeconds = now == lastDelivered ? stalledSeconds + 1 : 0;
        lastDelivered = now;
        if (stalledSeconds >= kStallSeconds) {
            addError(QStringLiteral("the decoder of %1 stalled").arg(path));
            finish();
        }
    });
    stall.start(1000);
    player.play();
    if (!done)
        loop.exec();
    {
        // No frame is read from here on: the reader goes with this function.
        const QMutexLocker readLocker(&readLock);
        accepting = false;
    }
    player.stop();
    const QMutexLocker locker(&errorsLock);
    if (reader.frames() == 0 && errors.isEmpty())
        errors << QStringLiteral("no frame could be decoded from %1").arg(path);
    return errors.join(QLatin1Char('\n'));
}

} // namespace kestrune::read
