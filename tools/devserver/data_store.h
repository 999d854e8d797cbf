#pragma once

// What the local server keeps between runs, in its data folder: accounts with their
// profiles and push bindings (store.json, passwords salted and hashed), vehicle records
// with their photos (records/), the department document (dept.json) and images (imgs/).

#include <optional>

#include <QDir>
#include <QJsonObject>
#include <QString>

namespace kestrune::devserver {

class DataStore {
public:
    explicit DataStore(const QString &folder);

    QDir folder() const { return m_folder; }
    QString imagesFolder() const { return m_folder.filePath(QStringLiteral("imgs")); }
    QString deptPath() const { return m_folder.filePath(QStringLiteral("dept.json")); }

    // Writes the demo account, department tree and advert images where they are missing.
    void seedDemoData();

    // The account (without its password) or none.
    std::optional<QJsonObject> accountByName(const QString &userName) const;
    std::optional<QJsonObject> accountById(const QString &userId) const;
    bool checkPassword(const QJsonObject &account, const QString &password) const;

    // Returns the new user id.
    qint64 createAccount(const QString &userName, const QString &password,
                         const QJsonObject &profile);
    void setPassword(const QString &userId, const QString &password);
    void updateProfile(const QString &userId, const QJsonObject &changes);
    QString newSession(const QString &userId);
    void setPushBinding(const QString &userId, const QJsonObject &binding);
    QJsonObject pushBinding(const QString &userId) const;

    // Stores a vehicle record and its photo; returns the record's id.
    QString storeRecord(const QJsonObject &fields, const QByteArray &photo);

    QJsonObject deptDocument() const;

private:
    void load();
    void save() const;
    static QJsonObject hashed(const QString &password);

    QDir m_folder;
    QJsonObject m_data;
};

// Looks up the name of an id at one level of the department tree ("fj", "pcs", ...).
QString deptName(const QJsonObject &document, const QString &level, const QString &id);
// The id of the item of that name under the parent id, empty if none.
QString deptIdByName(const QJsonObject &document, const QString &level, const QString &parentId,
                     const QString &name);
// The person type's name for its id ("1" ... "9"), empty if unknown.
QString personTypeName(const QString &id);

} // namespace kestrune::devserver
