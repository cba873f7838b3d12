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

namespace {
std::wstring target(const QString &server, const QString &user)
{
    return QStringLiteral("Avisora Sincronizacao %1 %2").arg(user, server).toStdWString();
}
} // namespace

SecretResult storePassword(const QString &server, const QString &user, const QString &password)
{
    std::wstring name = target(server, user);
    std::wstring account = user.toStdWString();
    const QByteArray blob = password.toUtf8();
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = name.data();
    cred.UserName = account.data();
    cred.CredentialBlobSize = DWORD(blob.size());
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char *>(blob.constData()));
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&cred, 0))
        return {true, QStringLiteral("O Gerenciador de Credenciais recusou a senha (erro %1).").arg(GetLastError())};
    return {};
}

std::optional<QString> lookupPassword(const QString &server, const QString &user, SecretResult *result)
{
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target(server, user).c_str(), CRED_TYPE_GENERIC, 0, &cred))
        return std::nullopt;
    const QString password = QString::fromUtf8(reinterpret_cast<const char *>(cred->CredentialBlob),
                                               int(cred->CredentialBlobSize));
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
