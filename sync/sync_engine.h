// One sync of the alias database's reminders with one calendar collection.
//
// run() first takes the server's changes: by sync-collection with the stored token,
// or, when the server refuses it, by listing every ETag and comparing; it fetches
// what differs in batches (calendar-multiget). Then it sends what changed here: each
// reminder never sent (PUT If-None-Match: *), each edit (PUT If-Match over the server's
// text, patched), each delete (DELETE If-Match). Whatever it did is stored at once, so
// a sync cut short (the server gone midway) loses nothing and sends nothing twice:
// the next one goes on from there.
//
// Conflicts: a reminder changed on both sides since the last sync, or a write the
// server refuses with 412. The later change wins by the event's LAST-MODIFIED
// against the moment of the change here; the other version is kept as an .ics file
// in the conflicts folder, and its path is in the report. An edit beats a delete on
// either side: the edited reminder comes back.
//
// No database transaction is held while a request is out; the database is only
// written between requests, a reminder at a time.
#pragma once

#include "sync/caldav_client.h"
#include "sync/sync_state.h"

#include <QStringList>
#include <QTimeZone>

namespace avisora {
class Connection;
}

namespace avisora::sync {

struct SyncReport {
    int received = 0;    // reminders added or changed here from the server
    int removedHere = 0; // reminders the server deleted
    int sent = 0;        // reminders written to the server
    int removedThere = 0;
    QStringList conflicts; // the .ics files of the versions that lost
    QStringList failures;  // resources that could not be read, one line each
    // The reminders the server's versions changed or removed here, in order (the
    // resident program looks for their open windows).
    struct Taken {
        qlonglong codigo = 0;
        QString uid;
        bool removed = false;
    };
    QList<Taken> taken;
};

class SyncEngine {
public:
    // conflictsFolder: made when the first conflict is kept.
    SyncEngine(Connection &db, CalDavClient &client, const QTimeZone &local, const QString &conflictsFolder);

    // false: the sync stopped at a failure of the client (its error()); what was done
    // before it is kept. Raises EngineError when the database fails.
    bool run(SyncReport &report);

    // The conflicts folder beside a database file: "<folder>/avisora-conflitos".
    static QString conflictsFolderFor(const QString &databasePath);

private:
    bool pull(SyncReport &report);
    bool push(SyncReport &report);
    void takeServer(const Resource &r, SyncReport &report);
    QString keep(const QString &uid, const QByteArray &text, SyncReport &report);
    void noteTaken(const QString &uid, SyncReport &report);

    Connection &m_db;
    CalDavClient &m_client;
    QTimeZone m_local;
    QString m_conflicts;
    SyncState m_state;
    QUrl m_collection;
};

} // namespace avisora::sync
