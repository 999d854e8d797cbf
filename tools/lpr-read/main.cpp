// lpr-read [--json] photo...: the plates of each photo as the phone's engine reads them.
// lpr-read --video[=1|2] [--json] folder|file: the reports of the video modes over numbered
// frames or the frames of a video file.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "tools/lpr-read/plate_reading.h"
#include "tools/lpr-read/video_reading.h"

int main(int argc, char **argv) {
    // Video files are decoded through Qt GUI: the video option runs in a GUI application.
    const bool video = kestrune::read::PrepareVideoOption(argc, argv);
    std::unique_ptr<QCoreApplication> app = video ? std::make_unique<QGuiApplication>(argc, argv)
                                                  : std::make_unique<QCoreApplication>(argc, argv);
    QStringList files = app->arguments().mid(1);
    const bool json = files.removeAll(QStringLiteral("--json")) > 0;
    for (const QString &option :
         {QStringLiteral("--video"), QStringLiteral("--video=1"), QStringLiteral("--video=2")}) {
        if (files.removeAll(option) > 0)
            return kestrune::read::RunVideoOption(option, files, json);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr,
                     "usage: lpr-read [--json] photo...\n"
                     "       lpr-read --video[=1|2] [--json] folder-of-frames|video-file\n");
        return 2;
    }
    kestrune::read::Plate_Reader reader;
    if (!reader.isValid()) {
        std::fprintf(stderr, "lpr-read: the engine could not be created\n");
        return 1;
    }
    int status = 0;
    for (const QString &file : files) {
        const kestrune::read::Photo_Reading reading = reader.readFile(file);
        const QString note = kestrune::read::ShrinkNote(reading);
        if (!note.isEmpty())
            std::fprintf(stderr, "lpr-read: %s\n", qPrintable(note));
        if (!reading.error.isEmpty()) {
            std::fprintf(stderr, "lpr-read: %s: %s\n", qPrintable(file), qPrintable(reading.error));
            status = 1;
            continue;
        }
        const QByteArray out = json ? QJsonDocument(kestrune::read::ReadingJson(reading))
                                              .toJson(QJsonDocument::Compact) +
                                          '\n'
                                    : kestrune::read::ReadingText(reading).toUtf8();
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    }
    return status;
}
