#include "tools/devserver/data_store.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "platform/safe_file_writer.h"
#include "tools/devserver/demo_data.h"
#include "tools/devserver/password_hash.h"
#include "tools/devserver/private_file.h"

namespace kestrune::devserver {
namespace {

// The lowest user id ever handed out: both the import and takeUserId raise any smaller counter to
// it, so a stored next_user_id of 7 still yields 100.
constexpr qint64 kFirstUserId = 100;

// A missing or unreadable file and text that is not a JSON object all give an empty object, so
// callers cannot tell these cases apart.
QJsonObject readJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Local time in a fixed, zero-padded format that sorts in time order as text; used for session
// creation times, received_at and the profile time fields.
QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The JSON text kept in the TEXT columns; parse() turns it back, and gives an empty object for
// text that is not a JSON object.
QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject parse(const QVariant &text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

// One transaction: rolled back unless commit() succeeded.
class Transaction {
public:
    // When transaction() fails, m_begun stays false: the destructor then rolls nothing back and
    // commit() returns false, so statements that ran outside any transaction are still reported as
    // a failure at commit.
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) { m_begun = m_db.transaction(); }
    ~Transaction() {
        if (m_begun && !m_done)
            m_db.rollback();
    }
    bool begun() const { return m_begun; }
    bool commit() {
        // m_done turns true only on a successful commit; after a failed commit it stays false and
        // the destructor rolls back.
        m_done = m_begun && m_db.commit();
        return m_done;
    }

private:
    QSqlDatabase m_db;
    bool m_begun = false;
    bool m_done = false;
};

} // namespace

// A fresh UUID in the connection name keeps two stores in one process from sharing a QSqlDatabase
// connection. m_open records whether open() succeeded; when it did not, m_error says why.
DataStore::DataStore(const QString &folder)
    : m_folder(folder),
      m_connection(QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::Id128)) {
    m_open = open();
}

// The inner scope destroys this function's QSqlDatabase handle before removeDatabase runs; Qt
// warns that a connection is still in use when a handle to it outlives the removal.
DataStore::~DataStore() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Always returns false, so callers can write "return fail(...)" and "commit() || fail(...)" and
// still return false on failure.
bool DataStore::fail(const QString &what) {
    m_error = what;
    qWarning("devserver: %s", qPrintable(what));
    return false;
}

// The order is required: folders before the database file, tables before the import, the import
// before identities are learnt (so imported records get them), and leftover removal last, because
// it needs the records table to know which photos are kept.
bool DataStore::open() {
    if (!m_folder.mkpath(QStringLiteral(".")) || !m_folder.mkpath(QStringLiteral("records")) ||
        !m_folder.mkpath(QStringLiteral("imgs")))
        return fail(QStringLiteral("cannot make the data folder %1").arg(m_folder.path()));
    // Older servers left the folder and its files readable by everyone.
    makePrivate(m_folder.path());

    const QString path = m_folder.filePath(QStringLiteral("store.db"));
    // Checked before opening, because opening creates the file; only a store whose database did
    // not exist yet is filled from store.json.
    const bool fresh = !QFile::exists(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open())
        return fail(QStringLiteral("cannot open %1: %2").arg(path, db.lastError().text()));
    QSqlQuery pragma(db);
    for (const char *statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                  "PRAGMA foreign_keys=ON", "PRAGMA busy_timeout=5000"}) {
        if (!pragma.exec(QString::fromLatin1(statement)))
            return fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(statement),
                                                     pragma.lastError().text()));
    }
    if (!createSchema())
        return false;
    // The import runs only into a brand-new database file; after a successful import store.json is
    // renamed, and in any case the database now exists, so a later start never imports it again.
    if (fresh && QFile::exists(m_folder.filePath(QStringLiteral("store.json"))) &&
        !importOldStore())
        return false;
    if (!learnRecordIdentities())
        return false;
    removeLeftovers();
    makePrivate(m_folder.path());
    return true;
}

