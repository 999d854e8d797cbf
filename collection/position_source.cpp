/*
 * Wraps QtPositioning behind start and stop. makeSource builds either a replay of the NMEA log or
 * the platform's default source. startUpdatingLocation creates the default source once and keeps
 * it, while a log replay is rebuilt on every start. Each valid fix is re-emitted as
 * didUpdateLocation, but only while m_updating is set.
 */
#include "collection/position_source.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

#include "net/app_settings.h"

namespace kestrune {

PositionSource::PositionSource(const QString &nmeaLogFile, QObject *parent)
    : QObject(parent), m_nmeaLogFile(nmeaLogFile) {}

PositionSource *PositionSource::fromSettings(QObject *parent) {
    return new PositionSource(appSettings().nmeaLogFile, parent);
}

bool PositionSource::isAvailable() const {
    if (!m_nmeaLogFile.isEmpty())
        return QFileInfo(m_nmeaLogFile).isReadable();
    return !QGeoPositionInfoSource::availableSources().isEmpty();
}

QGeoPositionInfoSource *PositionSource::makeSource() {
    if (m_nmeaLogFile.isEmpty())
        return QGeoPositionInfoSource::createDefaultSource(this);
    auto *file = new QFile(m_nmeaLogFile);
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "cannot read the NMEA log" << m_nmeaLogFile << file->errorString();
        delete file;
        return nullptr;
    }
    // The replay reads the log once, so every start takes a new one from the beginning.
    auto *nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
    // The file is owned by the replay, so it is deleted with it.
    file->setParent(nmea);
    nmea->setDevice(file);
    return nmea;
}

void PositionSource::startUpdatingLocation() {
    // m_updating is set before any source exists. If no source can be made, it stays set and later
    // starts do nothing until stopUpdatingLocation.
    if (m_updating)
        return;
    m_updating = true;
    if (!m_source || !m_nmeaLogFile.isEmpty()) {
        // The previous replay is released through the event loop; m_source is a QPointer and is
        // overwritten at once.
        if (m_source)
            m_source->deleteLater();
        m_source = makeSource();
        if (!m_source)
            return;
        connect(
            m_source, &QGeoPositionInfoSource::positionUpdated, this,
            [this](const QGeoPositionInfo &info) {
                // Fixes already queued when stop was called are dropped by this check, and invalid
                // coordinates never reach listeners.
                if (m_updating && info.coordinate().isValid())
                    emit didUpdateLocation(info.coordinate());
            },
            // A replay may report while it starts; fixes always come from the event loop.
            Qt::QueuedConnection);
    }
    m_source->startUpdates();
}

void PositionSource::stopUpdatingLocation() {
    // The flag is cleared before the source stops, so queued fixes arriving afterwards are
    // ignored.
    m_updating = false;
    if (m_source)
        m_source->stopUpdates();
}

} // namespace kestrune
