// Reading a video stream in the engine's video modes: 1 reports each passing vehicle once
// (motion regions and tracking), 2 votes each vehicle's readings over its frames. The
// frames come from a folder of numbered image files or from a video file that Qt
// Multimedia decodes.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/lpr.h"
#include "platform/packed_rgb_image.h"

namespace kestrune::read {

struct Video_Report {
    int frame = 0;        // 1-based number of the frame whose call gave the report
    int readingFrame = 0; // frame the reported reading was made in (0 when unknown)
    QDateTime time;       // the engine's time stamp of that reading
    qint64 videoMs = -1;  // the reading frame's position in the video file, when known
    QString text;
    int32_t plateType = 0;
    float confidence = 0.0f;
    int32_t direction = -1; // 0 down the image, 1 up, -1 unknown
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

using Report_Sink = std::function<void(const Video_Report &)>;

// One engine in a video mode, fed frame by frame; configured for the size of the first
// frame, which later frames may not exceed.
class Video_Frame_Reader {
public:
    Video_Frame_Reader(int32_t runMode, Report_Sink onReport);
    ~Video_Frame_Reader();
    Video_Frame_Reader(const Video_Frame_Reader &) = delete;
    Video_Frame_Reader &operator=(const Video_Frame_Reader &) = delete;

    // Reads the next frame (videoMs: its position in a video file, or -1). Returns an
    // error text, or an empty one.
    QString read(const PackedRgbImage &frame, qint64 videoMs = -1);
    // Counts a frame that could not be had, so that the numbers stay those of the source.
    void skip();
    int frames() const { return static_cast<int>(m_calls.size()); }

private:
    // When each frame's call ran, to find the frame a reported time stamp belongs to.
    struct Frame_Call {
        QDateTime start;
        QDateTime end;
        qint64 videoMs = -1;
    };
    int frameOfStamp(const QDateTime &stamp) const;

    int32_t m_runMode;
    Report_Sink m_onReport;
    LPR_Handle *m_engine = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint8_t> m_reportedFrame;
    std::vector<Frame_Call> m_calls;
};

// The frame files of a folder in the order of the number in their names (frame2 before
// frame10); files without a number come last, by name.
QStringList NumberedFrameFiles(const QString &folder);

// Reads the frame files in the run mode (1 or 2). Returns the errors met (one a line), or
// an empty text when every frame was read.
QString ReadVideoFrames(const QStringList &files, int32_t runMode, const Report_Sink &onReport);

// Reads the frames of a video file that Qt Multimedia decodes, in order. Needs a
// QGuiApplication (its frames are converted through Qt GUI).
QString ReadVideoFile(const QString &path, int32_t runMode, const Report_Sink &onReport);

// "frame 6 (reading of frame 3) 2026-12-14 17:01:02.345 up  京A12345  type 1 ..."
QString VideoReportText(const Video_Report &report);
QJsonObject VideoReportJson(const Video_Report &report);

// The command-line video option: option is "--video" (mode 1) or "--video=1" / "--video=2",
// paths one folder of frames or one video file. Prints each report (text or JSON lines)
// and returns the exit status.
int RunVideoOption(const QString &option, const QStringList &paths, bool json);

// Whether the arguments ask for the video option, which needs a QGuiApplication; also
// picks the platform and media back ends that work without a display (unless set).
bool PrepareVideoOption(int argc, char **argv);

} // namespace kestrune::read
