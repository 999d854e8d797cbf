#pragma once

// The vehicle cache archive "cartCollectionCache" in the application's caches folder: the
// cached records, oldest first. This class is the only writer of that file.
//
// Every change holds the archive lock, reads the file as it is on disk now, applies the
// change by record identity (uuid) and writes the whole list back safely (temporary file,
// then rename), so two screens never overwrite each other's records and an interrupted
// write leaves the old archive whole. Listing needs no lock and no free space.
//
// A missing file is an empty list. A file that exists but cannot be read is never
// overwritten: any operation that meets it first moves it aside under a dated name
// ("cartCollectionCache.unreadable-yyyyMMdd-HHmmss") and reports that name in its Outcome,
// for the screen to tell the user (unreadableArchiveTip); the operation then goes on with
// an empty list.
//
// Usage from the screens (main thread):
//   CartCacheArchive archive;                 // the application's archive
//   auto listed = archive.list();             // listed.records, listed.outcome
//   archive.append(record);                   // a new record at the end
//   archive.removeByUuid(uuid);               // after a swipe delete or a finished upload
//   archive.updateByUuid(uuid, [](CartStatic &r) { r.isUploading = false; });
//   archive.updateAll([](CartStatic &r) { r.isUploading = false; });
//   archive.removeAll();                      // delete-all: the file goes away
// Each returns an Outcome; on failure (saved false) the archive on disk is as it was.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "collection/cart_static.h"

namespace kestrune {

class CartCacheArchive {
public:
    struct Outcome {
        bool saved = true;      // false: nothing changed on disk (errorText says why)
        QString errorText;      // for the log
        QString movedAsidePath; // set when an unreadable archive was moved aside
    };
    struct Listing {
        QList<CartStatic> records;
        Outcome outcome;
    };
    enum class State { Missing, Read, Unreadable };

    explicit CartCacheArchive(const QString &path = defaultPath());

    // "cartCollectionCache" in the caches folder (QStandardPaths::CacheLocation).
    static QString defaultPath();
    QString path() const { return m_path; }

    Listing list() const;
    Outcome append(const CartStatic &record) const;
    // Removing or updating a uuid the archive does not hold changes nothing and succeeds.
    Outcome removeByUuid(const QString &uuid) const;
    Outcome updateByUuid(const QString &uuid,
                         const std::function<void(CartStatic &)> &change) const;
    Outcome updateAll(const std::function<void(CartStatic &)> &change) const;
    Outcome removeAll() const;

    // Reads the file without changing anything: Missing, Read (records filled) or
    // Unreadable.
    State read(QList<CartStatic> *records) const;

    // The archive's bytes: a keyed archive (QDataStream) of the records' keyed maps.
    static QByteArray encode(const QList<CartStatic> &records);
    static std::optional<QList<CartStatic>> decode(const QByteArray &bytes);

    // What the user is told when an archive was moved aside.
    static QString unreadableArchiveTip(const QString &movedAsidePath);

private:
    using Change = std::function<bool(QList<CartStatic> &)>; // false: nothing to write
    Outcome modify(const Change &change) const;
    // Moves an unreadable archive aside; false when that fails.
    bool moveAside(QString *asidePath, QString *errorText) const;

    QString m_path;
};

} // namespace kestrune
