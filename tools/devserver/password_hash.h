#pragma once

// Password hashes of the local server's accounts: Argon2id with a random salt per
// password, kept as one text that carries the algorithm, its parameters, the salt and the
// hash ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"). Hashes of older servers (one round
// of salted SHA-256, kept as "sha256$salt$hex") are still accepted and are replaced at the
// next successful login.

#include <QString>

namespace kestrune::devserver {

// The hash text of a new password; empty when hashing failed (out of memory).
QString hashPassword(const QString &password);

struct PasswordCheck {
    bool matches = false;
    bool needsUpgrade = false; // an old algorithm or weaker parameters than today's
};
PasswordCheck checkPassword(const QString &storedHash, const QString &password);

// How many Argon2id hashes (new or checked) this process has computed.
qint64 argon2idRuns();
// How many are being computed now, on any thread.
int argon2idRunning();

// The stored form of an older server's salted SHA-256 hash (salt text, hexadecimal hash).
QString legacyPasswordHash(const QString &salt, const QString &hexHash);

} // namespace kestrune::devserver
