#include "tools/devserver/data_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include "tools/devserver/demo_data.h"

namespace kestrune::devserver {
namespace {

QJsonObject readJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeAtomically(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

DataStore::DataStore(const QString &folder) : m_folder(folder) {
    m_folder.mkpath(QStringLiteral("."));
    m_folder.mkpath(QStringLiteral("records"));
    m_folder.mkpath(QStringLiteral("imgs"));
    load();
}

void DataStore::load() {
    m_data = readJson(m_folder.filePath(QStringLiteral("store.json")));
    if (!m_data.contains(QStringLiteral("accounts")))
        m_data.insert(QStringLiteral("accounts"), QJsonObject());
    if (!m_data.contains(QStringLiteral("nextUserId")))
        m_data.insert(QStringLiteral("nextUserId"), 100);
}

void DataStore::save() const {
    if (!writeAtomically(m_folder.filePath(QStringLiteral("store.json")),
                         QJsonDocument(m_data).toJson()))
        qWarning("devserver: cannot write store.json in %s", qPrintable(m_folder.path()));
}

void DataStore::seedDemoData() {
    if (!QFile::exists(deptPath()))
        writeAtomically(deptPath(), QJsonDocument(demoDeptDocument()).toJson());
    writeDemoImages(imagesFolder());
    const DemoAccount demo = demoAccount();
    if (!accountByName(demo.userName)) {
        QJsonObject accounts = m_data.value(QStringLiteral("accounts")).toObject();
        QJsonObject account = hashed(demo.password);
        account.insert(QStringLiteral("userid"), demo.userId);
        account.insert(QStringLiteral("username"), demo.userName);
        account.insert(QStringLiteral("profile"), demo.profile);
        accounts.insert(QString::number(demo.userId), account);
        m_data.insert(QStringLiteral("accounts"), accounts);
        save();
    }
}

QJsonObject DataStore::hashed(const QString &password) {
    const QByteArray salt = QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray hash =
        QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
    return {{QStringLiteral("salt"), QString::fromLatin1(salt)},
            {QStringLiteral("passwordHash"), QString::fromLatin1(hash.toHex())}};
}

bool DataStore::checkPassword(const QJsonObject &account, const QString &password) const {
    const QByteArray salt = account.value(QStringLiteral("salt")).toString().toLatin1();
    const QByteArray hash =
        QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256).toHex();
    return hash == account.value(QStringLiteral("passwordHash")).toString().toLatin1();
}

std::optional<QJsonObject> DataStore::accountByName(const QString &userName) const {
    const QJsonObject accounts = m_data.value(QStringLiteral("accounts")).toObject();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        const QJsonObject account = it.value().toObject();
        if (account.value(QStringLiteral("username")).toString() == userName)
            return account;
    }
    return std::nullopt;
}

std::optional<QJsonObject> DataStore::accountById(const QString &userId) const {
    const QJsonObject accounts = m_data.value(QStringLiteral("accounts")).toObject();
    if (!accounts.contains(userId))
        return std::nullopt;
    return accounts.value(userId).toObject();
}

qint64 DataStore::createAccount(const QString &userName, const QString &password,
                                const QJsonObject &profile) {
    const qint64 userId = m_data.value(QStringLiteral("nextUserId")).toInteger(100);
    m_data.insert(QStringLiteral("nextUserId"), userId + 1);
    QJsonObject account = hashed(password);
    account.insert(QStringLiteral("userid"), userId);
    account.insert(QStringLiteral("username"), userName);
    QJsonObject full = profile;
    full.insert(QStringLiteral("ID"), userId);
    full.insert(QStringLiteral("CREATED_TIME"), now());
    full.insert(QStringLiteral("STATUS"), QStringLiteral("1"));
    account.insert(QStringLiteral("profile"), full);
    QJsonObject accounts = m_data.value(QStringLiteral("accounts")).toObject();
    accounts.insert(QString::number(userId), account);
    m_data.insert(QStringLiteral("accounts"), accounts);
    save();
    return userId;
}

void DataStore::setPassword(const QString &userId, const QString &password) {
    QJsonObject accounts = m_data.value(QStringLiteral("accounts")).toObject();
    QJsonObject account = accounts.value(userId).toObject();
    const QJsonObject fresh = hashed(password);
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        account.insert(it.key(), it.value());
    accounts.insert(userId, account);
    m_data.insert(QStringLiteral("accounts"), accounts);
    save();
}

void DataStore::updateProfile(const QString &userId, const QJsonObject &changes) {
    QJsonObject accounts = m_data.value(QStringLiteral("accounts")).toObject();
    QJsonObject account = accounts.value(userId).toObject();
    QJsonObject profile = account.value(QStringLiteral("profile")).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        profile.insert(it.key(), it.value());
    profile.insert(QStringLiteral("UPDATED_TIME"), now());
    account.insert(QStringLiteral("profile"), profile);
    accounts.insert(userId, account);
    m_data.insert(QStringLiteral("accounts"), accounts);
    save();
}

QString DataStore::newSession(const QString &userId) {
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject sessions = m_data.value(QStringLiteral("sessions")).toObject();
    sessions.insert(userId, session);
    m_data.insert(QStringLiteral("sessions"), sessions);
    save();
    return session;
}

void DataStore::setPushBinding(const QString &userId, const QJsonObject &binding) {
    QJsonObject bindings = m_data.value(QStringLiteral("pushBindings")).toObject();
    bindings.insert(userId, binding);
    m_data.insert(QStringLiteral("pushBindings"), bindings);
    save();
}

QJsonObject DataStore::pushBinding(const QString &userId) const {
    return m_data.value(QStringLiteral("pushBindings")).toObject().value(userId).toObject();
}

QString DataStore::storeRecord(const QJsonObject &fields, const QByteArray &photo) {
    // The server names the files; nothing the client sends reaches a path.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir records(m_folder.filePath(QStringLiteral("records")));
    QJsonObject record = fields;
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("receivedAt"), now());
    record.insert(QStringLiteral("photo"), id + QStringLiteral(".jpg"));
    writeAtomically(records.filePath(id + QStringLiteral(".jpg")), photo);
    writeAtomically(records.filePath(id + QStringLiteral(".json")), QJsonDocument(record).toJson());
    return id;
}

QJsonObject DataStore::deptDocument() const {
    return readJson(deptPath());
}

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
    const int index = id.toInt(&ok) - 1;
    return ok && index >= 0 && index < names.size() ? names.at(index) : QString();
}

} // namespace kestrune::devserver
