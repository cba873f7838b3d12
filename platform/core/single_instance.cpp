// The single-instance guard: CreateMutexW on Windows, flock on a lock file elsewhere;
// the local socket (on Windows a named event) that brings the running instance forward.
#include "platform/core/single_instance.h"

#include <QDeadlineTimer>
#include <QThread>

namespace avisora {
namespace {
// How long a later start waits between two tries to reach a holder that is starting.
constexpr unsigned long kRetryMs = 50;
} // namespace
} // namespace avisora

#ifdef _WIN32

#include <windows.h>

namespace avisora {

QString SingleInstance::socketName(const QString &name)
{
    return name + QStringLiteral("-") + qEnvironmentVariable("USERNAME");
}

bool SingleInstance::acquire(const QString &name)
{
    // Created without ownership; the handle is never closed and goes with the process.
    // A refused process lets go of the other's mutex at once, so that it goes when its
    // holder does.
    const std::wstring wide = name.toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    return true;
}

bool SingleInstance::acquireFileItself(const QString &)
{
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
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The folder of this user's own in the temporary folder, avisora-<uid>: made 0700, and
// taken only when it is a directory (not a link) of this user's that nobody else may
// enter. The temporary folder is shared by every user: a lock or a socket there that
// another user made first would stop or fool this user's program. Empty, with a
// message, when the folder is someone else's.
QString ownTemporaryFolder()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("avisora-%1").arg(getuid()));
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & 077) == 0)
        return folder;
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr,
                     "avisora: sem XDG_RUNTIME_DIR, e a pasta %s não é só deste usuário (outro usuário a "
                     "criou, ou outros podem entrar nela): ela não é usada. Defina XDG_RUNTIME_DIR, ou "
                     "apague essa pasta.\n",
                     path.constData());
    }
    return {};
}

// The lock file's path; with the suffix ".socket" in place of ".lock", the socket's.
// Empty when there is no folder of this user's for it.
QString lockPath(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = ownTemporaryFolder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(fileNameFor(name));
}

} // namespace

QString SingleInstance::socketName(const QString &name)
{
    QString path = lockPath(name);
    if (path.isEmpty())
        return {};
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".socket");
}

bool SingleInstance::acquire(const QString &name)
{
    // No folder of this user's: no guard here, and the one beside the database holds.
    const QString path = lockPath(name);
    return path.isEmpty() || acquireFile(path);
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

bool SingleInstance::acquireFileItself(const QString &filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // Far beyond SQLite's lock bytes (at 1 GiB) and any database's size; an open file
    // description lock belongs to this descriptor alone, which stays open for the life
    // of the process.
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = off_t(0x7000000000000000LL);
    region.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &region) == 0)
        return true;
    const int error = errno;
    ::close(fd);
    return error != EAGAIN && error != EACCES;
}

} // namespace avisora

#endif

#ifdef _WIN32

#include <QWinEventNotifier>

namespace avisora {

// A later start sets a named auto-reset event of the holder's; the holder waits on it
// through Qt's notifier of Windows handles, on its own thread's event loop. (The
// Windows build has no Qt Network for a local socket.)
bool SingleInstance::listen(const QString &name, QObject *context, std::function<void()> cameForward)
{
    const std::wstring wide = socketName(name).toStdWString();
    // Never closed: it lives as long as the process, like the guard.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, wide.c_str());
    if (!event)
        return false;
    auto *notifier = new QWinEventNotifier(event, context);
    QObject::connect(notifier, &QWinEventNotifier::activated, context, [cameForward] { cameForward(); });
    return true;
}

QString SingleInstance::endEventName(const QString &name)
{
    return socketName(name) + QStringLiteral("-fim");
}

bool SingleInstance::listenForEnd(const QString &name, QObject *context, std::function<void()> endRequested)
{
    const std::wstring wide = endEventName(name).toStdWString();
    // Never closed, like the guard; auto-reset, so each request is one call.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, wide.c_str());
    if (!event)
        return false;
    auto *notifier = new QWinEventNotifier(event, context);
    QObject::connect(notifier, &QWinEventNotifier::activated, context, [endRequested] { endRequested(); });
    return true;
}

bool SingleInstance::askToEnd(const QString &name)
{
    const std::wstring wide = endEventName(name).toStdWString();
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, wide.c_str());
    if (!event)
        return false;
    const bool asked = SetEvent(event);
    CloseHandle(event);
    return asked;
}

bool SingleInstance::tellRunning(const QString &name, int timeoutMs)
{
    const std::wstring wide = socketName(name).toStdWString();
    // The holder makes the event once its windows exist: a start in that moment waits
    // for it, at most timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, wide.c_str());
    while (!event && !deadline.hasExpired()) {
        QThread::msleep(kRetryMs);
        event = OpenEventW(EVENT_MODIFY_STATE, FALSE, wide.c_str());
    }
    if (!event)
        return false; // nobody listens
    // The holder may then take the foreground, which Windows keeps for the process
    // the user last started.
    AllowSetForegroundWindow(ASFW_ANY);
    const bool told = SetEvent(event);
    CloseHandle(event);
    return told;
}

} // namespace avisora

#else

#include <QSocketNotifier>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace avisora {

namespace {

// The socket's address; false when the path does not fit one.
bool addressOf(const QString &name, sockaddr_un &address)
{
    const QByteArray path = QFile::encodeName(SingleInstance::socketName(name));
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// The holder's listening socket, closed and its file removed when its context goes.
class Listener : public QObject {
public:
    Listener(int fd, QByteArray path, QObject *context) : QObject(context), m_fd(fd), m_path(std::move(path)) {}
    ~Listener() override
    {
        ::close(m_fd);
        ::unlink(m_path.constData());
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
    QByteArray m_path;
};

} // namespace

// A plain local socket read through Qt's notifier on the event loop: the connection
// itself is the message. (Qt Network's local socket would bring that whole library and
// its own dependencies into a program that mostly waits in the tray.)
bool SingleInstance::listen(const QString &name, QObject *context, std::function<void()> cameForward)
{
    sockaddr_un address;
    if (!addressOf(name, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Only the holder of the guard gets here, so a socket left by a crashed run is stale.
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    auto *listener = new Listener(fd, QByteArray(address.sun_path), context);
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, listener);
    QObject::connect(notifier, &QSocketNotifier::activated, listener, [listener, cameForward] {
        int client;
        while ((client = ::accept4(listener->fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
            ::close(client); // the later start waits for this close
            cameForward();
        }
    });
    return true;
}

bool SingleInstance::tellRunning(const QString &name, int timeoutMs)
{
    sockaddr_un address;
    if (!addressOf(name, address))
        return false;
    // The holder listens once its windows exist: a start in that moment finds no socket
    // (or the one of a run that crashed) and tries again until it is taken, at most
    // timeoutMs in all.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // A local connect is queued at once or refused (no holder, a stale socket file).
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
            // The connection itself is the message; wait for the holder to take it (it
            // closes its end).
            pollfd wait{fd, POLLIN, 0};
            while (::poll(&wait, 1, int(deadline.remainingTime())) < 0 && errno == EINTR) {
            }
            ::close(fd);
            return true;
        }
        ::close(fd);
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kRetryMs);
    }
}

QString SingleInstance::endEventName(const QString &) { return {}; }

bool SingleInstance::listenForEnd(const QString &, QObject *, std::function<void()>) { return false; }

bool SingleInstance::askToEnd(const QString &) { return false; }

} // namespace avisora

#endif
