/*
 * Synthesizes a short click in memory as a WAV file, writes it once to the cache directory and
 * loads it into a single sound effect that lives as long as the application. Every request is
 * counted. When no audio output exists or the file cannot be written, requests are still counted
 * but nothing sounds.
 */
#include "platform/input_click.h"

#include <cmath>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

#include "platform/safe_file_writer.h"

namespace kestrune {

namespace {

int g_clicks = 0;

// A 12-millisecond decaying tick, 16-bit mono at 22.05 kHz, as a WAV file.
QByteArray clickWave() {
    constexpr int kRate = 22050;
    // 22050 × 12 / 1000 gives 264 samples.
    constexpr int kSamples = kRate * 12 / 1000;
    QByteArray pcm;
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kRate;
        const auto v = qint16(9000 * std::exp(-t * 600) * std::sin(2 * M_PI * 2200 * t));
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    auto u32 = [](quint32 v) {
        return QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
    };
    auto u16 = [](quint16 v) { return QByteArray(1, char(v)) + char(v >> 8); };
    // The 36 counts "WAVE", the 24-byte fmt chunk and the 8-byte data header. The format fields
    // give PCM, one channel, kRate × 2 bytes a second and 2 bytes a frame, which is 16-bit mono.
    return "RIFF" + u32(36 + pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(kRate) +
           u32(kRate * 2) + u16(2) + u16(16) + "data" + u32(pcm.size()) + pcm;
}

QSoundEffect *clickEffect() {
    // Built on the first call only, so an output missing then leaves the effect null for the rest
    // of the run. A cache file that already exists is reused as it is.
    static QSoundEffect *effect = []() -> QSoundEffect * {
        if (QMediaDevices::defaultAudioOutput().isNull())
            return nullptr;
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                 .filePath(QStringLiteral("input-click.wav"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFileInfo::exists(path) && !writeFileSafely(path, clickWave()))
            return nullptr;
        auto *sound = new QSoundEffect(QCoreApplication::instance());
        sound->setSource(QUrl::fromLocalFile(path));
        sound->setVolume(0.4f);
        return sound;
    }();
    return effect;
}

} // namespace

void playInputClick() {
    ++g_clicks;
    if (QSoundEffect *effect = clickEffect())
        effect->play();
}

int inputClickCount() {
    return g_clicks;
}

} // namespace kestrune
