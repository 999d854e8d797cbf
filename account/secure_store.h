#pragma once

// The platform's secure credential store (QtKeychain) for the few secrets the
// application keeps ("user_dictData", "login_password", "push_device_token"). Reads are served from
// an in-memory copy loaded at start-up, so readers stay synchronous; writes go to the in-memory
// copy at once and are written through in the background, one at a time, so that a desktop whose
// keyring is locked or not yet made asks its user at most once. Once the keyring refuses (the user
// cancelled, no keyring service), the store asks no more in this run: values stay in memory, the
// refusal is logged once (entry name and reason, never the value) and cannotRemember() is emitted
// once, when a value could not be kept. There is no plain-file fallback here; only the push
// device token, which the user never typed, is kept in a private file instead by its own
// keeper (DeviceTokenKeeper).

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "account/secret_backend.h"

namespace kestrune {

inline constexpr const char *kUserDictDataKey = "user_dictData";
inline constexpr const char *kLoginPasswordKey = "login_password";
// The push device token, hex-encoded: whoever binds with it takes the push channel over.
inline constexpr const char *kPushDeviceTokenKey = "push_device_token";

class SecureStore : public QObject {
    Q_OBJECT
public:
    // The process-wide store. The first call starts loading the known entries in the
    // background, so the window can show while a locked keyring asks for its password;
    // value() waits for the answers when asked before they came.
    static SecureStore &shared();
    // The backend the shared store will use instead of the keychain (tests; call before
    // the first shared()).
    static void setSharedBackendForTesting(std::unique_ptr<SecretBackend> backend);

    // The keychain service name: env KESTRUNE_KEYCHAIN_SERVICE, default "Kestrune".
    static QString serviceName();

    // Whether the constructor waits for the entries' answers or loads them in the background.
    enum class Loading { Wait, InBackground };

    // Loads the given entries from the backend (the keychain when none is given), one after
    // the other.
    explicit SecureStore(const QStringList &entries, std::unique_ptr<SecretBackend> backend = {},
                         QObject *parent = nullptr, Loading loading = Loading::Wait);
    ~SecureStore() override;

    // Whether a refused write of this value tells the user (cannotRemember). Values the
    // user never chose to keep (the push device token) stay quiet: the user is told when a
    // value of theirs cannot be kept.
    enum class IfRefused { Tell, KeepQuiet };

    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value, IfRefused ifRefused = IfRefused::Tell);
    void remove(const QString &key);

    // Whether every entry has been answered (or the keyring refused).
    bool isLoaded() const { return !m_loading; }
    // Waits (without user input) until the entries have been answered.
    void waitForLoad();
    // Calls `then` now when the entries have been answered, or else once they are, while
    // `context` lives; nothing waits meanwhile.
    void whenLoaded(QObject *context, std::function<void()> then);

    // Waits until every write started so far has been answered (tests, shutdown).
    void waitForPendingWrites();
    // How many writes the keychain refused since start (at most one: then it is not asked).
    int refusedWrites() const { return m_refused; }
    // The keychain's reason for the last refusal (never a value).
    QString lastRefusal() const { return m_lastRefusal; }
    // Whether the keychain refused in this run, so nothing more is written to it.
    bool isRefusedForThisRun() const { return m_refusedForThisRun; }

signals:
    // Once per run, at the first refusal: what is kept now is not there at the next start.
    void cannotRemember();
    // Once per run, when the keyring first refuses (a read or a write), told or not.
    void keyringRefused();
    // Once, when the entries have been answered.
    void loaded();

private:
    struct Write {
        QString key;
        std::optional<QString> value;
        IfRefused ifRefused = IfRefused::Tell;
    };

    void loadNext();
    void enqueue(const QString &key, const std::optional<QString> &value, IfRefused ifRefused);
    void writeNext();
    void refuse(const QString &what, const QString &key, const QString &reason, bool tell);
    void tellOnce();

    std::unique_ptr<SecretBackend> m_backend;
    QHash<QString, QString> m_values;
    QStringList m_toLoad;
    bool m_loading = false;
    QSet<QString> m_changedWhileLoading; // a later answer of the keyring must not undo these
    QList<Write> m_queue;
    bool m_writing = false;
    int m_refused = 0;
    bool m_refusedForThisRun = false;
    bool m_told = false;
    QString m_lastRefusal;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrune
