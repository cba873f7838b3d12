// The schema version of the alias database and the in-place upgrade to it.
//
// The version is SQLite's PRAGMA user_version. Avisora 2.0 made its databases at
// version 1 (some early ones at 0, the same tables); each later version is one step
// of kSchemaSteps (schema_versions.cpp), run in order. A step only adds: new tables,
// new indexes or triggers, new nullable columns, new rows. The table lembretes keeps
// its columns and their meaning, so an older Avisora still reads and writes an
// upgraded file (it does not look at what it does not know).
//
// Version 2: every reminder has a stable random UID (column Uid, filled for the rows
// already there and given by a trigger to every row inserted without one, whichever
// program inserts it); a repetition rule (column Rule, RFC 5545 RRULE text, used when
// Repeticao is 6 "Personalizada") and its anchor (column Anchor, ISO date-time
// "2027-01-31T08:30:00", the occurrence the user chose; empty means the stored Data
// and Hora).
//
// Version 3: the full-text index of the reminders' texts, lembretes_busca, and the
// triggers that keep it in step with lembretes (store/text_index.h).
//
// Version 4: the state of the sync with a calendar server (sync/sync_state.h): the
// collection and its token, each reminder's resource on the server, and the changes
// made here that wait to be sent. Triggers note every change of a reminder the
// server holds (its date, time, text, repetition or rule) and every delete of one,
// whichever program makes it; with no sync set up they find nothing to note.
//
// An upgrade runs when the alias connection opens (every program, the resident, the
// command line, the converter) and in avisora_instala: a consistent copy of the file
// is made beside it first ("avisora.db.versao-1.bak"), then every missing step runs in
// one BEGIN IMMEDIATE transaction, which reads the version again, so two programs
// starting at once upgrade once. A database of a version above kSchemaVersion comes
// from a newer Avisora: it is refused, never written.
#pragma once

#include <QString>

namespace avisora {

class Connection;

// The version this program makes and upgrades to: the last step's.
int schemaVersion();

// The version of the file of db (0 and 1 are both Avisora 2.0's layout).
int storedSchemaVersion(Connection &db);

struct SchemaUpgrade {
    int from = 0;   // the version found
    int to = 0;     // the version now in the file (from when nothing was done)
    QString copy;   // the copy kept beside the file, empty when nothing was done
};

// Brings the file of db to schemaVersion(), as described above; a file of other
// tables (no lembretes) is left alone. db must not be in a transaction. Raises EngineError, with the file unchanged, when the file is newer
// than this program or when the copy or any step fails.
SchemaUpgrade upgradeSchema(Connection &db);

// Runs the steps after version from on db inside the caller's transaction and sets
// the version (a new database: the 2.0 tables, then every step).
void applySchemaSteps(Connection &db, int from);

} // namespace avisora
