// SIGTERM and SIGINT through a self-pipe; SIGPIPE ignored (see the header).
#include "platform/core/termination.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace avisora {

#ifndef _WIN32

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};

void onSignal(int signal)
{
    // Only what is safe in a handler: one byte, the signal's number.
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void setAction(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void ignoreBrokenPipes()
{
    setAction(SIGPIPE, SIG_IGN);
}

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::pipe(g_pipe) != 0)
        return; // a second one, or no pipe: the signals keep their default action
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1)
            emit requested(byte);
    });
    for (int signal : kSignals)
        setAction(signal, onSignal);
}

TerminationRequests::~TerminationRequests()
{
    if (!m_notifier)
        return;
    for (int signal : kSignals)
        setAction(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

#else

void ignoreBrokenPipes() {}

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent) {}

TerminationRequests::~TerminationRequests() = default;

#endif

} // namespace avisora

#include "moc_termination.cpp"
