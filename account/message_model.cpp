/*
 * Keeps push messages in one binary archive in the caches directory and offers append, read,
 * overwrite and delete on it. Each change takes an ArchiveLock on the archive path, reads the
 * current file with readArchive, edits the list and hands the whole new byte image to
 * writeFileSafely through writeArchive. Reading goes without the lock and takes it only when the
 * archive turned out unreadable, in order to move it aside. An archive that fails any check is
 * renamed to a ".bad" name rather than overwritten, and that name is passed back so the screen can
 * tell the user.
 */
#include "account/message_model.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QUuid>

#include "platform/archive_lock.h"
#include "platform/safe_file_writer.h"

namespace kestrune {

namespace {

// Archive layout: magic, format version, then the list of keyed maps, oldest first.
constexpr quint32 kArchiveMagic = 0x4b505553; // "KPUS"
constexpr quint32 kArchiveVersion = 1;
const QString kAlertKey = QStringLiteral("alert");
const QString kCreateTimeKey = QStringLiteral("createTime");
const QString kTitleKey = QStringLiteral("title");
const QString kIdKey = QStringLiteral("messageId");

// Payload values become text: text as it is, numbers and booleans by their text form.
QString textOf(const QVariant &value) {
    // Lists, maps and every other type fall to the default and give the empty text, so a payload
    // field of an unexpected shape shows nothing.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return value.toString();
    default:
        return QString();
    }
}

QVariantMap toKeyedMap(const MessageModel &m) {
    return {{kAlertKey, m.alert},
            {kCreateTimeKey, m.createTime},
            {kTitleKey, m.title},
            {kIdKey, m.messageId}};
}

// Absent keys read as empty text. A stored map without a messageId gets a fresh random id on each
// read, and that id reaches the disk only when the list is written back, so two reads give such a
// message different ids.
MessageModel fromKeyedMap(const QVariantMap &map) {
    MessageModel m;
    m.alert = map.value(kAlertKey).toString();
    m.createTime = map.value(kCreateTimeKey).toString();
    m.title = map.value(kTitleKey).toString();
    m.messageId = map.value(kIdKey).toString();
    if (m.messageId.isEmpty())
        m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m;
}

// Missing means no file; Unreadable means a file that could not be opened or failed a check; Read
// means the whole file parsed.
enum class ArchiveState { Missing, Unreadable, Read };

// The smallest a stored message can be: an empty keyed map is its 4-byte count.
constexpr qint64 kSmallestStoredMessage = 4;

// Reads the whole file first (its real size bounds every allocation), then checks the
// message count against the bytes that are left before reading a single message.
ArchiveState readArchive(QList<MessageModel> *out) {
    QFile file(MessageModel::archivePath());
    if (!file.exists())
        return ArchiveState::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return ArchiveState::Unreadable;
    const QByteArray bytes = file.readAll();
    // A short read, for example when the file changed size between open and readAll, counts as
    // unreadable instead of parsing part of a file.
    if (bytes.size() != file.size())
        return ArchiveState::Unreadable;
    QDataStream in(bytes);
    // Pinning the stream version keeps the QVariantMap byte format identical to the one
    // writeArchive uses.
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 count = 0;
    in >> magic >> version >> count;
    // A file shorter than the three header words leaves the stream status not Ok, so it is refused
    // here as well.
    if (in.status() != QDataStream::Ok || magic != kArchiveMagic || version != kArchiveVersion)
        return ArchiveState::Unreadable;
    const qint64 left = bytes.size() - in.device()->pos();
    // Example: 40 bytes left allow at most 10 messages, so a corrupt count of 4,000,000,000 is
    // refused here before reserve would allocate for it.
    if (qint64(count) > left / kSmallestStoredMessage)
        return ArchiveState::Unreadable;
    QList<MessageModel> messages;
    messages.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QVariantMap map;
        in >> map;
        if (in.status() != QDataStream::Ok)
            return ArchiveState::Unreadable;
        messages.append(fromKeyedMap(map));
    }
    // Bytes left after the counted messages mean the count and the contents disagree, so the whole
    // file is refused.
    if (!in.atEnd())
        return ArchiveState::Unreadable;
    *out = std::move(messages);
    // out is changed only in this case; on Missing or Unreadable the caller keeps its own list.
    return ArchiveState::Read;
}

bool writeArchive(const QList<MessageModel> &messages) {
    QList<QVariantMap> maps;
    maps.reserve(messages.size());
    for (const MessageModel &m : messages)
        maps.append(toKeyedMap(m));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // The QList is written with its own size prefix, which is the count readArchive reads after
    // the header.
    out << kArchiveMagic << kArchiveVersion << maps;
    if (out.status() != QDataStream::Ok)
        return false;
    QString error;
    if (writeFileSafely(MessageModel::archivePath(), bytes, &error))
        return true;
    qWarning("message archive not written: %s", qUtf8Printable(error));
    return false;
}

