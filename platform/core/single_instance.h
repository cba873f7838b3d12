// The single-instance guard: a named mutex on Windows, elsewhere an exclusive flock
// on a lock file in the user's runtime folder (acquireFile: on a file of the caller's
// choice, opened without sharing on Windows), released by the kernel when the
// process ends, even on a crash. The lock file is <name>.lock in
// QStandardPaths::RuntimeLocation ($XDG_RUNTIME_DIR), or where there is no runtime
// folder in the user's own folder avisora-<uid> of the temporary folder (made 0700; one
// that another user made, or that others may enter, is not used: no guard there, with a
// message); its descriptor stays open for the life of the process.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace avisora {

// A second start brings the running one forward: the holder listens on a local socket
// named after the guard (beside the lock file; on Windows a named event of the user's
// session), and a start that finds the guard taken tells it so through the socket
// before it ends.
class SingleInstance {
public:
    // true when this process is now the only holder of name; false when another
    // process holds it. Any other outcome (no runtime folder) lets the program start.
    static bool acquire(const QString &name);
    // The same guard on a lock file of the caller's choice (the one beside the alias
    // database, so that one database has one resident program whatever runtime folder
    // each start sees): true when this process now holds it, false when another does;
    // a file that cannot be made (its folder missing) lets the program start.
    static bool acquireFile(const QString &path);
    // The same guard on the file itself, whatever name reaches it (a symbolic link, a
    // hard link, another spelling of the path): a lock on one byte far past anything
    // SQLite locks, held by an open file description of its own, so SQLite's locks on
    // the file and its closing of its own descriptors leave it alone. true when this
    // process now holds it, false when another does; a file that is not there or not
    // writable lets the program start. (Windows: always true; the file cannot be opened
    // without sharing under SQLite.)
    static bool acquireFileItself(const QString &path);

    // The holder: calls cameForward (on the thread of context, while context lives)
    // for every later start. false when the socket could not be opened.
    static bool listen(const QString &name, QObject *context, std::function<void()> cameForward);
    // A later start: tells the holder to come forward, waiting at most timeoutMs, also
    // for a holder that is still starting and does not listen yet; true when the holder
    // was told. Needs a QCoreApplication.
    static bool tellRunning(const QString &name, int timeoutMs = 2000);
    // Where the socket of name is: a path beside the lock file; on Windows the event's name.
    static QString socketName(const QString &name);

    // Windows: the holder also waits on a second named event of the user's session,
    // endEventName(name), which the installer and the uninstaller set to ask it to end
    // (as at a log-off) before they replace or remove its files; endRequested is called
    // (on the thread of context, while context lives) each time it is set. Elsewhere
    // false: a package manager replaces a running program's files without ending it.
    static bool listenForEnd(const QString &name, QObject *context, std::function<void()> endRequested);
    // "<socketName(name)>-fim"; empty where there is no such event.
    static QString endEventName(const QString &name);
    // Sets that event, as the installer does: true when a holder listens for it.
    static bool askToEnd(const QString &name);
};

} // namespace avisora
