#pragma once

// What the profile view shows for a profile record: two sections of labelled rows, the
// first row being the avatar. Apart from the screen so it can be checked without one.

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "account/member_info.h"

namespace kestrune {

struct ProfileRows {
    // The row labels: section 0 (avatar, name, sex, mobile, identity card) and section 1
    // (person type, the four unit levels, bank name, bank card).
    static const QList<QStringList> &titles();

    // The row values; none before the first record. Section 0's first value is the avatar's
    // text (the image base followed by IMAGEURL), the others the fields with their
    // absent-value texts ("男" for the sex, "" elsewhere).
    static QList<QStringList> contents(const MemberInfo &info, const QString &imageBaseUrl);
};

// The avatar's address: the image base followed by the path, percent-encoded where a URL
// needs it; empty (load nothing) when the path is absent or empty.
QUrl avatarUrl(const QString &imageBaseUrl, const std::optional<QString> &path);

} // namespace kestrune