// Logs the lock's error text when it was not obtained; callers then stop without touching the
// file.
bool lockTaken(const ArchiveLock &lock) {
    if (!lock)
        qWarning("message archive not changed: %s", qUtf8Printable(lock.errorText()));
    return lock.isLocked();
}

// Keeps an archive we cannot read instead of overwriting it; says where it went.
bool moveArchiveAside(QString *movedAsidePath) {
    const QString path = MessageModel::archivePath();
    // A second bad file must not replace an earlier ".bad" copy, so a name with the current time
    // down to milliseconds is used instead.
    QString aside = path + QStringLiteral(".bad");
    if (QFileInfo::exists(aside))
        aside = path + QLatin1Char('.') +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                QStringLiteral(".bad");
    // When the rename fails the archive stays in place, and callers report failure instead of
    // writing over it.
    if (!QFile::rename(path, aside)) {
        qWarning("unreadable message archive not moved aside");
        return false;
    }
    qWarning("unreadable message archive moved aside to %s", qUtf8Printable(aside));
    if (movedAsidePath)
        *movedAsidePath = aside;
    return true;
}

} // namespace

QString MessageModel::archivePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The caches directory is created on first use, so the lock and the write both find it.
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("PushInfo.plist"));
}

MessageModel MessageModel::fromPayload(const QVariantMap &payload) {
    MessageModel m;
    m.title = textOf(payload.value(QStringLiteral("title")));
    // The "aps" "alert" may be a plain value or a map; for a map its "body" is the text.
    const QVariant alert = payload.value(QStringLiteral("aps")).toMap().value(kAlertKey);
    if (alert.typeId() == QMetaType::QVariantMap)
        m.alert = textOf(alert.toMap().value(QStringLiteral("body")));
    else
        m.alert = textOf(alert);
    // The receive time comes from the local clock at this moment, not from the payload.
    m.createTime = QLocale(QStringLiteral("zh_CN"))
                       .toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
    m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m;
}

bool MessageModel::savePushInfo(const QVariantMap &payload, QString *movedAsidePath) {
    const ArchiveLock lock(archivePath());
    if (!lockTaken(lock))
        return false;
    QList<MessageModel> messages;
    // A missing archive starts an empty list; an unreadable one is moved aside first. The new
    // message goes last, so the list stays oldest first.
    if (readArchive(&messages) == ArchiveState::Unreadable) {
        if (!moveArchiveAside(movedAsidePath))
            return false; // never overwrite what we could not read
        messages.clear();
    }
    messages.append(fromPayload(payload));
    return writeArchive(messages);
}

std::optional<QList<MessageModel>> MessageModel::readAllPushInfo(QString *movedAsidePath) {
    // Reading takes no lock (every write replaces the file whole by a rename), so a full
    // disk, where no lock file can be made, still shows what is kept.
    QList<MessageModel> messages;
    // One unlocked read serves the usual case of a readable or absent archive.
    const ArchiveState state = readArchive(&messages);
    if (state == ArchiveState::Read)
        return messages;
    if (state == ArchiveState::Missing)
        return std::nullopt;
    // Only an unreadable archive gets here; the lock keeps a writer from replacing the file while
    // it is being moved aside.
    const ArchiveLock lock(archivePath());
    // Nothing is moved while another holder has the lock; a lock that fails for another reason,
    // such as no room for the lock file, does not stop the move.
    if (!lock && lock.isHeldElsewhere())
        return std::nullopt;
    // The file is read again under the lock because a writer may have replaced it since the first
    // read; only a file that is still unreadable is moved.
    if (readArchive(&messages) == ArchiveState::Unreadable)
        moveArchiveAside(movedAsidePath);
    return std::nullopt;
}

QString MessageModel::unreadableArchiveTip(const QString &movedAsidePath) {
    return QStringLiteral("消息记录无法读取，已另存为%1").arg(QFileInfo(movedAsidePath).fileName());
}

bool MessageModel::updatePushInfo(const QList<MessageModel> &messages) {
    const ArchiveLock lock(archivePath());
    // Nothing is read first: the caller's list replaces whatever is on disk.
    return lockTaken(lock) && writeArchive(messages);
}

bool MessageModel::deletePushInfo(const QString &messageId) {
    const ArchiveLock lock(archivePath());
    if (!lockTaken(lock))
        return false;
    QList<MessageModel> messages;
    // A missing or unreadable archive is left as it is and the deletion reports failure.
    if (readArchive(&messages) != ArchiveState::Read)
        return false;
    const qsizetype before = messages.size();
    // Every stored message carrying that id is removed.
    messages.removeIf([&](const MessageModel &m) { return m.messageId == messageId; });
    if (messages.size() == before)
        return true; // already gone (deleted by another list)
    return writeArchive(messages);
}

} // namespace kestrune
