// The registry: keys of named values, under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
//
// On Windows the Win32 registry. Elsewhere the registry file ($AVISORA_REGISTRY, else
// <config folder>/registry.json): JSON, one member per key named by its full path
// ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0"), each an object of values; a JSON
// string is a string value, a JSON integer in 32-bit range an integer value, anything
// else a value of another type. Key paths match without regard to case. Closing a key
// writes the file atomically; a file that cannot be parsed is renamed aside (never
// overwritten) and read as an empty registry.
//
// Results, as the settings store relies on them:
//   openKey(path, false)   true when opened; false when missing or not openable
//   openKey(path, true)    creates the key when missing
//   readString             the text; "" when absent; RegistryError for another type
//   readInteger            the number; RegistryError when absent or another type
//   writeString/Integer    RegistryError when no key is open or the write is refused
//   closeKey               commits the key's writes to permanent storage
#pragma once

#include "platform/errors.h"

#include <QString>
#include <memory>

namespace avisora {

class RegistryError : public Error {
public:
    using Error::Error;
};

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

    // The registry file in use (not on Windows).
    static QString filePath();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace avisora