// CREATE TABLE IF NOT EXISTS and INSERT OR IGNORE leave an existing store untouched, so this runs
// at every start; all statements share one transaction, so a failure leaves no table half made.
// next_user_id is seeded with '100' only when the row is absent. seq in records gives the arrival
// order that records() and learnRecordIdentities follow.
bool DataStore::createSchema() {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS accounts (user_id INTEGER PRIMARY KEY, "
        "username TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, profile TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS sessions (user_id INTEGER PRIMARY KEY, session TEXT NOT "
        "NULL, created TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS push_bindings (user_id INTEGER PRIMARY KEY, binding TEXT "
        "NOT NULL)",
        "CREATE TABLE IF NOT EXISTS push_pending (id INTEGER PRIMARY KEY, channel_id TEXT NOT "
        "NULL, message TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS records (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT "
        "NOT NULL UNIQUE, received_at TEXT NOT NULL, photo TEXT NOT NULL, fields TEXT NOT "
        "NULL)",
        // The client's identity of each record ("uuid", upper case) -> the record kept for
        // it.
        "CREATE TABLE IF NOT EXISTS record_identities (identity TEXT PRIMARY KEY, record_id "
        "TEXT NOT NULL)",
        "INSERT OR IGNORE INTO meta (key, value) VALUES ('next_user_id', '100')",
    };
    for (const char *statement : statements) {
        if (!query.exec(QString::fromLatin1(statement)))
            return fail(
                QStringLiteral("cannot make the store's tables: %1").arg(query.lastError().text()));
    }
    if (!transaction.commit())
        return fail(
            QStringLiteral("cannot make the store's tables: %1").arg(db.lastError().text()));
    return true;
}

// The store of older servers: accounts with salted SHA-256 hashes, sessions and push
// bindings in store.json, a record per file in records/. Imported in one transaction;
// store.json is then renamed to store.json.imported, so it is never read again.
bool DataStore::importOldStore() {
    const QString oldPath = m_folder.filePath(QStringLiteral("store.json"));
    const QJsonObject old = readJson(oldPath);
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    // The counter starts from the file's nextUserId, never below 100, and then rises past every
    // imported id: nextUserId 120 with accounts 105 and 150 ends at 151.
    qint64 nextUserId = std::max<qint64>(
        kFirstUserId, old.value(QStringLiteral("nextUserId")).toInteger(kFirstUserId));

    const QJsonObject accounts = old.value(QStringLiteral("accounts")).toObject();
    query.prepare(QStringLiteral("INSERT INTO accounts (user_id, username, password_hash, "
                                 "profile) VALUES (?, ?, ?, ?)"));
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        const QJsonObject account = it.value().toObject();
        // The id comes from the account's "userid" field, or from its key in the accounts object
        // when that field is missing or not a whole number; ids of zero or below (an unparsable
        // key gives 0) and accounts without a name are skipped instead of failing the import.
        const qint64 userId =
            account.value(QStringLiteral("userid")).toInteger(it.key().toLongLong());
        const QString userName = account.value(QStringLiteral("username")).toString();
        if (userId <= 0 || userName.isEmpty())
            continue;
        query.addBindValue(userId);
        query.addBindValue(userName);
        // The old salt and hash are passed together to legacyPasswordHash, and its result is what
        // goes into the password_hash column.
        query.addBindValue(
            legacyPasswordHash(account.value(QStringLiteral("salt")).toString(),
                               account.value(QStringLiteral("passwordHash")).toString()));
        query.addBindValue(compact(account.value(QStringLiteral("profile")).toObject()));
        // A failing insert, such as a duplicate username under the UNIQUE constraint or a repeated
        // user_id, returns with the Transaction uncommitted: the whole import is rolled back and
        // open() fails.
        if (!query.exec())
            return fail(QStringLiteral("cannot import account %1: %2")
                            .arg(userId)
                            .arg(query.lastError().text()));
        nextUserId = std::max(nextUserId, userId + 1);
    }

    const QJsonObject bindings = old.value(QStringLiteral("pushBindings")).toObject();
    // Push bindings and sessions are keyed by the user id parsed from their object key; INSERT OR
    // REPLACE lets a row already in the table give way. A key that is not a number is stored as
    // user 0.
    query.prepare(
        QStringLiteral("INSERT OR REPLACE INTO push_bindings (user_id, binding) VALUES (?, ?)"));
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        query.addBindValue(it.key().toLongLong());
        query.addBindValue(compact(it.value().toObject()));
        if (!query.exec())
            return fail(
                QStringLiteral("cannot import push bindings: %1").arg(query.lastError().text()));
    }

    const QJsonObject sessions = old.value(QStringLiteral("sessions")).toObject();
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO sessions (user_id, session, created) VALUES (?, ?, ?)"));
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        query.addBindValue(it.key().toLongLong());
        query.addBindValue(it.value().toString());
        // The file keeps no creation time for a session, so each imported session is stamped with
        // the import time.
        query.addBindValue(now());
        if (!query.exec())
            return fail(QStringLiteral("cannot import sessions: %1").arg(query.lastError().text()));
    }

    // Records whose photo is missing or empty were half written by the old server; they
    // are imported all the same, as received, so that nothing is silently dropped.
    QDirIterator records(recordsFolder(), {QStringLiteral("*.json")}, QDir::Files);
    QList<QJsonObject> found;
    while (records.hasNext())
        found.append(readJson(records.next()));
    // Records are inserted in the order of their receivedAt text, so their seq values follow it;
    // std::sort is not stable, so records with equal or missing receivedAt end up in no defined
    // order among themselves.
    std::sort(found.begin(), found.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("receivedAt")).toString() <
               b.value(QStringLiteral("receivedAt")).toString();
    });
    query.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO records (id, received_at, photo, fields) VALUES (?, ?, ?, ?)"));
    // Each record gives up its id, receivedAt and photo to their own columns, and what remains is
    // stored as fields. Records without an id are skipped, and INSERT OR IGNORE keeps only the
    // first of two files with the same id.
    for (QJsonObject record : found) {
        const QString id = record.take(QStringLiteral("id")).toString();
        if (id.isEmpty())
            continue;
        query.addBindValue(id);
        query.addBindValue(record.take(QStringLiteral("receivedAt")).toString());
        query.addBindValue(record.take(QStringLiteral("photo")).toString());
        query.addBindValue(compact(record));
        if (!query.exec())
            return fail(QStringLiteral("cannot import records: %1").arg(query.lastError().text()));
    }

    // The counter and every insert commit together; store.json is renamed only after that commit
    // succeeds. A failed rename is not checked: the file stays, but the database is no longer
    // fresh, so it is not imported again.
    query.prepare(QStringLiteral("UPDATE meta SET value = ? WHERE key = 'next_user_id'"));
    query.addBindValue(QString::number(nextUserId));
    if (!query.exec() || !transaction.commit())
        return fail(QStringLiteral("cannot import %1: %2").arg(oldPath, db.lastError().text()));
    QFile::rename(oldPath, oldPath + QStringLiteral(".imported"));
    qInfo("devserver: imported %lld accounts from %s", static_cast<long long>(accounts.size()),
          qPrintable(oldPath));
    return true;
}

