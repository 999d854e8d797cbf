#pragma once

// The location service the capture screen uses: start, stop, and one signal per position
// fix on the main thread. It stands on QtPositioning: a replay of an NMEA log file (for
// machines without a receiver, the local run and the tests; each start replays the log
// from its beginning) or the platform's default source. Without either, no fix ever comes.

#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <QString>

class QGeoPositionInfoSource;

namespace kestrune {

class PositionSource : public QObject {
    Q_OBJECT
public:
    // nmeaLogFile empty: the platform's default source.
    explicit PositionSource(const QString &nmeaLogFile, QObject *parent = nullptr);
    // The source the application settings name (the NMEA log setting, else the default).
    static PositionSource *fromSettings(QObject *parent = nullptr);

    // Starting a running source changes nothing.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return m_updating; }
    // Whether any fix can come at all.
    bool isAvailable() const;

signals:
    void didUpdateLocation(const QGeoCoordinate &coordinate);

private:
    QGeoPositionInfoSource *makeSource();

    QString m_nmeaLogFile;
    QPointer<QGeoPositionInfoSource> m_source;
    bool m_updating = false;
};

} // namespace kestrune
