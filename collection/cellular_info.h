#pragma once

// The phone's carrier network code and signal strength, read from ModemManager on the
// system D-Bus. Where no modem (or no ModemManager, or no system bus) exists, the network
// code is absent and the strength 0.

#include <functional>
#include <optional>

#include <QString>

namespace kestrune {

struct CellularReading {
    std::optional<QString> mnc; // mobile network code, e.g. "00" of operator "46000"
    qint64 signalStrength = 0;  // signal quality in percent, 0 when unknown
};

// Reads the first modem ModemManager reports; never blocks for more than about a second.
CellularReading readCellularInfo();

// The mobile network code of a 3GPP operator code (MCC of three digits, then the MNC of two
// or three); absent when the code is not five or six digits.
std::optional<QString> mncFromOperatorCode(const QString &operatorCode);

// Test seam: replaces the reader (an empty function restores ModemManager).
void setCellularReaderForTesting(std::function<CellularReading()> reader);

} // namespace kestrune
