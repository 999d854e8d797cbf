/*
 * Keeps a list of cart records in one file, serialised with QDataStream behind a magic word, a
 * format version and a record count. Every change runs through modify: take the lock, read the
 * current file, move an unreadable file aside so it is not overwritten, apply the change, and
 * write the whole list back through writeFileSafely. list reads without a lock and takes it only
 * to recheck an unreadable file. removeAll deletes the file instead of writing an empty list.
 */
#include "collection/cart_cache_archive.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <QVariantMap>

#include "platform/archive_lock.h"
#include "platform/safe_file_writer.h"

namespace kestrune {

namespace {

constexpr quint32 kMagic = 0x4B434341; // "KCCA"
constexpr quint32 kFormatVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

// Whether the lock is held; when not, the outcome says why.
bool holds(const ArchiveLock &lock, CartCacheArchive::Outcome *outcome) {
    if (lock.isLocked())
        return true;
    // A lock that could not be taken means nothing was written, so saved becomes false with the
    // lock's own reason.
    outcome->saved = false;
    outcome->errorText = lock.errorText();
    return false;
}

} // namespace

CartCacheArchive::CartCacheArchive(const QString &path) : m_path(path) {
    // The lock file lives beside the archive, so the folder must exist first.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
}

QString CartCacheArchive::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("cartCollectionCache"));
}

QByteArray CartCacheArchive::encode(const QList<CartStatic> &records) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kMagic << kFormatVersion << qint32(records.size());
    for (const CartStatic &record : records)
        out << record.toKeyedMap();
    return bytes;
}

std::optional<QList<CartStatic>> CartCacheArchive::decode(const QByteArray &bytes) {
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    qint32 count = -1;
    in >> magic >> version >> count;
    // A short header, another magic word or version, or a negative count all make the file
    // unreadable. For example, a file written with format version 2 decodes to nullopt and is
    // later moved aside, not overwritten.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kFormatVersion || count < 0)
        return std::nullopt;
    QList<CartStatic> records;
    for (qint32 i = 0; i < count; ++i) {
        QVariantMap map;
        in >> map;
        // Decoding stops at the first record the stream cannot read, so a truncated file never
        // yields a partial list.
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        records << CartStatic::fromKeyedMap(map);
    }
    if (!in.atEnd())
        return std::nullopt; // trailing bytes: not a file this code wrote
    return records;
}

CartCacheArchive::State CartCacheArchive::read(QList<CartStatic> *records) const {
    QFile file(m_path);
    if (!file.exists())
        return State::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return State::Unreadable;
    std::optional<QList<CartStatic>> decoded = decode(file.readAll());
    // The device error is checked after decoding, so a read that failed partway counts as
    // Unreadable even if its bytes happened to decode.
    if (file.error() != QFileDevice::NoError || !decoded)
        return State::Unreadable;
    // records is written only on Read; for Missing and Unreadable the caller's list is left as it
    // was.
    if (records)
        *records = std::move(*decoded);
    return State::Read;
}

QString CartCacheArchive::unreadableArchiveTip(const QString &movedAsidePath) {
    return QStringLiteral("缓存文件无法读取，已另存为%1").arg(QFileInfo(movedAsidePath).fileName());
}

bool CartCacheArchive::moveAside(QString *asidePath, QString *errorText) const {
    const QString stem = m_path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    // If the dated name is taken, for example by a second failure within the same second, the
    // suffixes -2, -3 and so on are tried until a free name is found.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    QFile file(m_path);
    if (!file.rename(target)) {
        *errorText =
            QStringLiteral("cannot move the unreadable archive aside: %1").arg(file.errorString());
        return false;
    }
    *asidePath = target;
    return true;
}

CartCacheArchive::Outcome CartCacheArchive::modify(const Change &change) const {
    Outcome outcome;
    ArchiveLock lock(m_path);
    if (!holds(lock, &outcome))
        return outcome;
    QList<CartStatic> records;
    // read leaves records empty for an unreadable file, so after a successful move aside the
    // change applies to an empty list. If the move fails, nothing is written and the unreadable
    // file stays in place.
    if (read(&records) == State::Unreadable &&
        !moveAside(&outcome.movedAsidePath, &outcome.errorText)) {
        outcome.saved = false;
        return outcome;
    }
    // A change that reports nothing to do skips the write, and saved stays true, as when removing
    // an unknown uuid.
    if (!change(records))
        return outcome;
    if (!writeFileSafely(m_path, encode(records), &outcome.errorText))
        outcome.saved = false;
    return outcome;
}

CartCacheArchive::Listing CartCacheArchive::list() const {
    // Reading takes no lock: every write replaces the file whole by a rename, so a reader
    // sees the old list or the new one, and a full disk (where no lock file can be made)
    // still lists what is kept.
    Listing listing;
    if (read(&listing.records) != State::Unreadable)
        return listing;
    listing.records.clear();
    ArchiveLock lock(m_path);
    // Only a lock held by another writer stops the listing. When no lock file can be made at all,
    // the recheck below still runs without one.
    if (!lock && lock.isHeldElsewhere()) {
        listing.outcome.saved = false;
        listing.outcome.errorText = lock.errorText();
        return listing;
    }
    // Looked at again under the lock (when one could be made): a writer may have just
    // replaced it.
    if (read(&listing.records) == State::Unreadable) {
        listing.records.clear();
        // saved reports whether the move aside worked; either way the listing is empty.
        listing.outcome.saved =
            moveAside(&listing.outcome.movedAsidePath, &listing.outcome.errorText);
    }
    return listing;
}

CartCacheArchive::Outcome CartCacheArchive::append(const CartStatic &record) const {
    return modify([&record](QList<CartStatic> &records) {
        records.append(record);
        return true;
    });
}

CartCacheArchive::Outcome CartCacheArchive::removeByUuid(const QString &uuid) const {
    return modify([&uuid](QList<CartStatic> &records) {
        return records.removeIf([&uuid](const CartStatic &r) { return r.uuid == uuid; }) > 0;
    });
}

CartCacheArchive::Outcome
CartCacheArchive::updateByUuid(const QString &uuid,
                               const std::function<void(CartStatic &)> &change) const {
    return modify([&](QList<CartStatic> &records) {
        bool found = false;
        for (CartStatic &record : records) {
            if (record.uuid == uuid) {
                change(record);
                found = true;
            }
        }
        return found;
    });
}

CartCacheArchive::Outcome
CartCacheArchive::updateAll(const std::function<void(CartStatic &)> &change) const {
    return modify([&](QList<CartStatic> &records) {
        for (CartStatic &record : records)
            change(record);
        // An empty list reports nothing to write, so updateAll on an empty or missing archive
        // leaves the disk untouched.
        return !records.isEmpty();
    });
}

CartCacheArchive::Outcome CartCacheArchive::removeAll() const {
    Outcome outcome;
    ArchiveLock lock(m_path);
    if (!holds(lock, &outcome))
        return outcome;
    // Passing null only classifies the file without keeping its records.
    if (read(nullptr) == State::Unreadable) {
        // Kept for whoever can still read it, even though the user asked for none.
        outcome.saved = moveAside(&outcome.movedAsidePath, &outcome.errorText);
        return outcome;
    }
    QFile file(m_path);
    // A missing file is already the wanted result, so only a failed remove of an existing file
    // sets saved to false.
    if (file.exists() && !file.remove()) {
        outcome.saved = false;
        outcome.errorText = file.errorString();
    }
    return outcome;
}

} // namespace kestrune
