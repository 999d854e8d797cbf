// Hand-made classifier tables for tests: all zero, the divisor 177.
#pragma once

#include <memory>

#include "engine/char_model.h"

namespace kestrune::test {

inline std::unique_ptr<lpr::Char_Model> ZeroModel() {
    auto model = std::make_unique<lpr::Char_Model>(); // value-initialised: all zero
    model->divisor = 177;
    return model;
}

} // namespace kestrune::test
