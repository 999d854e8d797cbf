#pragma once

// The one server-reply convention: a reply passes when the integer value of its "code"
// is 1. Anything else becomes a reply error whose domain is the server base URL, whose
// code is that integer value and whose details are the whole reply.

#include <optional>

#include <QJsonValue>

#include "net/net_error.h"

namespace kestrune {

// A decoded reply; absent when the body was empty (or no reply came).
using JsonReply = std::optional<QJsonValue>;

// The integer value of a "code" member: a number truncated toward zero, the leading
// integer of a text ("1" is 1, "2x" is 2), true as 1; 0 for anything else.
qint64 integerValueOfCode(const QJsonValue &code);

// Judges the reply: none when it passes, else the reply error, shown first (showError)
// when autoShowError is set. A missing reply or one that is not an object has code 0
// and no details.
std::optional<NetError> handleResponse(const JsonReply &reply, bool autoShowError = true);

} // namespace kestrune
