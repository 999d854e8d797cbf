#pragma once

// The profile fields that a registration and a profile update take from a request.

#include <QJsonObject>

namespace kestrune::devserver {

struct Request;

// The profile's fields the request sets, with the names of the departments and the person
// type they name. zrqIsName: the request gives the responsible area by its name (the
// registration) rather than by its id (the profile update).
QJsonObject profileChanges(const Request &request, const QJsonObject &dept, bool zrqIsName);

} // namespace kestrune::devserver
