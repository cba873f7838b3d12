// The sync password in the system's secret store: the Secret Service (libsecret) on
// Linux, the Credential Manager on Windows. Never a file of ours.
//
// A store that is not there (no session bus, no keyring running) is reported as
// such: the caller then uses a password given for one run and keeps it nowhere.
#pragma once

#include <QString>
#include <optional>

namespace avisora::sync {

struct SecretResult {
    bool available = true; // false: no secret store answered
    QString error;         // why, for the user (never holds the password)
};

// Stores the password of user at server (replacing an older one).
SecretResult storePassword(const QString &server, const QString &user, const QString &password);
// The stored password, or nothing (result.available false when there is no store).
std::optional<QString> lookupPassword(const QString &server, const QString &user, SecretResult *result = nullptr);
// Forgets it.
void clearPassword(const QString &server, const QString &user);

} // namespace avisora::sync
