// Real CalDAV servers for the sync tests: radicale or xandikos, started on 127.0.0.1
// at a free port over a temporary folder, with a password file for one user.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace avisora::test {

enum class ServerKind { Radicale, Xandikos };

class CalDavServer {
public:
    // tls: https with a self-signed certificate made for the run (radicale only).
    explicit CalDavServer(ServerKind kind, bool tls = false);
    ~CalDavServer();
    CalDavServer(const CalDavServer &) = delete;
    CalDavServer &operator=(const CalDavServer &) = delete;

    // Starts the server (again, at the same port over the same data, after stop());
    // false with error() set when it did not come up.
    bool start();
    void stop();
    QString error() const { return m_error; }

    ServerKind kind() const { return m_kind; }
    QString name() const;
    QUrl root() const;
    // The user's calendar home, and a calendar that exists at start (xandikos makes
    // one; for radicale the test makes it).
    QUrl home() const;
    static QString user() { return QStringLiteral("ana"); }
    static QString password() { return QStringLiteral("s3nh@ forte:çá"); }
    // The SHA-256 of the server's certificate, hex (tls only).
    QByteArray fingerprint() const { return m_fingerprint; }
    QString folder() const { return m_dir.path(); }
    // Writes resources (name in the collection, iCalendar text) straight into the
    // storage of a collection of a radicale, stopped for it and started again, as an
    // administrator copies a calendar in: an upload through the server costs radicale
    // a look at every resource of the collection (its check that no other one has the
    // UID), which makes filling 10^4 of them by PUT take hours.
    bool seed(const QUrl &collection, const QList<QPair<QString, QByteArray>> &resources);

private:
    ServerKind m_kind;
    bool m_tls;
    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
    QByteArray m_fingerprint;
};

// A server that answers every request badly in one way (server/servidor_hostil.py):
// "outra-origem", "grande", "mudo", "dtd".
class HostileServer {
public:
    explicit HostileServer(const QString &mode);
    ~HostileServer();
    bool start();
    QUrl root() const;

private:
    QString m_mode;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// A free TCP port on 127.0.0.1 (bound and released: another program may take it
// before the caller, which is rare enough for tests).
int freePort();

// Runs a program to its end (30 s at most); its standard output, or an empty array
// with ok false.
QByteArray runProgram(const QString &program, const QStringList &args, bool *ok = nullptr,
                      const QByteArray &input = {});

} // namespace avisora::test
