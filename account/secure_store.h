#pragma once

// The platform's secure credential store (QtKeychain) for the few secrets the
// application keeps ("user_dictData", "login_password"). Reads are served from an
// in-memory copy loaded at start-up, so readers stay synchronous; writes go to the
// in-memory copy at once and are written through in the background. A refused write is
// logged (entry name and reason, never the value) and the in-memory copy carries this
// run. There is deliberately no plain-file fallback.

#include <optional>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrune {

inline constexpr const char *kUserDictDataKey = "user_dictData";
inline constexpr const char *kLoginPasswordKey = "login_password";

class SecureStore : public QObject {
    Q_OBJECT
public:
    // The process-wide store; the first call loads the known entries (waiting for them).
    static SecureStore &shared();

    // The keychain service name: env KESTRUNE_KEYCHAIN_SERVICE, default "Kestrune".
    static QString serviceName();

    // Loads the given entries from the keychain, waiting for the answers.
    explicit SecureStore(const QStringList &entries, QObject *parent = nullptr);

    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);

    // Waits until every write started so far has been answered (tests, shutdown).
    void waitForPendingWrites();
    // How many writes the keychain refused since start.
    int refusedWrites() const { return m_refused; }
    // The keychain's reason for the last refusal (never a value).
    QString lastRefusal() const { return m_lastRefusal; }

private:
    void load(const QStringList &entries);
    void startWrite(const QString &key, const std::optional<QString> &value);

    QHash<QString, QString> m_values;
    int m_pending = 0;
    int m_refused = 0;
    QString m_lastRefusal;
};

} // namespace kestrune
