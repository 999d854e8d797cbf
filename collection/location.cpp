/*
 * Drives one address lookup per request. reloadLocation starts the service, and the first fix
 * stops it and is stored in m_rever. That fix is then sent to the geocoder, whose answer reaches
 * the completion. m_state moves from Locating to LookingUp to Idle and filters late events.
 */
#include "collection/location.h"

#include "collection/position_source.h"

namespace kestrune {

// Each null argument gets a default, and setParent makes this object own both. The constructor's
// reloadLocation call means locating begins at construction.
Location::Location(PositionSource *service, ReverseGeocoder *search, QObject *parent)
    : QObject(parent), m_locService(service ? service : PositionSource::fromSettings()),
      m_search(search ? search : new ReverseGeocoder) {
    m_locService->setParent(this);
    m_search->setParent(this);
    connect(m_locService, &PositionSource::didUpdateLocation, this,
            &Location::didUpdateUserLocation);
    connect(m_search, &ReverseGeocoder::onGetReverseGeoCodeResult, this,
            &Location::onGetReverseGeoCodeResult);
    reloadLocation();
}

void Location::reloadLocation() {
    m_state = State::Locating;
    m_locService->startUpdatingLocation();
}

void Location::didUpdateUserLocation(const QGeoCoordinate &coordinate) {
    // Fixes that arrive while the state is LookingUp or Idle are dropped.
    if (m_state != State::Locating)
        return; // only the first fix after each start counts
    m_locService->stopUpdatingLocation();
    m_rever = coordinate;
    m_state = State::LookingUp;
    // A request the geocoder refuses is answered at once through the same handler, so the
    // completion still gets the fix's coordinate.
    if (!m_search->reverseGeoCode(coordinate))
        onGetReverseGeoCodeResult({}, GeocoderError::BadReply);
}

void Location::onGetReverseGeoCodeResult(const ReverseGeoCodeResult &result, GeocoderError error) {
    // A result that arrives after a new reloadLocation leaves the state at Locating.
    if (m_state == State::LookingUp)
        m_state = State::Idle;
    // With no completion set, the answer is dropped, but the state has already been updated.
    if (!m_completed)
        return;
    // A failed lookup still knows where the fix was; an answer without a position too.
    const bool found = error == GeocoderError::None;
    const QGeoCoordinate where = found && result.location.isValid() ? result.location : m_rever;
    // The copy keeps the callable alive even if it calls setReloadLocationCompleted while running.
    const Completion completed = m_completed; // the completion may replace itself
    completed(found ? result.address : QString(), where.latitude(), where.longitude());
}

} // namespace kestrune