// Stores of older servers (and imported ones) hold records without a known identity: their
// identities are learnt once; of records sent more than once, the first is the one kept.
bool DataStore::learnRecordIdentities() {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    // The first statement copies identities only while meta has no identities_known row, and the
    // second adds that row, so after one successful commit nothing is copied again. Upper-casing
    // matches the toUpper in storeRecord, and ORDER BY seq with OR IGNORE keeps the earliest
    // record: uuids "ab" at seq 3 and "AB" at seq 7 both become AB, mapped to seq 3's id. A
    // missing uuid gives NULL, which the <> '' test also filters out.
    const char *const statements[] = {
        "INSERT OR IGNORE INTO record_identities (identity, record_id) SELECT "
        "upper(json_extract(fields, '$.uuid')), id FROM records WHERE NOT EXISTS (SELECT 1 "
        "FROM meta WHERE key = 'identities_known') AND json_extract(fields, '$.uuid') <> '' "
        "ORDER BY seq",
        "INSERT OR IGNORE INTO meta (key, value) VALUES ('identities_known', '1')",
    };
    for (const char *statement : statements) {
        if (!query.exec(QString::fromLatin1(statement)))
            return fail(QStringLiteral("cannot learn the records' identities: %1")
                            .arg(query.lastError().text()));
    }
    return transaction.commit() || fail(db.lastError().text());
}

