#pragma once

// The desktop's secret store as the secure store sees it: one read, write or removal at
// a time, each answered once. The keychain implementation is the real one; tests put
// one of their own in its place to play a keyring that refuses.

#include <functional>
#include <memory>
#include <optional>

#include <QString>

namespace kestrune {

class SecretBackend {
public:
    enum class Answer { Done, NotFound, Refused };
    // The answer; for a read that was done, the value; for a refusal, the reason.
    using Reply = std::function<void(Answer answer, const QString &valueOrReason)>;

    virtual ~SecretBackend() = default;
    virtual void read(const QString &key, Reply reply) = 0;
    // No value: remove the entry.
    virtual void write(const QString &key, const std::optional<QString> &value, Reply reply) = 0;
};

// The platform keychain under the given service name, never with a plain-file fallback.
std::unique_ptr<SecretBackend> makeKeychainBackend(const QString &service);

} // namespace kestrune
