// The sync password in the system's secret store.

// libsecret's GLib headers come before any of Qt's, whose "signals" keyword would
// rename a member of theirs.
#ifdef _WIN32
#include <windows.h>
#include <wincred.h>
#else
#include <libsecret/secret.h>
#endif

#include "sync/secret_store.h"

namespace avisora::sync {

#ifdef _WIN32

// A generic credential of the user's Credential Manager, its target naming the server
// and the user ("Avisora Sincronizacao https://exemplo.org/ ana": an address holds no
// space, so the two never run together), the password as UTF-16, as the Credential
// Manager keeps the passwords it is given.

namespace {

std::wstring target(const QString &server, const QString &user)
{
    return QStringLiteral("Avisora Sincronizacao %1 %2").arg(server, user).toStdWString();
}

QString systemError(DWORD code)
{
    return QStringLiteral("erro %1").arg(code);
}

} // namespace

SecretResult storePassword(const QString &server, const QString &user, const QString &password)
{
    std::wstring name = target(server, user);
    std::wstring account = user.toStdWString();
    std::wstring blob = password.toStdWString();
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = name.data();
    cred.UserName = account.data();
    cred.CredentialBlobSize = DWORD(blob.size() * sizeof(wchar_t));
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&cred, 0);
    const DWORD code = written ? 0 : GetLastError();
    SecureZeroMemory(blob.data(), blob.size() * sizeof(wchar_t));
    if (written)
        return {};
    // No logon session to keep it in (a service account): no store, as on a Linux
    // without a keyring.
    if (code == ERROR_NO_SUCH_LOGON_SESSION)
        return {false, QStringLiteral("O Gerenciador de Credenciais do Windows não está disponível (%1)").arg(systemError(code))};
    return {true, QStringLiteral("O Gerenciador de Credenciais do Windows recusou a senha (%1).").arg(systemError(code))};
}

std::optional<QString> lookupPassword(const QString &server, const QString &user, SecretResult *result)
{
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target(server, user).c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
        const DWORD code = GetLastError();
        if (result) {
            *result = {};
            if (code != ERROR_NOT_FOUND)
                *result = {false, QStringLiteral("O Gerenciador de Credenciais do Windows não respondeu (%1)").arg(systemError(code))};
        }
        return std::nullopt;
    }
    const QString password = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(cred->CredentialBlob),
                                                     int(cred->CredentialBlobSize / sizeof(wchar_t)));
    SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
    CredFree(cred);
    if (result)
        *result = {};
    return password;
}

void clearPassword(const QString &server, const QString &user)
{
    CredDeleteW(target(server, user).c_str(), CRED_TYPE_GENERIC, 0);
}

#else

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {"org.avisora.Sincronizacao",
                                   SECRET_SCHEMA_NONE,
                                   {{"servidor", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"usuario", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

SecretResult failure(GError *error)
{
    SecretResult r;
    // No bus, no service on it, or a service that cannot keep it: all mean "no store".
    r.available = false;
    r.error = QStringLiteral("O cofre de senhas do sistema (Secret Service) não respondeu: %1")
                  .arg(QString::fromUtf8(error->message));
    g_error_free(error);
    return r;
}

} // namespace

SecretResult storePassword(const QString &server, const QString &user, const QString &password)
{
    GError *error = nullptr;
    const QByteArray s = server.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    const QByteArray label = "Avisora: sincronização de " + u + " em " + s;
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), p.constData(), nullptr,
                                    &error, "servidor", s.constData(), "usuario", u.constData(), nullptr))
        return error ? failure(error) : SecretResult{false, QStringLiteral("O cofre de senhas recusou a senha.")};
    return {};
}

std::optional<QString> lookupPassword(const QString &server, const QString &user, SecretResult *result)
{
    GError *error = nullptr;
    const QByteArray s = server.toUtf8(), u = user.toUtf8();
    gchar *found = secret_password_lookup_sync(schema(), nullptr, &error, "servidor", s.constData(), "usuario",
                                               u.constData(), nullptr);
    if (error) {
        const SecretResult r = failure(error);
        if (result)
            *result = r;
        return std::nullopt;
    }
    if (result)
        *result = {};
    if (!found)
        return std::nullopt;
    const QString password = QString::fromUtf8(found);
    secret_password_free(found);
    return password;
}

void clearPassword(const QString &server, const QString &user)
{
    const QByteArray s = server.toUtf8(), u = user.toUtf8();
    secret_password_clear_sync(schema(), nullptr, nullptr, "servidor", s.constData(), "usuario", u.constData(), nullptr);
}

#endif

} // namespace avisora::sync
