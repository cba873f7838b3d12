// The registry: the Win32 registry on Windows, the JSON registry file elsewhere.
#include "platform/core/registry.h"

#ifdef _WIN32

#include <windows.h>

#include <vector>

namespace avisora {

struct Registry::Impl {
    HKEY root;
    HKEY key = nullptr;
};

namespace {

QString keyPath(const QString &path)
{
    QString p = path;
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    return p;
}

QString systemText(LONG code)
{
    wchar_t *buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QString::number(code);
    if (buffer)
        LocalFree(buffer);
    return text;
}

} // namespace

Registry::Registry(Root root) : d(std::make_unique<Impl>())
{
    d->root = root == Root::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

Registry::~Registry()
{
    try {
        closeKey();
    } catch (...) {
    }
}

bool Registry::openKey(const QString &path, bool canCreate)
{
    closeKey();
    const std::wstring sub = keyPath(path).toStdWString();
    HKEY key = nullptr;
    LONG rc;
    if (canCreate)
        rc = RegCreateKeyExW(d->root, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExW(d->root, sub.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS)
        return false;
    d->key = key;
    return true;
}

void Registry::closeKey()
{
    if (!d->key)
        return;
    HKEY key = d->key;
    d->key = nullptr;
    const LONG rc = RegFlushKey(key);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Não foi possível gravar a chave do registro: %1")
                                .arg(systemText(rc)));
}

bool Registry::valueExists(const QString &name) const
{
    if (!d->key)
        return false;
    const std::wstring n = name.toStdWString();
    return RegQueryValueExW(d->key, n.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

QString Registry::readString(const QString &name) const
{
    if (!d->key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExW(d->key, n.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return {};
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao ler o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw RegistryError(QStringLiteral("O valor \"%1\" do registro não é um texto.").arg(name));
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, 0);
    DWORD bytes = DWORD(buffer.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(d->key, n.c_str(), nullptr, &type,
                          reinterpret_cast<LPBYTE>(buffer.data()), &bytes);
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao ler o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
    return QString::fromWCharArray(buffer.data());
}

int Registry::readInteger(const QString &name) const
{
    if (!d->key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    DWORD type = 0, value = 0, size = sizeof(value);
    const LONG rc = RegQueryValueExW(d->key, n.c_str(), nullptr, &type,
                                     reinterpret_cast<LPBYTE>(&value), &size);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        throw RegistryError(
            QStringLiteral("O valor \"%1\" do registro não é um inteiro.").arg(name));
    return int(value);
}

void Registry::writeString(const QString &name, const QString &value)
{
    if (!d->key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    const std::wstring v = value.toStdWString();
    const LONG rc = RegSetValueExW(d->key, n.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE *>(v.c_str()),
                                   DWORD((v.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao gravar o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
}

void Registry::writeInteger(const QString &name, int value)
{
    if (!d->key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    const DWORD v = DWORD(value);
    const LONG rc = RegSetValueExW(d->key, n.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE *>(&v), sizeof(v));
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao gravar o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
}

QString Registry::filePath()
{
    return {};
}

} // namespace avisora

#else // the registry file

#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace avisora {

namespace {

// The file as JSON; a file that is there but cannot be parsed is renamed aside
// (registry.json.corrompido-<time>), so nothing of it is lost, and reads as empty.
QJsonObject loadFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw RegistryError(QStringLiteral("Não foi possível ler o arquivo de registro %1: %2")
                                .arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".corrompido-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".corrompido-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, aside))
        throw RegistryError(
            QStringLiteral("O arquivo de registro %1 está danificado e não pôde ser posto de lado.")
                .arg(path));
    qWarning("avisora: registry file %s could not be read; kept as %s", qPrintable(path),
             qPrintable(aside));
    return {};
}

// "\SOFTWARE\\Avisora 2.0\" as "SOFTWARE\Avisora 2.0".
QString normalised(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// The member of the file that names this key, whatever its case.
std::optional<QString> findMember(const QJsonObject &file, const QString &full)
{
    for (auto it = file.begin(); it != file.end(); ++it)
        if (normalised(it.key()).compare(full, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}

// A key also exists when a key below it does, as parents do in the Windows registry.
bool keyExists(const QJsonObject &file, const QString &full)
{
    const QString prefix = full + QLatin1Char('\\');
    for (auto it = file.begin(); it != file.end(); ++it) {
        const QString k = normalised(it.key());
        if (k.compare(full, Qt::CaseInsensitive) == 0 || k.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<QString> findValue(const QJsonObject &values, const QString &name)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}

bool canWriteBeside(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        return false;
    const QFileInfo dir(info.absolutePath());
    return dir.isDir() && dir.isWritable();
}

} // namespace

struct Registry::Impl {
    QString root;
    bool open = false;
    QString full;            // root\path of the open key, as given
    QJsonObject values;      // the open key's values, with the writes made since
    QJsonObject written;     // the writes to commit at close
    bool created = false;    // the key is new and must be written even without values
};

Registry::Registry(Root root) : d(std::make_unique<Impl>())
{
    d->root = root == Root::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                         : QStringLiteral("HKEY_CURRENT_USER");
}

Registry::~Registry()
{
    try {
        closeKey();
    } catch (...) {
        // A destructor cannot report; the writes of the key are lost, the file is whole.
    }
}

QString Registry::filePath()
{
    const QString set = qEnvironmentVariable("AVISORA_REGISTRY");
    if (!set.isEmpty())
        return set;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/avisora/registry.json");
}

bool Registry::openKey(const QString &path, bool canCreate)
{
    closeKey();
    const QString rel = normalised(path);
    const QString full = rel.isEmpty() ? d->root : d->root + QLatin1Char('\\') + rel;
    const QString file = filePath();

    QJsonObject contents;
    try {
        contents = loadFile(file);
    } catch (const RegistryError &) {
        return false;
    }
    const bool exists = rel.isEmpty() || keyExists(contents, full);
    if (!exists && !canCreate)
        return false;
    // Opened for reading and writing: a key that could not be written counts as
    // missing, as a key refused full access does in the Windows registry.
    if (!exists || QFileInfo::exists(file)) {
        if (!exists && !QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        if (!canWriteBeside(file))
            return false;
    }

    d->open = true;
    d->written = {};
    d->values = {};
    d->created = !exists;
    if (const auto member = findMember(contents, full)) {
        d->full = *member;
        d->values = contents.value(*member).toObject();
    } else {
        d->full = full;
    }
    return true;
}

void Registry::closeKey()
{
    if (!d->open)
        return;
    d->open = false;
    if (d->written.isEmpty() && !d->created)
        return;
    const QJsonObject writes = d->written;
    d->written = {};
    d->created = false;

    // Read the file again, so that what another writer committed meanwhile stays.
    const QString path = filePath();
    QJsonObject contents = loadFile(path);
    const QString member = findMember(contents, normalised(d->full)).value_or(d->full);
    QJsonObject values = contents.value(member).toObject();
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        const QString name = findValue(values, it.key()).value_or(it.key());
        values.insert(name, it.value());
    }
    contents.insert(member, values);

    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(contents).toJson(QJsonDocument::Indented)) < 0 || !out.commit())
        throw RegistryError(QStringLiteral("Não foi possível gravar o arquivo de registro %1: %2")
                                .arg(path, out.errorString()));
}

bool Registry::valueExists(const QString &name) const
{
    return d->open && findValue(d->values, name).has_value();
}

QString Registry::readString(const QString &name) const
{
    if (!d->open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const auto member = findValue(d->values, name);
    if (!member)
        return {};
    const QJsonValue value = d->values.value(*member);
    if (!value.isString())
        throw RegistryError(QStringLiteral("O valor \"%1\" do registro não é um texto.").arg(name));
    return value.toString();
}

int Registry::readInteger(const QString &name) const
{
    if (!d->open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const auto member = findValue(d->values, name);
    if (!member)
        throw RegistryError(QStringLiteral("O valor \"%1\" não existe no registro.").arg(name));
    // A JSON number of integral value (the parser keeps 4 and 4.0 alike as integers);
    // 4.5 and 1e300 are of another type.
    const QCborValue value = QCborValue::fromJsonValue(d->values.value(*member));
    if (!value.isInteger() || value.toInteger() < INT32_MIN || value.toInteger() > INT32_MAX)
        throw RegistryError(
            QStringLiteral("O valor \"%1\" do registro não é um inteiro de 32 bits.").arg(name));
    return int(value.toInteger());
}

void Registry::writeString(const QString &name, const QString &value)
{
    if (!d->open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const QString member = findValue(d->values, name).value_or(name);
    d->values.insert(member, value);
    d->written.insert(member, value);
}

void Registry::writeInteger(const QString &name, int value)
{
    if (!d->open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const QString member = findValue(d->values, name).value_or(name);
    d->values.insert(member, value);
    d->written.insert(member, value);
}

} // namespace avisora

#endif
