#pragma once

// What the local server keeps between runs, in its data folder (0700, files 0600):
// - store.db: an SQLite database (WAL mode) with the accounts, their profiles, password
//   hashes and sessions, the push bindings, the pending push messages and the vehicle
//   records; every change is one transaction;
// - records/: the photos of the vehicle records, each written and synced before the
//   record that names it is committed (photos of no record and the temporary files of
//   unfinished writes, which a killed server leaves, are removed at the next start);
// - dept.json (the department document) and imgs/ (advert and avatar images);
// - outbox.jsonl: the text messages the server "sent" (password resets).
// A store.json left by an older server is imported once, on the first start.

#include <optional>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace kestrune::devserver {

struct PendingPush {
    qint64 id = 0;
    QString channelId;
    QJsonObject message;
};

class DataStore {
public:
    // Opens (and when needed creates, imports and seeds) the store; see isOpen().
    explicit DataStore(const QString &folder);
    ~DataStore();
    DataStore(const DataStore &) = delete;
    DataStore &operator=(const DataStore &) = delete;

    bool isOpen() const { return m_open; }
    // Why the last change or the opening failed.
    QString lastError() const { return m_error; }

    QDir folder() const { return m_folder; }
    QString imagesFolder() const { return m_folder.filePath(QStringLiteral("imgs")); }
    QString recordsFolder() const { return m_folder.filePath(QStringLiteral("records")); }
    QString deptPath() const { return m_folder.filePath(QStringLiteral("dept.json")); }
    QString outboxPath() const { return m_folder.filePath(QStringLiteral("outbox.jsonl")); }

    // Writes the demo account, department tree and advert images where they are missing.
    bool seedDemoData();

    // The account as {"userid", "username", "passwordHash", "profile"}, or none.
    std::optional<QJsonObject> accountByName(const QString &userName) const;
    std::optional<QJsonObject> accountById(const QString &userId) const;
    qint64 accountCount() const;

    // Each change below is one transaction; false (or none) when it was not kept, with
    // the reason in lastError().

    // Returns the new user id; user ids are never handed out twice.
    std::optional<qint64> createAccount(const QString &userName, const QString &passwordHash,
                                        const QJsonObject &profile);
    // Many accounts at once, for load tests: one transaction, ids from the counter.
    bool createAccounts(const QStringList &userNames, const QString &passwordHash);
    bool setPasswordHash(const QString &userId, const QString &passwordHash);
    bool updateProfile(const QString &userId, const QJsonObject &changes);
    // A successful login: a new session, and a new password hash when given (upgrade).
    std::optional<QString> recordLogin(const QString &userId,
                                       const std::optional<QString> &newPasswordHash);
    bool setPushBinding(const QString &userId, const QJsonObject &binding);
    QJsonObject pushBinding(const QString &userId) const;

    // Stores a vehicle record and its photo; returns the record's id. The photo is on
    // disk, synced, before the record is committed; a failed commit removes it again.
    // A record whose "uuid" (compared without regard to case) is already kept is not
    // stored again: the kept record's id is returned and nothing is written.
    std::optional<QString> storeRecord(const QJsonObject &fields, const QByteArray &photo);
    // Every record, oldest first (its fields plus "id", "receivedAt" and "photo").
    QJsonArray records() const;

    // Push messages waiting for an acknowledgement, oldest first.
    bool addPendingPush(const PendingPush &push);
    bool removePendingPush(qint64 id);
    QList<PendingPush> pendingPushes() const;
    qint64 maxPendingPushId() const;

    QJsonObject deptDocument() const;

private:
    bool open();
    bool createSchema();
    bool importOldStore();
    bool learnRecordIdentities();
    void removeLeftovers();
    std::optional<QString> recordWithIdentity(const QString &identity) const;
    bool fail(const QString &what);
    QString connection() const { return m_connection; }
    std::optional<QJsonObject> accountWhere(const char *column, const QVariant &value) const;
    std::optional<qint64> takeUserId();

    QDir m_folder;
    QString m_connection;
    bool m_open = false;
    QString m_error;
};

// Looks up the name of an id at one level of the department tree ("fj", "pcs", ...).
QString deptName(const QJsonObject &document, const QString &level, const QString &id);
// The id of the item of that name under the parent id, empty if none.
QString deptIdByName(const QJsonObject &document, const QString &level, const QString &parentId,
                     const QString &name);
// The person type's name for its id ("1" ... "9"), empty if unknown.
QString personTypeName(const QString &id);

} // namespace kestrune::devserver
