#include "collection/plate_capitals.h"

namespace kestrune {

QValidator::State PlateCapitalsValidator::validate(QString &input, int &) const {
    // Only a to z: the province characters and everything else stay as typed.
    for (QChar &c : input) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
    }
    return Acceptable;
}

} // namespace kestrune
