#pragma once

// The texts users see for transport failures, in the same style as every other tip. Qt's
// own (English) description of a failure only goes to the log.

#include <QNetworkReply>
#include <QString>

namespace kestrune {

// A request that heard nothing from the server for the transfer time-out.
QString transferTimeoutText();
// A reply that grew past the reply size limit and was aborted.
QString replyTooLargeText();

// The user's text for each of Qt's network errors (a general text for codes Qt may add).
QString transportErrorText(QNetworkReply::NetworkError error);

} // namespace kestrune
