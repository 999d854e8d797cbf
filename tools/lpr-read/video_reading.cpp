#include "tools/lpr-read/video_reading.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/lpr.h"
#include "platform/packed_rgb_image.h"
#include "tools/lpr-read/plate_reading.h"

namespace kestrune::read {
namespace {

constexpr int32_t kMaxTextBytes = sizeof(LPR_Result::text);

// When each frame's call ran, to find the frame a reported time stamp belongs to.
struct Frame_Call {
    QDateTime start;
    QDateTime end;
};

QDateTime StampTime(const LPR_Result &r) {
    return QDateTime(QDate(r.year, r.month, r.day),
                     QTime(r.hour, r.minute, r.second, r.millisecond));
}

int FrameOfStamp(const std::vector<Frame_Call> &calls, const QDateTime &stamp) {
    // The stamp is cut to the millisecond: a call matches from its start's millisecond on.
    for (size_t i = calls.size(); i-- > 0;) {
        if (stamp >= calls[i].start.addMSecs(-1) && stamp <= calls[i].end)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

QString DirectionName(int32_t direction) {
    if (direction == 0)
        return QStringLiteral("down");
    if (direction == 1)
        return QStringLiteral("up");
    return QStringLiteral("unknown");
}

struct Engine_Handle {
    LPR_Handle *handle = nullptr;
    ~Engine_Handle() { LPR_FreeEngine(handle); }
};

} // namespace

QStringList NumberedFrameFiles(const QString &folder) {
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files, QDir::Name);
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    auto key = [](const QString &name) {
        QRegularExpressionMatchIterator it = number.globalMatch(name);
        qint64 last = -1;
        while (it.hasNext())
            last = it.next().captured(1).toLongLong();
        return last;
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const qint64 ka = key(a);
        const qint64 kb = key(b);
        if ((ka < 0) != (kb < 0))
            return kb < 0;
        return ka != kb ? ka < kb : a < b;
    });
    QStringList files;
    for (const QString &name : names)
        files << dir.filePath(name);
    return files;
}

QString ReadVideoFrames(const QStringList &files, int32_t runMode,
                        const std::function<void(const Video_Report &)> &onReport) {
    if (files.isEmpty())
        return QStringLiteral("no frames to read");
    if (runMode != 1 && runMode != 2)
        return QStringLiteral("the video modes are 1 (tracking) and 2 (voting)");
    const PackedRgbImage first = packRgbImage(QImage(files.first()));
    if (first.isNull())
        return QStringLiteral("cannot read the first frame %1").arg(files.first());

    LPR_Config config = PhoneConfig();
    config.runMode = runMode;
    config.frameWidth = first.width;
    config.frameHeight = first.height;
    Engine_Handle engine;
    engine.handle = LPR_CreateEngine(&config);
    if (engine.handle == nullptr)
        return QStringLiteral("the engine refused frames of %1 x %2")
            .arg(first.width)
            .arg(first.height);

    std::vector<uint8_t> reportedFrame(first.rows.size());
    std::vector<Frame_Call> calls;
    QString errors;
    for (int i = 0; i < files.size(); ++i) {
        const PackedRgbImage frame = i == 0 ? first : packRgbImage(QImage(files[i]));
        if (frame.isNull()) {
            errors += QStringLiteral("cannot read frame %1 (%2)\n").arg(i + 1).arg(files[i]);
            calls.push_back({});
            continue;
        }
        LPR_Result results[4] = {};
        results[0].frameBuffer = reportedFrame.data();
        Frame_Call call;
        call.start = QDateTime::currentDateTime();
        const int32_t n = LPR_RecognizeImage(frame.pixels(), frame.width, frame.height, results,
                                             nullptr, engine.handle);
        call.end = QDateTime::currentDateTime();
        calls.push_back(call);
        if (n < 0) {
            errors +=
                QStringLiteral("the engine refused frame %1 (%2 x %3; the first was %4 x %5)\n")
                    .arg(i + 1)
                    .arg(frame.width)
                    .arg(frame.height)
                    .arg(first.width)
                    .arg(first.height);
            continue;
        }
        if (n == 0)
            continue;
        const LPR_Result &r = results[0];
        Video_Report report;
        report.frame = i + 1;
        report.time = StampTime(r);
        report.readingFrame = FrameOfStamp(calls, report.time);
        report.text = DecodeResultText(r.text, kMaxTextBytes);
        report.plateType = r.plateType;
        report.confidence = r.confidence;
        report.direction = r.direction;
        report.left = r.left;
        report.top = r.top;
        report.right = r.right;
        report.bottom = r.bottom;
        onReport(report);
    }
    errors.chop(1);
    return errors;
}

QString VideoReportText(const Video_Report &report) {
    QString reading = report.readingFrame > 0
                          ? QStringLiteral("reading of frame %1").arg(report.readingFrame)
                          : QStringLiteral("reading of an earlier frame");
    return QStringLiteral("frame %1 (%2) %3 %4  %5  type %6  confidence %7  rect %8,%9,%10,%11\n")
        .arg(report.frame)
        .arg(reading, report.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             DirectionName(report.direction), report.text)
        .arg(report.plateType)
        .arg(static_cast<double>(report.confidence), 0, 'f', 2)
        .arg(report.left)
        .arg(report.top)
        .arg(report.right)
        .arg(report.bottom);
}

QJsonObject VideoReportJson(const Video_Report &report) {
    return QJsonObject{
        {QStringLiteral("frame"), report.frame},
        {QStringLiteral("readingFrame"), report.readingFrame},
        {QStringLiteral("time"), report.time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("direction"), DirectionName(report.direction)},
        {QStringLiteral("text"), report.text},
        {QStringLiteral("type"), report.plateType},
        {QStringLiteral("confidence"), static_cast<double>(report.confidence)},
        {QStringLiteral("rect"), QJsonArray{report.left, report.top, report.right, report.bottom}},
    };
}

} // namespace kestrune::read

namespace kestrune::read {

int RunVideoOption(const QString &option, const QStringList &paths, bool json) {
    const int32_t runMode = option == QLatin1String("--video=2") ? 2 : 1;
    if (paths.size() != 1 || !QFileInfo(paths.first()).isDir()) {
        std::fprintf(stderr, "usage: lpr-read --video[=1|2] [--json] folder-of-numbered-frames\n");
        return 2;
    }
    int reports = 0;
    const QString error =
        ReadVideoFrames(NumberedFrameFiles(paths.first()), runMode, [&](const Video_Report &r) {
            ++reports;
            const QByteArray out =
                json ? QJsonDocument(VideoReportJson(r)).toJson(QJsonDocument::Compact) + '\n'
                     : VideoReportText(r).toUtf8();
            std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
            std::fflush(stdout);
        });
    if (!json)
        std::printf("%d %s\n", reports, reports == 1 ? "report" : "reports");
    if (!error.isEmpty()) {
        std::fprintf(stderr, "lpr-read: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace kestrune::read
