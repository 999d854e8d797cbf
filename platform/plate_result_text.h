#pragma once

// The plate text of an engine result as Unicode, for the engine bridge and the engine's
// tools: the text field is NUL-terminated UTF-8 within its size. A text that is not valid
// UTF-8 gives an empty string: a plate is shown right or not at all.

#include <QString>

namespace kestrune {

QString plateResultText(const char *text, qsizetype size);

} // namespace kestrune
