#include "account/message_model.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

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

enum class ArchiveState { Missing, Unreadable, Read };

ArchiveState readArchive(QList<MessageModel> *out) {
    QFile file(MessageModel::archivePath());
    if (!file.exists())
        return ArchiveState::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return ArchiveState::Unreadable;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    QList<QVariantMap> maps;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kArchiveMagic || version != kArchiveVersion)
        return ArchiveState::Unreadable;
    in >> maps;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return ArchiveState::Unreadable;
    out->clear();
    for (const QVariantMap &map : maps)
        out->append(fromKeyedMap(map));
    return ArchiveState::Read;
}

// Keeps an archive we cannot read instead of overwriting it.
bool moveArchiveAside() {
    const QString path = MessageModel::archivePath();
    QString aside = path + QStringLiteral(".bad");
    if (QFileInfo::exists(aside))
        aside = path + QLatin1Char('.') +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                QStringLiteral(".bad");
    return QFile::rename(path, aside);
}

} // namespace

QString MessageModel::archivePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("PushInfo.plist"));
}

MessageModel MessageModel::fromPayload(const QVariantMap &payload) {
    MessageModel m;
    m.title = textOf(payload.value(QStringLiteral("title")));
    const QVariant alert = payload.value(QStringLiteral("aps")).toMap().value(kAlertKey);
    if (alert.typeId() == QMetaType::QVariantMap)
        m.alert = textOf(alert.toMap().value(QStringLiteral("body")));
    else
        m.alert = textOf(alert);
    m.createTime = QLocale(QStringLiteral("zh_CN"))
                       .toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
    m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m;
}

bool MessageModel::savePushInfo(const QVariantMap &payload) {
    QList<MessageModel> messages;
    if (readArchive(&messages) == ArchiveState::Unreadable) {
        if (!moveArchiveAside())
            return false; // never overwrite what we could not read
        messages.clear();
    }
    messages.append(fromPayload(payload));
    return updatePushInfo(messages);
}

std::optional<QList<MessageModel>> MessageModel::readAllPushInfo() {
    QList<MessageModel> messages;
    if (readArchive(&messages) != ArchiveState::Read)
        return std::nullopt;
    return messages;
}

bool MessageModel::updatePushInfo(const QList<MessageModel> &messages) {
    QList<QVariantMap> maps;
    maps.reserve(messages.size());
    for (const MessageModel &m : messages)
        maps.append(toKeyedMap(m));
    QSaveFile file(archivePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    out << kArchiveMagic << kArchiveVersion << maps;
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool MessageModel::deletePushInfo(const QString &messageId) {
    QList<MessageModel> messages;
    if (readArchive(&messages) != ArchiveState::Read)
        return false;
    const qsizetype before = messages.size();
    messages.removeIf([&](const MessageModel &m) { return m.messageId == messageId; });
    if (messages.size() == before)
        return true; // already gone (deleted by another list)
    return updatePushInfo(messages);
}

} // namespace kestrune
