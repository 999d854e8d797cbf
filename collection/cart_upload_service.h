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

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "collection/cart_static.h"

namespace kestrune {

class CartUploadService : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Accepted, Refused, TransportError };
    Q_ENUM(Outcome)

    // The application's service (lives until the application ends).
    static CartUploadService *shared();

    explicit CartUploadService(QObject *parent = nullptr);

    // Starts the upload of the record; false (nothing sent) when it has no uuid or photo,
    // or its uuid is already in flight or waiting in the bulk upload.
    bool upload(const CartStatic &record);
    // Starts a bulk upload of every record in the archive now; false when one runs already
    // or the archive holds no record.
    bool startBulkUpload();

    bool isInFlight(const QString &uuid) const { return m_inFlight.contains(uuid); }
    // In flight, or waiting for its turn in the bulk upload.
    bool isBusy(const QString &uuid) const;
    bool isBulkRunning() const { return m_bulkRunning; }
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
    void finish(const QString &uuid, Outcome outcome);
    void sendNextOfBulk();
    void endBulk();

    QHash<QString, float> m_inFlight; // uuid -> last progress
    QStringList m_bulkQueue;          // uuids still to send, in order
    QString m_bulkCurrent;            // the uuid the bulk waits for
    bool m_bulkRunning = false;
};

} // namespace kestrune
