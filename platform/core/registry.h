// The registry: keys of named values, under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
//
// On Windows the Win32 registry, unless AVISORA_REGISTRY names a registry file (so
// that tests never touch a real registry). Elsewhere the registry file
// ($AVISORA_REGISTRY, else <config folder>/registry.json): JSON, one member per key named by its full path
// ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0"), each an object of values; a JSON
// string is a string value, a JSON integer in 32-bit range an integer value, anything
// else a value of another type. Key paths and value names match without regard to
// case, and a key exists when a key below it does (parents, as in the Windows
// registry). Closing a key writes its changes into the file read afresh (so another
// writer's commits stay) through QSaveFile; a file that cannot be parsed (also an
// empty or truncated one) is renamed to registry.json.corrompido-<yyyyMMdd-HHmmss>
// (never overwritten) and read as an empty registry. A key whose file could not be
// written counts as missing, as a key refused full access does on Windows.
//
// Results, as the settings store relies on them:
//   openKey(path, false)   true when opened; false when missing or not openable
//   openKey(path, true)    creates the key when missing
//   readString             the text; "" when absent; RegistryError for another type
//   readInteger            the number; RegistryError when absent or another type
//   writeString/Integer    RegistryError when no key is open or the write is refused
//   closeKey               commits the key's writes to permanent storage;
//                          RegistryError when that fails (the destructor stays silent)
#pragma once

#include "platform/core/errors.h"

#include <QString>
#include <memory>

namespace avisora {

class RegistryError : public Error {
public:
    using Error::Error;
};

class RegistryBackend;

class Registry {
public:
    enum class Root { LocalMachine, CurrentUser };

    explicit Registry(Root root = Root::LocalMachine);
    ~Registry(); // closes an open key
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // path as "\SOFTWARE\Avisora 2.0" (leading backslash optional).
    bool openKey(const QString &path, bool canCreate);
    void closeKey();
    bool valueExists(const QString &name) const;
    QString readString(const QString &name) const;
    int readInteger(const QString &name) const;
    void writeString(const QString &name, const QString &value);
    void writeInteger(const QString &name, int value);

    // Whether keys live in the registry file (always but on Windows, where only
    // AVISORA_REGISTRY selects it), and that file; empty on Windows without it.
    static bool usesFile();
    static QString filePath();

private:
    std::unique_ptr<RegistryBackend> d;
};

} // namespace avisora
