// The single-instance guard: CreateMutexW on Windows, flock on a lock file elsewhere.
#include "platform/single_instance.h"

#ifdef _WIN32

#include <windows.h>

namespace avisora {

bool SingleInstance::acquire(const QString &name)
{
    // Created without ownership; the handle is never closed and goes with the process.
    const std::wstring wide = name.toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    return true;
}

bool SingleInstance::acquireFile(const QString &path)
{
    // No sharing: a second open fails while this handle lives (it goes with the process).
    const std::wstring wide = path.toStdWString();
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION;
}

} // namespace avisora

#else

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace avisora {

namespace {

// Only letters, digits, '-', '_' and '.' in the lock file's name.
QString fileNameFor(const QString &name)
{
    QString safe;
    for (const QChar c : name)
        safe += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                 c == QLatin1Char('.'))
                    ? c
                    : QLatin1Char('_');
    return safe + QStringLiteral(".lock");
}

} // namespace

bool SingleInstance::acquire(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString file = fileNameFor(name);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        // The temporary folder is shared by every user: the name says whose lock it is.
        folder = QDir::tempPath();
        file = QStringLiteral("avisora-%1-").arg(getuid()) + file;
    }
    return acquireFile(QDir(folder).filePath(file));
}

bool SingleInstance::acquireFile(const QString &filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    // The descriptor stays open for the life of the process; the kernel releases the
    // lock when the process ends, however it ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // no lock file to be had: let the program start
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    const int error = errno;
    ::close(fd);
    return error != EWOULDBLOCK;
}

} // namespace avisora

#endif
