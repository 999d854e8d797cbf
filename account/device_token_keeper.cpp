#include "account/device_token_keeper.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include "account/secure_store.h"
#include "platform/push_client.h"
#include "platform/safe_file_writer.h"

namespace kestrune {
namespace {

Q_LOGGING_CATEGORY(lcDeviceToken, "kestrune.devicetoken")

// A device token is 32 bytes; the file holds its 64 hexadecimal digits.
constexpr int kTokenHexDigits = 64;

// The keeper whose read and write RemoteNotifications uses.
const DeviceTokenKeeper *g_installed = nullptr;

QString tokenKey() {
    return QString::fromLatin1(kPushDeviceTokenKey);
}

} // namespace

DeviceTokenKeeper::DeviceTokenKeeper(SecureStore &store, const QString &folder, QObject *parent)
    : QObject(parent), m_store(store),
      m_path(QDir(folder).filePath(QString::fromLatin1(kFileName))) {
    // A refusal that comes after the token was handed to the store (a write answered later).
    connect(&m_store, &SecureStore::keyringRefused, this, [this] {
        if (!m_token.isEmpty() && !m_inFile)
            keepInFile();
    });
}

DeviceTokenKeeper::~DeviceTokenKeeper() {
    if (g_installed == this) {
        g_installed = nullptr;
        RemoteNotifications::setDeviceTokenStore({});
    }
}

QByteArray DeviceTokenKeeper::readFile() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray hex = file.read(kTokenHexDigits + 1).trimmed();
    return hex.size() == kTokenHexDigits ? QByteArray::fromHex(hex) : QByteArray();
}

QByteArray DeviceTokenKeeper::read() {
    if (const std::optional<QString> hex = m_store.value(tokenKey())) {
        m_token = QByteArray::fromHex(hex->toLatin1());
        // The keyring had it at start: no copy is left in a file. (One handed back to it in
        // this run stays in the file until a start finds it in the keyring.)
        if (!m_handedBack && QFile::exists(m_path))
            QFile::remove(m_path);
        return m_token;
    }
    const QByteArray fromFile = readFile();
    if (fromFile.isEmpty())
        return QByteArray();
    m_token = fromFile;
    if (m_store.isRefusedForThisRun()) {
        m_inFile = true;
        return m_token;
    }
    // Back into the store; the file goes at the next start that finds the token there.
    m_handedBack = true;
    m_store.setValue(tokenKey(), QString::fromLatin1(m_token.toHex()),
                     SecureStore::IfRefused::KeepQuiet);
    return m_token;
}

void DeviceTokenKeeper::write(const QByteArray &token) {
    m_token = token;
    if (m_store.isRefusedForThisRun()) {
        keepInFile();
        return;
    }
    m_store.setValue(tokenKey(), QString::fromLatin1(token.toHex()),
                     SecureStore::IfRefused::KeepQuiet);
}

void DeviceTokenKeeper::keepInFile() {
    QString error;
    // Written only when it says something else: a full disk keeps the file that is there.
    if (readFile() != m_token && !writeFileSafely(m_path, m_token.toHex() + '\n', &error)) {
        qCWarning(lcDeviceToken).noquote()
            << "the push device token is kept for this run only:" << m_path << "-" << error;
        return;
    }
    m_inFile = true;
    qCWarning(lcDeviceToken).noquote()
        << "the secure store refused; the push device token is kept in" << m_path
        << "(readable by this user only)";
    if (!m_told) {
        m_told = true;
        emit keptInFile();
    }
}

void DeviceTokenKeeper::install() {
    g_installed = this;
    RemoteNotifications::setDeviceTokenStore(
        {[this] { return read(); }, [this](const QByteArray &token) { write(token); }});
}

} // namespace kestrune
