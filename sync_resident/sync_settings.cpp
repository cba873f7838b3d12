// The sync's settings in the registry.
#include "sync_resident/sync_settings.h"

#include "platform/core/registry.h"

#include <algorithm>

namespace avisora::sync {

namespace {

// read and write both use this root, so they always meet the same key: LocalMachine in the
// registry file, CurrentUser otherwise.
Registry::Root root()
{
    return Registry::usesFile() ? Registry::Root::LocalMachine : Registry::Root::CurrentUser;
}

} // namespace

QString SyncSettings::key()
{
    return QStringLiteral("\\SOFTWARE\\Avisora 2.0\\Sincronizacao");
}

SyncSettings SyncSettings::read()
{
    SyncSettings s;
    Registry reg(root());
    // A missing key leaves the defaults: empty server (not configured) and 300 seconds.
    if (!reg.openKey(key(), false))
        return s;
    const auto text = [&reg](const char *name) {
        try {
            return reg.readString(QLatin1String(name));
        } catch (const RegistryError &) {
            return QString(); // a value of another type reads as its default
        }
    };
    s.servidor = text("Servidor");
    s.usuario = text("Usuario");
    s.calendario = text("Calendario");
    s.certificado = text("Certificado");
    try {
        // Read only when present; a stored 5 becomes 10, and a missing value keeps 300.
        if (reg.valueExists(QStringLiteral("Intervalo")))
            s.intervalo = std::max(kMinInterval, reg.readInteger(QStringLiteral("Intervalo")));
    } catch (const RegistryError &) {
        // As above: the default.
    }
    return s;
}

void SyncSettings::write() const
{
    Registry reg(root());
    if (!reg.openKey(key(), true))
        throw RegistryError(QStringLiteral("A chave %1 do registro não pôde ser criada.").arg(key()));
    // Empty strings are written too, which is how clearing the server turns the sync off.
    reg.writeString(QStringLiteral("Servidor"), servidor);
    reg.writeString(QStringLiteral("Usuario"), usuario);
    reg.writeString(QStringLiteral("Calendario"), calendario);
    reg.writeString(QStringLiteral("Certificado"), certificado);
    // The stored interval is clamped the same way: 3 is written as 10.
    reg.writeInteger(QStringLiteral("Intervalo"), std::max(kMinInterval, intervalo));
    reg.closeKey();
}

} // namespace avisora::sync
