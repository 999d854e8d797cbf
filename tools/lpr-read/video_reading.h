// Reading a video stream of numbered frame files in the engine's video modes: 1 reports
// each passing vehicle once (motion regions and tracking), 2 votes each vehicle's
// readings over its frames.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kestrune::read {

struct Video_Report {
    int frame = 0;        // 1-based number of the frame whose call gave the report
    int readingFrame = 0; // frame the reported reading was made in (0 when unknown)
    QDateTime time;       // the engine's time stamp of that reading
    QString text;
    int32_t plateType = 0;
    float confidence = 0.0f;
    int32_t direction = -1; // 0 down the image, 1 up, -1 unknown
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The frame files of a folder in the order of the number in their names (frame2 before
// frame10); files without a number come last, by name.
QStringList NumberedFrameFiles(const QString &folder);

// Reads the frames in the run mode (1 or 2), the engine configured for the size of the
// first frame. Each report is handed to onReport as it comes. Returns an error text, or an
// empty one when every frame was read.
QString ReadVideoFrames(const QStringList &files, int32_t runMode,
                        const std::function<void(const Video_Report &)> &onReport);

// "frame 6 (reading of frame 3) 2026-12-14 17:01:02.345 up  京A12345  type 1 ..."
QString VideoReportText(const Video_Report &report);
QJsonObject VideoReportJson(const Video_Report &report);

} // namespace kestrune::read

namespace kestrune::read {

// The command-line video option: option is "--video" (mode 1) or "--video=1" / "--video=2",
// paths one folder of frames. Prints each report (text or JSON lines) and returns the exit
// status.
int RunVideoOption(const QString &option, const QStringList &paths, bool json);

} // namespace kestrune::read
