#pragma once

// Uploads of cached vehicle records, owned by the application rather than by a screen or a
// row: an upload runs to its end when its row is reused, its list is left or the user logs
// out, and its success still removes the record from the cache archive.
//
// Records are named by uuid. A uuid already in flight (or waiting in a bulk upload) is not
// started twice. Success is judged by the reply error alone; a refusal keeps the record
// (the server client has shown the refusal already), a transport error is shown here and
// keeps the record too.
//
// The bulk upload sends the records of the archive one after another, oldest first, as
// they stood when it began; records cached meanwhile wait for the next run. A refusal
// passes the record over; a transport error ends the bulk and every unsent record stays.
//
// The capture screen's "上传" also goes through here (status-bar feedback): its record is
// in the archive already, marked as being sent, and a failure clears the mark. A record
// the server accepted but the archive could not drop (a full disk) is remembered as sent:
// it is neither listed nor sent again, and its removal is tried again later.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "collection/cart_static.h"

namespace kestrune {

// Told when an upload from the capture screen fails: the record waits in the cache.
inline constexpr const char *kTipUploadFailedKept = "上传失败，记录已存入缓存";

class CartUploadService : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Accepted, Refused, TransportError };
    Q_ENUM(Outcome)

    // The application's service (lives until the application ends).
    static CartUploadService *shared();

    explicit CartUploadService(QObject *parent = nullptr);

    // How an upload shows itself: on its row of the cache list (spinner, progress, then
    // "上传成功" in the banner), or in the status-bar banner of the catalogue's vehicle
    // upload, which then says the record was kept when it fails.
    enum class Feedback { Row, StatusBar };

    // Starts the upload of the record; false (nothing sent) when it has no uuid or photo,
    // its uuid is already in flight or waiting in the bulk upload, or it was sent already.
    bool upload(const CartStatic &record, Feedback feedback = Feedback::Row);
    // Starts a bulk upload of every record in the archive now; false when one runs already
    // or the archive holds no record.
    bool startBulkUpload();

    bool isInFlight(const QString &uuid) const { return m_inFlight.contains(uuid); }
    // In flight, or waiting for its turn in the bulk upload.
    bool isBusy(const QString &uuid) const;
    bool isBulkRunning() const { return m_bulkRunning; }
    // Accepted by the server, though still in the archive (its removal failed).
    bool isSent(const QString &uuid) const { return m_sentNotRemoved.contains(uuid); }
    // Tries again to remove the records accepted but still in the archive.
    void removeSentRecords();
    // The last progress reported for an upload in flight (0 when none came yet).
    float progressOf(const QString &uuid) const { return m_inFlight.value(uuid, 0.f); }

signals:
    // Emitted just before the request for the record is handed to the server client.
    void uploadStarted(const QString &uuid);
    void uploadProgress(const QString &uuid, float fraction);
    // After the archive was updated (an accepted record is gone from it).
    void uploadFinished(const QString &uuid, kestrune::CartUploadService::Outcome outcome);
    void bulkRunningChanged(bool running);

private:
    void finish(const QString &uuid, Outcome outcome, Feedback feedback);
    void sendNextOfBulk();
    void endBulk();

    QHash<QString, float> m_inFlight; // uuid -> last progress
    QSet<QString> m_sentNotRemoved;
    QStringList m_bulkQueue; // uuids still to send, in order
    QString m_bulkCurrent;   // the uuid the bulk waits for
    bool m_bulkRunning = false;
};

} // namespace kestrune
