#pragma once

#include <QString>

#include <cstdint>

namespace kestrune::train {

// Writes count plates drawn from the plate font into dir, each as drawn and as varied for
// training with the boxes of the engine's first binarisation attempt (green) and the
// characters' cells (blue), for looking at what the trainer teaches. Returns an empty
// text, or what went wrong.
QString writeFontPlateSamples(const QString &dataDir, const QString &dir, int count, uint32_t seed);

} // namespace kestrune::train