// A server killed mid-write leaves the temporary files of its unfinished writes, and
// photos written for records that were never committed. Nothing else is running on this
// folder yet, so every such file is a leftover.
void DataStore::removeLeftovers() {
    // Matches names of the form: a dot, a name, a dot, digits, a hyphen, twelve lower-case hex
    // digits and ".tmp". QDir::Hidden is needed in the listing because such names begin with a
    // dot.
    static const QRegularExpression temporary(QStringLiteral("^\\..+\\.\\d+-[0-9a-f]{12}\\.tmp$"));
    for (const QString &path : {m_folder.path(), recordsFolder(), imagesFolder()}) {
        const QDir dir(path);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (temporary.match(name).hasMatch())
                QFile::remove(dir.filePath(name));
        }
    }
    // Any .jpg in records/ that no row names is deleted. If the query fails, nothing is deleted,
    // since an empty set would make every photo look unnamed.
    QSet<QString> named;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!query.exec(QStringLiteral("SELECT photo FROM records")))
        return; // without the list, no photo is known to be unnamed
    while (query.next())
        named.insert(query.value(0).toString());
    const QDir records(recordsFolder());
    for (const QString &name : records.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        if (!named.contains(name)) {
            qInfo("devserver: removing %s, a photo of no record", qPrintable(name));
            QFile::remove(records.filePath(name));
        }
    }
}

// The department document is written only when absent, so an edited one is kept; writeDemoImages
// is called on every seeding. The demo account is added only when its name is not taken, under its
// own fixed userId, without drawing from next_user_id.
bool DataStore::seedDemoData() {
    QString error;
    if (!QFile::exists(deptPath()) &&
        !writeFileSafely(deptPath(), QJsonDocument(demoDeptDocument()).toJson(), &error))
        return fail(error);
    writeDemoImages(imagesFolder());
    makePrivate(imagesFolder());
    const DemoAccount demo = demoAccount();
    if (accountByName(demo.userName))
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO accounts (user_id, username, password_hash, profile) "
                                 "VALUES (?, ?, ?, ?)"));
    query.addBindValue(demo.userId);
    query.addBindValue(demo.userName);
    query.addBindValue(hashPassword(demo.password));
    query.addBindValue(compact(demo.profile));
    if (!query.exec() || !transaction.commit())
        return fail(
            QStringLiteral("cannot add the demo account: %1").arg(query.lastError().text()));
    return true;
}

// The column name is spliced into the SQL text while the value is bound; the only callers pass the
// two literal names below. No matching row and a failed query both give nullopt. The keys of the
// result (userid, username, passwordHash, profile) are the ones the store.json import reads.
std::optional<QJsonObject> DataStore::accountWhere(const char *column,
                                                   const QVariant &value) const {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT user_id, username, password_hash, profile FROM accounts "
                                 "WHERE %1 = ?")
                      .arg(QString::fromLatin1(column)));
    query.addBindValue(value);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return QJsonObject{{QStringLiteral("userid"), query.value(0).toLongLong()},
                       {QStringLiteral("username"), query.value(1).toString()},
                       {QStringLiteral("passwordHash"), query.value(2).toString()},
                       {QStringLiteral("profile"), parse(query.value(3))}};
}

std::optional<QJsonObject> DataStore::accountByName(const QString &userName) const {
    return accountWhere("username", userName);
}

// A userId that is not a whole number, such as "12abc", gives nullopt without a query.
std::optional<QJsonObject> DataStore::accountById(const QString &userId) const {
    bool ok = false;
    const qint64 id = userId.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return accountWhere("user_id", id);
}

// A failed query also counts as 0 accounts.
qint64 DataStore::accountCount() const {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM accounts")) && query.next()
               ? query.value(0).toLongLong()
               : 0;
}

// Inside a transaction: the next user id, counted on in the same transaction.
std::optional<qint64> DataStore::takeUserId() {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'next_user_id'")) ||
        !query.next())
        return std::nullopt;
    // Reads the counter, then writes back one more, on the same connection: inside the caller's
    // transaction both steps roll back with it, so a failed insert does not use up the id. A
    // stored "7" hands out 100 and stores 101.
    const qint64 userId = std::max(kFirstUserId, query.value(0).toLongLong());
    query.prepare(QStringLiteral("UPDATE meta SET value = ? WHERE key = 'next_user_id'"));
    query.addBindValue(QString::number(userId + 1));
    if (!query.exec())
        return std::nullopt;
    return userId;
}

