// The ends of a program that come as POSIX signals.
//
// A resident program is ended by a signal at the end of many sessions (systemd's
// stop of the user's session, a display manager's log-off, kill): SIGTERM and SIGINT
// then reach TerminationRequests::requested() on the event loop, through a pipe that
// the handler only writes one byte to, so the program leaves through its own exit
// path. SIGPIPE is ignored: a write to a connection that the other side closed (the
// session manager's ICE connection at log-off) fails with EPIPE instead of ending the
// process. Nothing of this exists on Windows.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace avisora {

// Ignores SIGPIPE for the whole process.
void ignoreBrokenPipes();

// One per process: from its making to its end, SIGTERM and SIGINT are told as
// requested(signal) on this object's thread instead of ending the process.
class TerminationRequests : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override; // the signals' default actions come back

signals:
    void requested(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace avisora
