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
    // or when the archive could not be read; that file is first moved aside).
    static bool savePushInfo(const QVariantMap &payload);
    // Every kept message, oldest first; none when there is no readable archive.
    static std::optional<QList<MessageModel>> readAllPushInfo();
    // Writes the list over the archive.
    static bool updatePushInfo(const QList<MessageModel> &messages);
    // Removes the message with that id from the archive as it is on disk now.
    static bool deletePushInfo(const QString &messageId);

    // Where the archive lives: "PushInfo.plist" in the caches directory.
    static QString archivePath();
};

} // namespace kestrune