// takeUserId runs before the begun check, but when no transaction began the counter change is
// still reported as a failure. ID, CREATED_TIME and STATUS "1" overwrite any keys of those names
// in the caller's profile. A taken username makes the insert fail under UNIQUE, and the rollback
// gives the id back.
std::optional<qint64> DataStore::createAccount(const QString &userName, const QString &passwordHash,
                                               const QJsonObject &profile) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    const std::optional<qint64> userId = takeUserId();
    if (!transaction.begun() || !userId) {
        fail(QStringLiteral("cannot count user ids: %1").arg(db.lastError().text()));
        return std::nullopt;
    }
    QJsonObject full = profile;
    full.insert(QStringLiteral("ID"), *userId);
    full.insert(QStringLiteral("CREATED_TIME"), now());
    full.insert(QStringLiteral("STATUS"), QStringLiteral("1"));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO accounts (user_id, username, password_hash, profile) "
                                 "VALUES (?, ?, ?, ?)"));
    query.addBindValue(*userId);
    query.addBindValue(userName);
    query.addBindValue(passwordHash);
    query.addBindValue(compact(full));
    if (!query.exec() || !transaction.commit()) {
        fail(QStringLiteral("cannot add an account: %1 %2")
                 .arg(query.lastError().text(), db.lastError().text()));
        return std::nullopt;
    }
    return userId;
}

// Every name shares one transaction: a single failing name, a taken one say, rolls back all the
// accounts and all the ids taken. Each gets the same hash, and a profile holding the name as both
// USERNAME and TEL_NUMBER.
bool DataStore::createAccounts(const QStringList &userNames, const QString &passwordHash) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO accounts (user_id, username, password_hash, profile) "
                                 "VALUES (?, ?, ?, ?)"));
    for (const QString &userName : userNames) {
        const std::optional<qint64> userId = takeUserId();
        if (!userId)
            return fail(QStringLiteral("cannot count user ids"));
        query.addBindValue(*userId);
        query.addBindValue(userName);
        query.addBindValue(passwordHash);
        query.addBindValue(compact({{QStringLiteral("ID"), *userId},
                                    {QStringLiteral("USERNAME"), userName},
                                    {QStringLiteral("TEL_NUMBER"), userName}}));
        if (!query.exec())
            return fail(QStringLiteral("cannot add accounts: %1").arg(query.lastError().text()));
    }
    return transaction.commit() || fail(db.lastError().text());
}

bool DataStore::setPasswordHash(const QString &userId, const QString &passwordHash) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE user_id = ?"));
    query.addBindValue(passwordHash);
    query.addBindValue(userId.toLongLong());
    // Requiring exactly one changed row turns an unknown user id, including a non-numeric one that
    // becomes 0, into a failure that is rolled back.
    if (!query.exec() || query.numRowsAffected() != 1 || !transaction.commit())
        return fail(QStringLiteral("cannot set a password: %1 %2")
                        .arg(query.lastError().text(), db.lastError().text()));
    return true;
}

bool DataStore::updateProfile(const QString &userId, const QJsonObject &changes) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    // accountById reads inside the open transaction, so reading, merging and writing back the
    // profile happen as one unit.
    const std::optional<QJsonObject> account = accountById(userId);
    if (!account)
        return fail(QStringLiteral("no account %1").arg(userId));
    QJsonObject profile = account->value(QStringLiteral("profile")).toObject();
    // The merge is shallow: a key in changes replaces the whole stored value, nested objects
    // included. UPDATED_TIME is set afterwards, so it wins over any value in changes.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        profile.insert(it.key(), it.value());
    profile.insert(QStringLiteral("UPDATED_TIME"), now());
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE accounts SET profile = ? WHERE user_id = ?"));
    query.addBindValue(compact(profile));
    query.addBindValue(userId.toLongLong());
    if (!query.exec() || !transaction.commit())
        return fail(QStringLiteral("cannot change a profile: %1 %2")
                        .arg(query.lastError().text(), db.lastError().text()));
    return true;
}

