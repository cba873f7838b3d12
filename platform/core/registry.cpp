// The registry: the Win32 registry on Windows, the JSON registry file elsewhere and
// wherever AVISORA_REGISTRY names one.
#include "platform/core/registry.h"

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

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace avisora {

// One way of storing keys; Registry picks one at construction.
class RegistryBackend {
public:
    // One key is open at a time: openKey closes the previous one first, and the file backend
    // commits its writes only in closeKey.
    virtual ~RegistryBackend() = default;
    virtual bool openKey(const QString &path, bool canCreate) = 0;
    virtual void closeKey() = 0;
    virtual bool valueExists(const QString &name) const = 0;
    virtual QString readString(const QString &name) const = 0;
    virtual int readInteger(const QString &name) const = 0;
    virtual void writeString(const QString &name, const QString &value) = 0;
    virtual void writeInteger(const QString &name, int value) = 0;
};

#ifdef _WIN32

namespace {

// Win32 subkey paths are relative to the root key, so "\SOFTWARE\X" is opened as "SOFTWARE\X".
QString keyPath(const QString &path)
{
    QString p = path;
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    return p;
}

// Windows' own text for an error code, or the bare number when it has none; FormatMessageW
// allocates the buffer, which LocalFree releases.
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

// The Win32 registry under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
class Win32Backend final : public RegistryBackend {
public:
    explicit Win32Backend(Registry::Root root)
        : m_root(root == Registry::Root::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER)
    {
    }
    bool openKey(const QString &path, bool canCreate) override;
    void closeKey() override;
    bool valueExists(const QString &name) const override;
    QString readString(const QString &name) const override;
    int readInteger(const QString &name) const override;
    void writeString(const QString &name, const QString &value) override;
    void writeInteger(const QString &name, int value) override;

private:
    HKEY m_root;
    HKEY m_key = nullptr;
};

// KEY_ALL_ACCESS is asked for even to read, so a key that can only be read reports false, as if it
// were missing; RegCreateKeyExW also opens a key that already exists.
bool Win32Backend::openKey(const QString &path, bool canCreate)
{
    closeKey();
    const std::wstring sub = keyPath(path).toStdWString();
    HKEY key = nullptr;
    LONG rc;
    if (canCreate)
        rc = RegCreateKeyExW(m_root, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExW(m_root, sub.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS)
        return false;
    m_key = key;
    return true;
}

// m_key is cleared before the flush, so after a throw the key is already closed and another
// closeKey does nothing.
void Win32Backend::closeKey()
{
    if (!m_key)
        return;
    HKEY key = m_key;
    m_key = nullptr;
    const LONG rc = RegFlushKey(key);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Não foi possível gravar a chave do registro: %1")
                                .arg(systemText(rc)));
}

bool Win32Backend::valueExists(const QString &name) const
{
    if (!m_key)
        return false;
    const std::wstring n = name.toStdWString();
    return RegQueryValueExW(m_key, n.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

QString Win32Backend::readString(const QString &name) const
{
    if (!m_key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    DWORD type = 0, size = 0;
    // The first query only learns the type and size in bytes; a missing value reads as an empty
    // string, not an error.
    LONG rc = RegQueryValueExW(m_key, n.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return {};
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao ler o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw RegistryError(QStringLiteral("O valor \"%1\" do registro não é um texto.").arg(name));
    // One spare, zero-filled wchar_t ensures a terminating zero even for a value stored without
    // one.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, 0);
    DWORD bytes = DWORD(buffer.size() * sizeof(wchar_t));
    // Should the value have grown since the first query, this call fails and raises an error
    // instead of truncating it.
    rc = RegQueryValueExW(m_key, n.c_str(), nullptr, &type,
                          reinterpret_cast<LPBYTE>(buffer.data()), &bytes);
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao ler o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
    return QString::fromWCharArray(buffer.data());
}

int Win32Backend::readInteger(const QString &name) const
{
    if (!m_key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    DWORD type = 0, value = 0, size = sizeof(value);
    const LONG rc = RegQueryValueExW(m_key, n.c_str(), nullptr, &type,
                                     reinterpret_cast<LPBYTE>(&value), &size);
    // Unlike readString, a missing value raises an error; only a four-byte REG_DWORD is accepted.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        throw RegistryError(
            QStringLiteral("O valor \"%1\" do registro não é um inteiro.").arg(name));
    // The DWORD converts back to int, so -1, stored by writeInteger as 0xFFFFFFFF, reads back as
    // -1.
    return int(value);
}

void Win32Backend::writeString(const QString &name, const QString &value)
{
    if (!m_key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    const std::wstring v = value.toStdWString();
    // The size counts the terminating zero as well as the characters.
    const LONG rc = RegSetValueExW(m_key, n.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE *>(v.c_str()),
                                   DWORD((v.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao gravar o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
}

void Win32Backend::writeInteger(const QString &name, int value)
{
    if (!m_key)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const std::wstring n = name.toStdWString();
    const DWORD v = DWORD(value);
    const LONG rc = RegSetValueExW(m_key, n.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE *>(&v), sizeof(v));
    if (rc != ERROR_SUCCESS)
        throw RegistryError(QStringLiteral("Erro ao gravar o valor \"%1\": %2")
                                .arg(name, systemText(rc)));
}

} // namespace

#endif

namespace {

// A registry file holds a few keys of a few values; anything near this is no registry.
constexpr qint64 kMaiorArquivo = 1024 * 1024;

// The file as JSON; a file that is there but cannot be parsed is renamed aside
// (registry.json.corrompido-<time>), so nothing of it is lost, and reads as empty. So is
// what is no regular file of a sane size (a FIFO, whose open waits for a writer that
// never comes; a link to /dev/zero, which never ends): it is never opened or read whole.
QJsonObject loadFile(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    // No file means an empty registry, not an error.
    if (!info.exists())
        return {};
    // A folder cannot be put aside like a damaged file, so it raises an error.
    if (info.isDir())
        throw RegistryError(QStringLiteral("O arquivo de registro %1 é uma pasta.").arg(path));
    QByteArray bytes;
    // Something that is not a regular file, or whose reported size exceeds the cap, is never
    // opened and goes straight to the renaming below.
    bool legivel = info.isFile() && info.size() <= kMaiorArquivo;
    if (legivel) {
        if (!file.open(QIODevice::ReadOnly))
            throw RegistryError(QStringLiteral("Não foi possível ler o arquivo de registro %1: %2")
                                    .arg(path, file.errorString()));
        bytes = file.read(kMaiorArquivo + 1); // the cap holds also for a file growing meanwhile
        // Reading one byte past the cap distinguishes a file over the limit from one exactly at
        // it.
        legivel = bytes.size() <= kMaiorArquivo;
        file.close();
    }
    QJsonParseError error;
    const QJsonDocument doc = legivel ? QJsonDocument::fromJson(bytes, &error) : QJsonDocument();
    // error is examined only when the parse ran; valid JSON that is not an object, such as an
    // array, counts as damaged too.
    if (legivel && error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".corrompido-") + stamp;
    // When that name is taken, "-2", "-3" and so on are appended until one is free.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".corrompido-") + stamp + QLatin1Char('-') + QString::number(n);
    // openKey turns this error into "key missing"; closeKey lets it propagate.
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
    // SkipEmptyParts also drops doubled separators in the middle, so "A\\\\B" becomes "A\B".
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// The member of the file that names this key, whatever its case.
std::optional<QString> findMember(const QJsonObject &file, const QString &full)
{
    // A linear scan in the object's key order; should the file hold two spellings of one key, the
    // first found is used.
    for (auto it = file.begin(); it != file.end(); ++it)
        if (normalised(it.key()).compare(full, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}

// A key also exists when a key below it does, as parents do in the Windows registry.
bool keyExists(const QJsonObject &file, const QString &full)
{
    // The backslash keeps "...\Avisora" from matching "...\Avisora2".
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

// The file must be writable when present, and its folder writable in any case, because QSaveFile
// writes a temporary file there before replacing the original.
bool canWriteBeside(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        return false;
    const QFileInfo dir(info.absolutePath());
    return dir.isDir() && dir.isWritable();
}

// The registry file.
class FileBackend final : public RegistryBackend {
public:
    // Members of the file therefore read as "HKEY_CURRENT_USER\SOFTWARE\...".
    explicit FileBackend(Registry::Root root)
        : m_root(root == Registry::Root::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                     : QStringLiteral("HKEY_CURRENT_USER"))
    {
    }
    bool openKey(const QString &path, bool canCreate) override;
    void closeKey() override;
    bool valueExists(const QString &name) const override;
    QString readString(const QString &name) const override;
    int readInteger(const QString &name) const override;
    void writeString(const QString &name, const QString &value) override;
    void writeInteger(const QString &name, int value) override;

private:
    QString m_root;
    // Until openKey succeeds, reads and writes raise errors and valueExists answers false.
    bool m_open = false;
    QString m_full;          // root\path of the open key, as given
    QJsonObject m_values;    // the open key's values, with the writes made since
    QJsonObject m_written;   // the writes to commit at close
    bool m_created = false;  // the key is new and must be written even without values
};

bool FileBackend::openKey(const QString &path, bool canCreate)
{
    // Commits the previous key first; an error from that commit leaves openKey as an exception,
    // not as false.
    closeKey();
    const QString rel = normalised(path);
    // An empty path opens the root key itself, which counts as existing.
    const QString full = rel.isEmpty() ? m_root : m_root + QLatin1Char('\\') + rel;
    const QString file = Registry::filePath();

    QJsonObject contents;
    try {
        // An unreadable or damaged file makes the key count as missing; loadFile may already have
        // renamed it aside.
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
        // The folder is made first so that canWriteBeside can find it.
        if (!exists && !QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        if (!canWriteBeside(file))
            return false;
    }

    m_open = true;
    m_written = {};
    m_values = {};
    // Makes closeKey write a new key even when no value was set, leaving an empty object in the
    // file.
    m_created = !exists;
    // Keeps the file's own spelling of the key, so closing updates that member instead of adding
    // another that differs only in case.
    if (const auto member = findMember(contents, full)) {
        m_full = *member;
        m_values = contents.value(*member).toObject();
    } else {
        m_full = full;
    }
    return true;
}

void FileBackend::closeKey()
{
    if (!m_open)
        return;
    m_open = false;
    // Nothing written and nothing created: the file is left untouched.
    if (m_written.isEmpty() && !m_created)
        return;
    // The pending state is cleared before anything can throw, so a failed commit still leaves the
    // backend closed, with its writes dropped.
    const QJsonObject writes = m_written;
    m_written = {};
    m_created = false;

    // Read the file again, so that what another writer committed meanwhile stays.
    const QString path = Registry::filePath();
    // Only this key's writes are laid over the file as it is now, so keys and values changed by
    // another writer since openKey stay; a file damaged meanwhile is put aside and this key goes
    // into an empty object.
    QJsonObject contents = loadFile(path);
    // Looked up again because another writer may have added the key meanwhile under another case.
    const QString member = findMember(contents, normalised(m_full)).value_or(m_full);
    QJsonObject values = contents.value(member).toObject();
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        // Value names match without regard to case: a write to "Cor" updates a stored "cor" and
        // keeps that spelling.
        const QString name = findValue(values, it.key()).value_or(it.key());
        values.insert(name, it.value());
    }
    contents.insert(member, values);

    // Its result is not checked; a folder that cannot be made shows up as the open failure below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // QSaveFile replaces the file only at commit, so a failed write leaves the old file as it was.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(contents).toJson(QJsonDocument::Indented)) < 0 || !out.commit())
        throw RegistryError(QStringLiteral("Não foi possível gravar o arquivo de registro %1: %2")
                                .arg(path, out.errorString()));
}

bool FileBackend::valueExists(const QString &name) const
{
    // m_values already holds this key's writes not yet committed, so these count as existing.
    return m_open && findValue(m_values, name).has_value();
}

QString FileBackend::readString(const QString &name) const
{
    if (!m_open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    // A missing value reads as an empty string, as in the Win32 backend.
    const auto member = findValue(m_values, name);
    if (!member)
        return {};
    const QJsonValue value = m_values.value(*member);
    if (!value.isString())
        throw RegistryError(QStringLiteral("O valor \"%1\" do registro não é um texto.").arg(name));
    return value.toString();
}

int FileBackend::readInteger(const QString &name) const
{
    if (!m_open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const auto member = findValue(m_values, name);
    if (!member)
        throw RegistryError(QStringLiteral("O valor \"%1\" não existe no registro.").arg(name));
    // A JSON number of integral value (the parser keeps 4 and 4.0 alike as integers);
    // 4.5 and 1e300 are of another type.
    const QCborValue value = QCborValue::fromJsonValue(m_values.value(*member));
    // The range check keeps the int cast exact: 3000000000 is refused rather than wrapped.
    if (!value.isInteger() || value.toInteger() < INT32_MIN || value.toInteger() > INT32_MAX)
        throw RegistryError(
            QStringLiteral("O valor \"%1\" do registro não é um inteiro de 32 bits.").arg(name));
    return int(value.toInteger());
}

void FileBackend::writeString(const QString &name, const QString &value)
{
    if (!m_open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    // Reuses the stored spelling of the name, so a later read under any case finds it.
    const QString member = findValue(m_values, name).value_or(name);
    m_values.insert(member, value);
    // m_values serves reads before closing; m_written holds only what closeKey must commit.
    m_written.insert(member, value);
}

void FileBackend::writeInteger(const QString &name, int value)
{
    if (!m_open)
        throw RegistryError(QStringLiteral("Nenhuma chave do registro está aberta."));
    const QString member = findValue(m_values, name).value_or(name);
    m_values.insert(member, value);
    m_written.insert(member, value);
}

} // namespace

// On Windows the file is used only when AVISORA_REGISTRY is set; elsewhere it always is.
bool Registry::usesFile()
{
#ifdef _WIN32
    return !qEnvironmentVariableIsEmpty("AVISORA_REGISTRY");
#else
    return true;
#endif
}

QString Registry::filePath()
{
    // Read on every call, and the file backend calls this at each open and close, so a change of
    // the variable in between sends the commit to the new path.
    const QString set = qEnvironmentVariable("AVISORA_REGISTRY");
    if (!set.isEmpty())
        return set;
#ifdef _WIN32
    // Empty here, since without the variable the Win32 backend is chosen and does not ask for a
    // path.
    return {};
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/avisora/registry.json");
#endif
}

// The backend is chosen once, here, and serves every later call.
Registry::Registry(Root root)
{
#ifdef _WIN32
    if (!usesFile()) {
        d = std::make_unique<Win32Backend>(root);
        return;
    }
#endif
    d = std::make_unique<FileBackend>(root);
}

Registry::~Registry()
{
    try {
        // Commits the open key, as an explicit closeKey would.
        closeKey();
    } catch (...) {
        // A destructor cannot report; the writes of the key are lost, the store is whole.
    }
}

// Each of these methods forwards to the backend chosen at construction.
bool Registry::openKey(const QString &path, bool canCreate)
{
    return d->openKey(path, canCreate);
}

void Registry::closeKey()
{
    d->closeKey();
}

bool Registry::valueExists(const QString &name) const
{
    return d->valueExists(name);
}

QString Registry::readString(const QString &name) const
{
    return d->readString(name);
}

int Registry::readInteger(const QString &name) const
{
    return d->readInteger(name);
}

void Registry::writeString(const QString &name, const QString &value)
{
    d->writeString(name, value);
}

void Registry::writeInteger(const QString &name, int value)
{
    d->writeInteger(name, value);
}

} // namespace avisora
