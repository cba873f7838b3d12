// The database: a connection to one SQLite file, the alias "Avisora" that the engine
// opens once per process, and its transactions.
//
// Every statement belongs to the connection that prepared it (store/statement.h), and
// closing a connection finalizes the statements still alive on it. The alias
// connection uses WAL, a busy timeout and synchronous = FULL; every post is its own
// transaction begun with BEGIN IMMEDIATE, so the converter and avisora can write the
// same file at once. Every failure raises EngineError naming what failed.
#pragma once

#include "platform/core/errors.h"
#include "store/statement.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>

struct sqlite3;

namespace avisora {

struct TableSchema; // store/table.cpp: what a table cursor reads of a table's schema

// One connection to one SQLite file. Values are bound, never written into the text.
class Connection {
public:
    enum class OpenMode {
        ReadWrite, // the file must exist and is never created
        Create,    // an empty or missing file becomes a database
    };
    static constexpr int kBusyTimeoutMs = 5000;

    // Raises EngineError "<what>: <SQLite's reason>" when the file does not open.
    Connection(const QString &path, OpenMode mode, const QString &what);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString path() const { return m_path; }

    // Runs one statement with bound values; a failure raises EngineError "<what>: <reason>"
    // (what defaults to naming the statement).
    void exec(const QString &sql, const QVariantList &values = {}, const QString &what = {});
    // The first column of the first row, invalid when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}, const QString &what = {});
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {}, const QString &what = {});
    // exec() of a statement without values that runs again and again (BEGIN, COMMIT):
    // prepared once and kept (prepareKept, keep).
    void execKept(const QString &sql, const QString &what = {});

    qlonglong lastInsertRowid() const;
    // A transaction is open (SQLite ends one itself after some failures).
    bool inTransaction() const;

    // A statement of this text kept by keep(), else a new one. Texts run again and
    // again (the due check, the search window's queries) are then prepared once.
    Statement prepareKept(const QString &sql, const QString &what);
    // Keeps a statement for the next prepareKept() of its text (reset, no values bound).
    void keep(const QString &sql, Statement &&statement);
    void keep(Statement &&statement); // under the text it was prepared from

    // The file's schema version (PRAGMA schema_version): changes with every change
    // of a table or an index, by any connection.
    qlonglong schemaVersion();
    // A table cursor's reading of a table's schema, kept under key while the file's
    // schema version stays the one it was read at (nothing when it changed since).
    // Cursors opened again and again (every reminder window opens its own) then read
    // the schema once.
    std::shared_ptr<const TableSchema> cachedSchema(const QString &key, qlonglong version);
    void cacheSchema(const QString &key, qlonglong version, std::shared_ptr<const TableSchema> schema);

    // SQLite's message for the last failure, in the program's language.
    QString lastErrorText() const;
    // The last failure was another connection holding the file.
    bool lastErrorWasBusy() const;

private:
    friend class Statement;
    void noteError(); // keeps SQLite's message and code of the failure just met

    sqlite3 *m_db = nullptr;
    QString m_lastError;
    bool m_lastBusy = false;
    QString m_path;
    std::unordered_set<Statement *> m_statements; // finalized when the connection closes
    std::map<QString, Statement> m_kept; // by text, a few dozen at most
    std::map<QString, std::shared_ptr<const TableSchema>> m_schemas; // all of one version
    qlonglong m_schemasVersion = -1;
};

class Database {
public:
    static QString aliasName() { return QStringLiteral("Avisora"); }
    // $AVISORA_DB when set, else <GenericDataLocation>/avisora/avisora.db.
    static QString aliasPath();
    // The process's connection to the alias, opened at first use. A missing file is
    // a missing alias: EngineError "O alias "Avisora" aponta para <path>, que não
    // existe..." (no table is ever created here). A file of an older schema version is
    // upgraded as it opens, and one of a newer version refused (store/schema_versions.h).
    static Connection &connection();
    // Closes the connection (finalizing its statements); the next use resolves the
    // alias again.
    static void reset();
    // Counts the connections opened so far: a statement prepared under another
    // number belongs to a connection that is gone.
    static int generation();
    // When the file at the alias path is no longer the file the connection opened (it
    // was renamed, removed or replaced: a restore from a backup, a sync tool), closes
    // the connection, so that nothing more is written to the old file and the next use
    // opens the one now there (or reports the alias missing). The old file's log is
    // folded into it and emptied first, so the new file is read as it was put there.
    // Returns whether it closed; inside a transaction it does nothing.
    static bool reopenIfReplaced();
    // Runs work inside BEGIN IMMEDIATE ... COMMIT; rolls back and rethrows on failure.
    // Nested calls run inside the outer transaction, which commits. Before it begins,
    // the file at the alias path must still be the file the connection opened: when it
    // was moved, removed or replaced, the connection is closed (as reopenIfReplaced
    // does) and EngineError raised, nothing written; the next call opens the file now
    // at the path.
    static void inTransaction(const std::function<void()> &work);
    // Runs work with the transactions it begins (every post, every inTransaction)
    // grouped: they share one transaction, begun at the first of them and committed
    // when work ends, or before one of them once it has been open kBatchSlice, so that
    // another program writing the file never waits longer than that. Each of them is
    // still written whole or not at all (a savepoint); a failure of one raises to its
    // caller and leaves the others. A commit that fails loses what was written since
    // the last one and raises: at the end of work from here, midway from the
    // inTransaction that came next. When work raises, what was written is committed
    // and the exception goes on. Inside an inTransaction or another batch, work just
    // runs. For many small writes that must all be tried (the due check's marks, the
    // marks cleared when the program goes to the tray): one synced commit a slice
    // instead of one a write. work must not wait for the user (a nested message loop):
    // an open transaction lasts until the next write or the end of work.
    static void inBatch(const std::function<void()> &work);
    static constexpr std::chrono::milliseconds kBatchSlice{1000};

    // Local SQL to SQLite: "descending"/"ascending" become DESC/ASC, every ":name"
    // becomes "?" and its name is appended to names (a name used twice appears twice).
    static QString translateSql(const QString &localSql, QStringList *names);
};

// The engine's texts for a failure of SQLite, in one place.
QString quotedAliasName();                            // "Avisora" in quotes
QString explainSqliteText(const QString &sqliteText); // SQLite's words in the program's language
[[noreturn]] void raiseEngineError(const QString &message);

} // namespace avisora
