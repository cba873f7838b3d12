// The face of the sync module: the CalDAV sync on Qt Network and the secret store, in a
// module of its own (modulos/, beside the programs) that SyncModuleLoader loads the
// first time a server is set up or the "Sincronização" window asks for it. A resident
// program without a server never maps Qt Network, TLS or the secret store's libraries.
//
// Every call returns at once: the work runs on the module's own thread, one job at a
// time in the order asked, with a database connection and a CalDAV client of its own
// (no transaction held across a request), and its answer comes back on the thread of
// the owner given at creation, through the owner's event loop (none once the owner is
// gone). Only Qt Core types cross: the module and the program share Qt, nothing else.
#pragma once

#include "sync_resident/sync_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace avisora::sync {

enum class Outcome {
    Done,
    Unreachable,   // no connection, a time-out, a server failing: tried again later
    Refused,       // user or password refused, or no password to send: the user must act
    Certificate,   // a certificate that does not verify and was not accepted
    NotConfigured, // no server, or no calendar found yet
    Failed,        // anything else (a database failure, a bad address): its text says
};

// A reminder that a sync changed or removed here (the server's version taken).
struct ServerChange {
    qlonglong codigo = 0;
    QString uid;
    bool removed = false;
    QDateTime acknowledged; // the latest ACKNOWLEDGED of its alarms; invalid: none
};

struct SyncResult {
    Outcome outcome = Outcome::Done;
    QString text;           // the failure, for the user (never holds the password)
    QByteArray fingerprint; // Outcome::Certificate: the refused certificate's SHA-256, hex
    int pending = 0;        // changes here still waiting to be sent
    int sent = 0, received = 0, removedHere = 0, removedThere = 0;
    QStringList conflicts;  // the .ics files of the versions that lost
    QStringList failures;
    QList<ServerChange> changes;
};

struct CalendarInfo {
    QString url;
    QString name;
};

struct DiscoveryResult {
    Outcome outcome = Outcome::Done;
    QString text;
    QByteArray fingerprint;
    QString home; // where "Criar calendário Avisora" makes one; empty when unknown
    QList<CalendarInfo> calendars;
};

class SyncModule {
public:
    virtual ~SyncModule() = default;

    // One sync with settings (their "Calendario" set), the password from the secret
    // store or the one given for this run (setPassword).
    virtual void sync(const SyncSettings &settings, std::function<void(const SyncResult &)> done) = 0;
    // A sync or another job is running or waiting.
    virtual bool busy() const = 0;
    // The calendars of settings' server that take events.
    virtual void discover(const SyncSettings &settings, std::function<void(const DiscoveryResult &)> done) = 0;
    // A calendar "Avisora" made in home; its URL is the one calendar of the answer.
    virtual void makeCalendar(const SyncSettings &settings, const QString &home,
                              std::function<void(const DiscoveryResult &)> done) = 0;
    // Stops syncing: the sync's state forgotten, the reminders kept (done: an error text,
    // empty when it worked).
    virtual void leave(std::function<void(const QString &error)> done) = 0;

    // The password of user at server into the secret store. Without a store it serves
    // this run of the program alone and is kept nowhere: the returned text says so
    // (empty: stored).
    virtual QString setPassword(const QString &server, const QString &user, const QString &password) = 0;
    // Whether a password is known for user at server (stored, or given for this run).
    virtual bool hasPassword(const QString &server, const QString &user) = 0;
    virtual void forgetPassword(const QString &server, const QString &user) = 0;

    // Called on the owner's thread when the system says the network is back (where
    // Qt can tell; elsewhere the failed syncs' retries find it).
    virtual void setNetworkBack(std::function<void()> back) = 0;
};

// The module's one exported function, found by this name.
using CreateSyncModule = SyncModule *(*)(QObject *owner);
inline constexpr char kSyncModuleEntry[] = "avisora_cria_sincronia";

// The module's file, relative to the program folder.
#ifdef _WIN32
inline constexpr char kSyncModuleFile[] = "modulos/avisora_sincronia.dll";
#else
inline constexpr char kSyncModuleFile[] = "modulos/libavisora_sincronia.so";
#endif

// The module of the program folder (or of folder, when given), loaded at the first
// call and kept for the rest of the run; null when it is not there (error() says why).
// owner: where answers are delivered (the application object by default).
class SyncModuleLoader {
public:
    static SyncModule *module(QObject *owner = nullptr);
    static bool loaded();
    static QString error();
    // Deletes the module's service once no job runs (waiting up to 3 s; a job still in
    // flight then keeps it for the process's end to take); the library stays mapped.
    // For the program's end.
    static void shutdown();
};

} // namespace avisora::sync
