#pragma once

// The checks a collection passes before it is saved, in their order, with the tip each
// failure shows; the first failure is the only one reported. Checks on the photo and the
// plate come after the form's address, note and position are copied into the record.

#include <optional>

#include <QGeoCoordinate>
#include <QString>

#include "collection/cart_static.h"

namespace kestrune {

// A position the record may carry: a valid coordinate that is not (0, 0), which only an
// unset position ever is.
bool isUsablePosition(const std::optional<QGeoCoordinate> &coordinate);

// Runs the checks and completes the record (address, note, position as single-precision
// numbers, then the saving time). Returns the failed check's tip, or none when the record
// may be saved.
std::optional<QString> prepareForSaving(CartStatic &record,
                                        const std::optional<QGeoCoordinate> &coordinate,
                                        const QString &addressText, const QString &noteText,
                                        const QDateTime &now = QDateTime::currentDateTime());

inline constexpr const char *kTipRefreshAddress = "请刷新获取地址以可以获取正确的坐标";
inline constexpr const char *kTipTakePhoto = "请拍照";
inline constexpr const char *kTipFillPlate = "请填写车牌";
inline constexpr const char *kTipValidPlate = "请填写有效车牌";

} // namespace kestrune
