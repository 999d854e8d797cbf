#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kestrune {

// One received push message as the message centre keeps it.
struct MessageModel {
    QString title;
    QString alert;
    QString createTime; // local receive time, "yyyy-MM-dd HH:mm"
    // Our own hidden identity of a stored message, so a deletion removes exactly that
    // message from the archive as it is on disk.
    QString messageId;

    // Maps a push payload ("title", "aps" "alert") to a new message stamped with now.
    static MessageModel fromPayload(const QVariantMap &payload);

    // Appends the payload's message to "PushInfo.plist" (a new list when there is none,
    // or when the archive could not be read; that file is first moved aside, and where it
    // went is put in movedAsidePath for the user to be told).
    static bool savePushInfo(const QVariantMap &payload, QString *movedAsidePath = nullptr);
    // Every kept message, oldest first; none when there is no readable archive. An archive
    // that cannot be read is moved aside (movedAsidePath says where).
    static std::optional<QList<MessageModel>> readAllPushInfo(QString *movedAsidePath = nullptr);
    // What the user is told when an unreadable archive was moved aside.
    static QString unreadableArchiveTip(const QString &movedAsidePath);
    // Writes the list over the archive.
    static bool updatePushInfo(const QList<MessageModel> &messages);
    // Removes the message with that id from the archive as it is on disk now.
    static bool deletePushInfo(const QString &messageId);

    // Where the archive lives: "PushInfo.plist" in the caches directory.
    static QString archivePath();
};

} // namespace kestrune
