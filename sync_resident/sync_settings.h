// The sync's settings in the registry: key \SOFTWARE\Avisora 2.0\Sincronizacao (under
// HKEY_CURRENT_USER on Windows, HKEY_LOCAL_MACHINE in the registry file elsewhere),
// values "Servidor", "Usuario", "Calendario" (the collection's URL once found),
// "Certificado" (the SHA-256 of an accepted certificate, hex) and "Intervalo" (seconds
// between the resident program's syncs, default 300, at least 10).
#pragma once

#include <QString>

namespace avisora::sync {

struct SyncSettings {
    static constexpr int kDefaultInterval = 300;
    static constexpr int kMinInterval = 10;

    QString servidor, usuario, calendario, certificado;
    int intervalo = kDefaultInterval;

    // A server is set up (the calendar may still be to find).
    bool configured() const { return !servidor.isEmpty(); }

    static QString key();
    // The stored settings; a value of another type reads as its default.
    static SyncSettings read();
    // Stores them ("Intervalo" as given); raises RegistryError when the key cannot be made.
    void write() const;
};

} // namespace avisora::sync