// INSERT OR REPLACE keyed by user id means each login replaces that user's previous session; every
// user has at most one. The session string is a fresh UUID without braces.
std::optional<QString> DataStore::recordLogin(const QString &userId,
                                              const std::optional<QString> &newPasswordHash) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // A session is never sent back by the application, and an upgraded hash replaces one
    // that still works: neither needs to reach the disk before the answer. Written without
    // a sync of its own (the next synced commit takes it along), a burst of logins does not
    // hold up every other request for a sync each.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // The scope guard puts synchronous back to FULL on every return, failures included. It is
    // declared before the Transaction, so it is destroyed after it: the commit or rollback has
    // finished before the setting changes back.
    const auto syncAgain =
        qScopeGuard([&db] { QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=FULL")); });
    Transaction transaction(db);
    QSqlQuery query(db);
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO sessions (user_id, session, created) "
                                 "VALUES (?, ?, ?)"));
    query.addBindValue(userId.toLongLong());
    query.addBindValue(session);
    query.addBindValue(now());
    bool ok = query.exec();
    // The upgraded hash commits together with the session, so neither is kept without the other.
    if (ok && newPasswordHash) {
        query.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE user_id = ?"));
        query.addBindValue(*newPasswordHash);
        query.addBindValue(userId.toLongLong());
        ok = query.exec();
    }
    if (!ok || !transaction.commit()) {
        fail(QStringLiteral("cannot record a login: %1 %2")
                 .arg(query.lastError().text(), db.lastError().text()));
        return std::nullopt;
    }
    return session;
}

bool DataStore::setPushBinding(const QString &userId, const QJsonObject &binding) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT OR REPLACE INTO push_bindings (user_id, binding) VALUES (?, ?)"));
    query.addBindValue(userId.toLongLong());
    query.addBindValue(compact(binding));
    if (!query.exec() || !transaction.commit())
        return fail(QStringLiteral("cannot keep a push binding: %1 %2")
                        .arg(query.lastError().text(), db.lastError().text()));
    return true;
}

QJsonObject DataStore::pushBinding(const QString &userId) const {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT binding FROM push_bindings WHERE user_id = ?"));
    query.addBindValue(userId.toLongLong());
    return query.exec() && query.next() ? parse(query.value(0)) : QJsonObject();
}

// Identities are stored upper-cased, so callers must pass the upper-case form to find a match.
std::optional<QString> DataStore::recordWithIdentity(const QString &identity) const {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT record_id FROM record_identities WHERE identity = ?"));
    query.addBindValue(identity);
    if (query.exec() && query.next())
        return query.value(0).toString();
    return std::nullopt;
}

