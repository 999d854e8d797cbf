/*
 * Fills the record from the form while checking it in a fixed order. prepareForSaving uses
 * isUsablePosition as its first check and stops at the first failure. Only when every check passes
 * is the saving time stamped.
 */
#include "collection/collection_saving.h"

#include "ui/string_valid.h"

namespace kestrune {

bool isUsablePosition(const std::optional<QGeoCoordinate> &coordinate) {
    if (!coordinate || !coordinate->isValid())
        return false;
    // Only an exact zero on both axes counts as unset: (0, 5) passes, (0, 0) fails.
    return !(coordinate->latitude() == 0 && coordinate->longitude() == 0);
}

std::optional<QString> prepareForSaving(CartStatic &record,
                                        const std::optional<QGeoCoordinate> &coordinate,
                                        const QString &addressText, const QString &noteText,
                                        const QDateTime &now) {
    // A missing, invalid or (0, 0) coordinate fails here even when the address text is filled.
    if (!isUsablePosition(coordinate) || addressText.isEmpty())
        return QString::fromUtf8(kTipRefreshAddress);
    record.address = addressText;
    record.note = noteText;
    // From here on the record is changed even if a later check fails, so a failed photo or plate
    // check leaves the new address, note and position in place.
    record.lat = float(coordinate->latitude());
    record.lon = float(coordinate->longitude());
    if (record.img1.isNull())
        return QString::fromUtf8(kTipTakePhoto);
    // An absent carCode reads as empty and fails the next check.
    const QString plate = record.carCode.value_or(QString());
    if (plate.isEmpty())
        return QString::fromUtf8(kTipFillPlate);
    // The first character is the province; the rest must be a plate number.
    if (!isValidCarNo(plate.mid(1)))
        return QString::fromUtf8(kTipValidPlate);
    // Stamped last, so only a record that passed every check carries a new time.
    record.time = now;
    return std::nullopt;
}

} // namespace kestrune
