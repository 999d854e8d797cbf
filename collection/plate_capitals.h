#pragma once

// A plate has no lowercase letters: whatever reaches the plate field (a physical keyboard,
// a paste) has its Latin letters turned into capitals as it is typed.

#include <QValidator>

namespace kestrune {

class PlateCapitalsValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};

} // namespace kestrune