// An empty uuid skips the lookup and writes no identity row, so such a record is kept once more
// each time it is sent.
std::optional<QString> DataStore::storeRecord(const QJsonObject &fields, const QByteArray &photo) {
    // A record sent again (its first answer was lost, say) is the one already kept.
    const QString identity = fields.value(QStringLiteral("uuid")).toString().toUpper();
    if (!identity.isEmpty()) {
        if (const std::optional<QString> known = recordWithIdentity(identity))
            return known;
    }
    // The server names the files; nothing the client sends reaches a path.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString photoName = id + QStringLiteral(".jpg");
    const QString photoPath = QDir(recordsFolder()).filePath(photoName);
    QString error;
    // The photo is written before the transaction. If the insert or commit fails it is removed
    // below; if the process stops in between, removeLeftovers deletes it at the next start, since
    // no row names it.
    if (!writeFileSafely(photoPath, photo, &error)) {
        fail(error);
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO records (id, received_at, photo, fields) VALUES (?, ?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(now());
    query.addBindValue(photoName);
    query.addBindValue(compact(fields));
    bool ok = query.exec();
    // The record and its identity row commit together, so a later resend of the same uuid finds
    // this record's id.
    if (ok && !identity.isEmpty()) {
        query.prepare(
            QStringLiteral("INSERT INTO record_identities (identity, record_id) VALUES (?, ?)"));
        query.addBindValue(identity);
        query.addBindValue(id);
        ok = query.exec();
    }
    if (!ok || !transaction.commit()) {
        fail(QStringLiteral("cannot keep a record: %1 %2")
                 .arg(query.lastError().text(), db.lastError().text()));
        QFile::remove(photoPath);
        return std::nullopt;
    }
    return id;
}

// The stored fields are the base; id, receivedAt and photo are written over any keys of the same
// names in them. A failed query gives an empty array.
QJsonArray DataStore::records() const {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    QJsonArray all;
    if (!query.exec(
            QStringLiteral("SELECT id, received_at, photo, fields FROM records ORDER BY seq")))
        return all;
    while (query.next()) {
        QJsonObject record = parse(query.value(3));
        record.insert(QStringLiteral("id"), query.value(0).toString());
        record.insert(QStringLiteral("receivedAt"), query.value(1).toString());
        record.insert(QStringLiteral("photo"), query.value(2).toString());
        all.append(record);
    }
    return all;
}

bool DataStore::addPendingPush(const PendingPush &push) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    // The id comes from the caller; OR REPLACE lets a message with an id already queued overwrite
    // it.
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO push_pending (id, channel_id, message) VALUES (?, ?, ?)"));
    query.addBindValue(push.id);
    query.addBindValue(push.channelId);
    query.addBindValue(compact(push.message));
    if (!query.exec() || !transaction.commit())
        return fail(QStringLiteral("cannot keep a push message: %1 %2")
                        .arg(query.lastError().text(), db.lastError().text()));
    return true;
}

bool DataStore::removePendingPush(qint64 id) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    Transaction transaction(db);
    QSqlQuery query(db);
    // Deleting an id that is not queued still succeeds.
    query.prepare(QStringLiteral("DELETE FROM push_pending WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !transaction.commit())
        return fail(QStringLiteral("cannot drop a push message: %1 %2")
                        .arg(query.lastError().text(), db.lastError().text()));
    return true;
}

QList<PendingPush> DataStore::pendingPushes() const {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    QList<PendingPush> all;
    if (!query.exec(QStringLiteral("SELECT id, channel_id, message FROM push_pending ORDER BY id")))
        return all;
    while (query.next())
        all.append({query.value(0).toLongLong(), query.value(1).toString(), parse(query.value(2))});
    return all;
}

qint64 DataStore::maxPendingPushId() const {
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // An empty table and a failed query both give 0.
    return query.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM push_pending")) &&
                   query.next()
               ? query.value(0).toLongLong()
               : 0;
}

// Read from the file on every call; a missing or broken file gives an empty object.
QJsonObject DataStore::deptDocument() const {
    return readJson(deptPath());
}

// At each level the document holds an object of lists keyed by parent id; every list is searched,
// and the name of the first item with this id wins. An empty string means no match.
QString deptName(const QJsonObject &document, const QString &level, const QString &id) {
    const QJsonObject lists = document.value(level).toObject();
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        for (const QJsonValue &item : it.value().toArray()) {
            if (item.toObject().value(QStringLiteral("id")).toString() == id)
                return item.toObject().value(QStringLiteral("name")).toString();
        }
    }
    return QString();
}

QString deptIdByName(const QJsonObject &document, const QString &level, const QString &parentId,
                     const QString &name) {
    // Only the list under parentId is searched; the id of the first item with this name is
    // returned, or an empty string.
    const QJsonArray items = document.value(level).toObject().value(parentId).toArray();
    for (const QJsonValue &item : items) {
        if (item.toObject().value(QStringLiteral("name")).toString() == name)
            return item.toObject().value(QStringLiteral("id")).toString();
    }
    return QString();
}

QString personTypeName(const QString &id) {
    static const QStringList names{QStringLiteral("群众"),
                                   QStringLiteral("巡防员"),
                                   QStringLiteral("企事业单位保（治）安员"),
                                   QStringLiteral("校卫队员"),
                                   QStringLiteral("特保队员"),
                                   QStringLiteral("综管员"),
                                   QStringLiteral("楼管员"),
                                   QStringLiteral("辅警"),
                                   QStringLiteral("民警")};
    bool ok = false;
    // The id counts from 1: "1" gives the first name and "9" the last, while "0", "10" or text
    // that is not a number give an empty string.
    const int index = id.toInt(&ok) - 1;
    return ok && index >= 0 && index < names.size() ? names.at(index) : QString();
}

} // namespace kestrune::devserver
