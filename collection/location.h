#pragma once

// One street address and position per request: reloadLocation starts the location
// service, the first fix goes to the reverse geocoder and stops the service, and the
// geocoder's answer goes to the completion (address, latitude, longitude). Requests made
// before the next fix share one answer, given to the completion set last.
//
// When the geocoder fails, the answer carries the fix's own coordinate with an empty
// address; it never reports (0, 0). No fix (no receiver, no permission) means no answer.

#include <functional>

#include <QGeoCoordinate>
#include <QObject>
#include <QString>

#include "collection/reverse_geocoder.h"

namespace kestrune {

class PositionSource;

class Location : public QObject {
    Q_OBJECT
public:
    using Completion =
        std::function<void(const QString &address, double latitude, double longitude)>;
    enum class State { Locating, LookingUp, Idle };

    // Takes ownership of both; null: the ones the application settings name. Starts the
    // location service.
    explicit Location(PositionSource *service = nullptr, ReverseGeocoder *search = nullptr,
                      QObject *parent = nullptr);

    void reloadLocation();
    Completion reloadLocationCompleted() const { return m_completed; }
    void setReloadLocationCompleted(Completion completion) { m_completed = std::move(completion); }

    State state() const { return m_state; }
    PositionSource *locationService() const { return m_locService; }

private:
    void didUpdateUserLocation(const QGeoCoordinate &coordinate);
    void onGetReverseGeoCodeResult(const ReverseGeoCodeResult &result, GeocoderError error);

    PositionSource *m_locService;
    ReverseGeocoder *m_search;
    QGeoCoordinate m_rever; // the position of the lookup under way
    Completion m_completed;
    State m_state = State::Idle;
};

} // namespace kestrune
