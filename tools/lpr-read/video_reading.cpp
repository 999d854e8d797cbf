/*
 * Feeds a run of frames to one engine in a video run mode and turns each reading it reports into a
 * Video_Report handed to a sink. Video_Frame_Reader creates the engine on the first read, sized by
 * that frame. For every frame it records the wall-clock start and end of the recognize call, or an
 * empty entry for a frame that could not be had, so the engine's time stamp on a result can be
 * traced back to the frame whose call was running then. ReadVideoFrames drives the reader over
 * image files in NumberedFrameFiles order. RunVideoOption picks a folder or a video file, prints
 * each report as text or as a JSON line, and counts the reports.
 */
#include "tools/lpr-read/video_reading.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/lpr-read/plate_reading.h"

namespace kestrune::read {
namespace {

// Bounds text decoding to the size of the result's fixed text array.
constexpr int32_t kMaxTextBytes = sizeof(LPR_Result::text);

// Rebuilds the engine's stamp in local time, as QDateTime(QDate, QTime) does, so it compares
// directly with the currentDateTime values recorded around each call.
QDateTime StampTime(const LPR_Result &r) {
    return QDateTime(QDate(r.year, r.month, r.day),
                     QTime(r.hour, r.minute, r.second, r.millisecond));
}

// Codes as Video_Report documents them; every other value, -1 included, reads "unknown".
QString DirectionName(int32_t direction) {
    if (direction == 0)
        return QStringLiteral("down");
    if (direction == 1)
        return QStringLiteral("up");
    return QStringLiteral("unknown");
}

} // namespace

// No engine yet: it needs the first frame's size.
Video_Frame_Reader::Video_Frame_Reader(int32_t runMode, Report_Sink onReport)
    : m_runMode(runMode), m_onReport(std::move(onReport)) {}

// m_engine is still null here if no frame was read or creation failed.
Video_Frame_Reader::~Video_Frame_Reader() {
    LPR_FreeEngine(m_engine);
}

// The pushed entry has an invalid start, so frames() counts it but frameOfStamp never matches it,
// and later frames keep their source numbers.
void Video_Frame_Reader::skip() {
    m_calls.push_back({});
}

int Video_Frame_Reader::frameOfStamp(const QDateTime &stamp) const {
    // The stamp is cut to the millisecond: a call matches from its start's millisecond on.
    for (size_t i = m_calls.size(); i-- > 0;) {
        const Frame_Call &call = m_calls[i];
        // Skipped frames have an invalid start and are passed over.
        if (call.start.isValid() && stamp >= call.start.addMSecs(-1) && stamp <= call.end)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

QString Video_Frame_Reader::read(const PackedRgbImage &frame, qint64 videoMs) {
    // frames() counts the calls made before this one, so the third frame gets number 3.
    const int number = frames() + 1;
    if (m_engine == nullptr) {
        // Other modes return here without recording a call, so no frame number is used up; every
        // later read returns the same error.
        if (m_runMode != 1 && m_runMode != 2)
            return QStringLiteral("the video modes are 1 (tracking) and 2 (voting)");
        LPR_Config config = PhoneConfig();
        config.runMode = m_runMode;
        config.frameWidth = frame.width;
        config.frameHeight = frame.height;
        m_engine = LPR_CreateEngine(&config);
        if (m_engine == nullptr) {
            // The failed frame still counts. m_engine stays null, so the next frame tries again
            // with its own size.
            skip();
            return QStringLiteral("the engine refused frames of %1 x %2")
                .arg(frame.width)
                .arg(frame.height);
        }
        m_width = frame.width;
        m_height = frame.height;
        // Sized once from the first frame and never resized for later frames.
        m_reportedFrame.resize(static_cast<size_t>(frame.rows.size()));
    }
    // Only results[0] is read below.
    LPR_Result results[4] = {};
    results[0].frameBuffer = m_reportedFrame.data();
    Frame_Call call;
    call.videoMs = videoMs;
    // Start and end are taken right around the call, so they bound when a reading made in this
    // call can be stamped.
    call.start = QDateTime::currentDateTime();
    const int32_t n =
        LPR_RecognizeImage(frame.pixels(), frame.width, frame.height, results, nullptr, m_engine);
    call.end = QDateTime::currentDateTime();
    // Recorded even when the call fails, so frame numbers stay aligned.
    m_calls.push_back(call);
    if (n < 0) {
        return QStringLiteral("the engine refused frame %1 (%2 x %3; the first was %4 x %5)")
            .arg(number)
            .arg(frame.width)
            .arg(frame.height)
            .arg(m_width)
            .arg(m_height);
    }
    // No reading this frame.
    if (n == 0)
        return QString();
    const LPR_Result &r = results[0];
    Video_Report report;
    report.frame = number;
    report.time = StampTime(r);
    // In the video modes a reading can belong to an earlier frame. Example: frame 6 reports a
    // stamp inside frame 3's window, so readingFrame is 3.
    report.readingFrame = frameOfStamp(report.time);
    // Otherwise videoMs keeps -1. It is also -1 for image files, which pass no position.
    if (report.readingFrame > 0)
        report.videoMs = m_calls[static_cast<size_t>(report.readingFrame - 1)].videoMs;
    report.text = DecodeResultText(r.text, kMaxTextBytes);
    report.plateType = r.plateType;
    report.confidence = r.confidence;
    report.direction = r.direction;
    report.left = r.left;
    report.top = r.top;
    report.right = r.right;
    report.bottom = r.bottom;
    // The sink runs synchronously, before read returns.
    m_onReport(report);
    return QString();
}

// Sorts by the last run of digits in each name. Example: "cam1_frame10" keys 10 and "frame2" keys
// 2, so frame2 comes first.
QStringList NumberedFrameFiles(const QString &folder) {
    const QDir dir(folder);
    // Name order first, so stable_sort keeps it for equal keys.
    QStringList names = dir.entryList(QDir::Files, QDir::Name);
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    auto key = [](const QString &name) {
        QRegularExpressionMatchIterator it = number.globalMatch(name);
        qint64 last = -1;
        // A digit run too long for qint64 converts to 0.
        while (it.hasNext())
            last = it.next().captured(1).toLongLong();
        return last;
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const qint64 ka = key(a);
        const qint64 kb = key(b);
        // A name with no digits (key -1) goes after every numbered one.
        if ((ka < 0) != (kb < 0))
            return kb < 0;
        return ka != kb ? ka < kb : a < b;
    });
    QStringList files;
    for (const QString &name : names)
        files << dir.filePath(name);
    return files;
}

QString ReadVideoFrames(const QStringList &files, int32_t runMode, const Report_Sink &onReport) {
    // An empty list is reported as an error rather than as a run with no reports.
    if (files.isEmpty())
        return QStringLiteral("no frames to read");
    Video_Frame_Reader reader(runMode, onReport);
    QStringList errors;
    for (const QString &file : files) {
        const PackedRgbImage frame = packRgbImage(QImage(file));
        if (frame.isNull()) {
            // skip runs first, so frames() already includes this file and gives its 1-based number
            // in the message.
            reader.skip();
            errors << QStringLiteral("cannot read frame %1 (%2)").arg(reader.frames()).arg(file);
            continue;
        }
        const QString error = reader.read(frame);
        if (!error.isEmpty())
            errors << error;
    }
    // Empty only when every file was read without error.
    return errors.join(QLatin1Char('\n'));
}

QString VideoReportText(const Video_Report &report) {
    // 0 means the stamp fell in no recorded call window.
    QString reading = report.readingFrame > 0
                          ? QStringLiteral("reading of frame %1").arg(report.readingFrame)
                          : QStringLiteral("reading of an earlier frame");
    // Example: 1234 ms prints as " at 1.234 s".
    if (report.videoMs >= 0)
        reading +=
            QStringLiteral(" at %1 s").arg(static_cast<double>(report.videoMs) / 1000.0, 0, 'f', 3);
    // The multi-string arg fills %2 to %5 in one pass, so a % in the plate text is not substituted
    // again. The numeric args that follow fill %6 to %11.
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
    QJsonObject object{
        {QStringLiteral("frame"), report.frame},
        {QStringLiteral("readingFrame"), report.readingFrame},
        {QStringLiteral("time"), report.time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("direction"), DirectionName(report.direction)},
        {QStringLiteral("text"), report.text},
        {QStringLiteral("type"), report.plateType},
        {QStringLiteral("confidence"), static_cast<double>(report.confidence)},
        {QStringLiteral("rect"), QJsonArray{report.left, report.top, report.right, report.bottom}},
    };
    // The key is present only when the position is known.
    if (report.videoMs >= 0)
        object.insert(QStringLiteral("videoMs"), report.videoMs);
    return object;
}

bool PrepareVideoOption(int argc, char **argv) {
    bool video = false;
    for (int i = 1; i < argc; ++i)
        video = video || std::strncmp(argv[i], "--video", 7) == 0;
    if (video) {
        // Frames are decoded by the media back end that needs no system plug-ins and
        // converted without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    return video;
}

int RunVideoOption(const QString &option, const QStringList &paths, bool json) {
    // Anything but exactly "--video=2" runs mode 1.
    const int32_t runMode = option == QLatin1String("--video=2") ? 2 : 1;
    // Exactly one existing path is accepted; usage errors exit with 2.
    if (paths.size() != 1 || !QFileInfo::exists(paths.first())) {
        std::fprintf(stderr,
                     "usage: lpr-read --video[=1|2] [--json] folder-of-frames|video-file\n");
        return 2;
    }
    int reports = 0;
    // Flushes after every report so output appears while frames are still being read.
    const Report_Sink print = [&](const Video_Report &r) {
        ++reports;
        const QByteArray out =
            json ? QJsonDocument(VideoReportJson(r)).toJson(QJsonDocument::Compact) + '\n'
                 : VideoReportText(r).toUtf8();
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
        std::fflush(stdout);
    };
    const QString path = paths.first();
    const QString error = QFileInfo(path).isDir()
                              ? ReadVideoFrames(NumberedFrameFiles(path), runMode, print)
                              : ReadVideoFile(path, runMode, print);
    // The count line is printed only in text mode, so JSON output stays one object per line.
    if (!json)
        std::printf("%d %s\n", reports, reports == 1 ? "report" : "reports");
    // Exits with 1 on any error, even when some reports were printed.
    if (!error.isEmpty()) {
        std::fprintf(stderr, "lpr-read: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace kestrune::read
