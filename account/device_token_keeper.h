#pragma once

// Where the push device token is kept. Whoever binds with the token takes the push channel
// over, so it belongs in the secure store. Where that store refuses (the user cancelled
// its prompt, no keyring service), a token kept only in memory would bind a new channel at
// every start and lose every push sent while the application was closed; so the token is
// then kept in a file only the user may read, "push_device_token" in the settings folder,
// and the user is told once. When the store serves again, the token moves back into it
// and the file goes.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kestrune {

class SecureStore;

class DeviceTokenKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFileName = "push_device_token";

    // `folder` is the settings folder.
    DeviceTokenKeeper(SecureStore &store, const QString &folder, QObject *parent = nullptr);
    // Uninstalls itself when it is the one installed: the token then lasts for the run only.
    ~DeviceTokenKeeper() override;

    // The kept token, empty when none is kept.
    QByteArray read();
    // Keeps the token: in the secure store, or in the file when the store refuses.
    void write(const QByteArray &token);

    // Makes this keeper the store of RemoteNotifications' device token.
    void install();

    QString filePath() const { return m_path; }
    bool isInFile() const { return m_inFile; }

signals:
    // Once, when the token first went to the file in this run.
    void keptInFile();

private:
    void keepInFile();
    QByteArray readFile() const;

    SecureStore &m_store;
    QString m_path;
    QByteArray m_token;
    bool m_inFile = false;
    bool m_told = false;
    bool m_handedBack = false; // the file's token was given to the store in this run
};

} // namespace kestrune
