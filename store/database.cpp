// The database: SQLite connections, the alias connection, transactions, and the
// engine's texts for SQLite's failures.
#include "store/database.h"

#include "store/dialect.h"
#include "store/schema_versions.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sqlite3.h>

#include <chrono>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace avisora {

// ---- texts -------------------------------------------------------------------------

QString quotedAliasName() { return QStringLiteral("\"%1\"").arg(Database::aliasName()); }

QString explainSqliteText(const QString &text)
{
    static const QRegularExpression noTable(QStringLiteral("^no such table: (\\S+)"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (\\S+)"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: [^.]+\\.(\\S+)"));
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
    if (auto m = noTable.match(text); m.hasMatch())
        return QStringLiteral("a tabela \"%1\" não existe no alias %2 (%3)")
            .arg(m.captured(1), quotedAliasName(), Database::aliasPath());
    if (auto m = noColumn.match(text); m.hasMatch())
        return QStringLiteral("o campo \"%1\" não existe").arg(m.captured(1));
    if (auto m = notNull.match(text); m.hasMatch())
        return QStringLiteral("o campo \"%1\" precisa de um valor").arg(m.captured(1));
    if (auto m = unique.match(text); m.hasMatch()) {
        QStringList fields;
        for (const QString &f : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            fields << QLatin1Char('"') + f.trimmed().section(QLatin1Char('.'), -1) + QLatin1Char('"');
        return QStringLiteral("já existe um registro com o mesmo valor em %1").arg(fields.join(QStringLiteral(", ")));
    }
    if (text.contains(QLatin1String("database is locked")))
        return QStringLiteral("o banco de dados está ocupado por outro programa; tente de novo");
    return text;
}

void raiseEngineError(const QString &message) { throw EngineError(message); }

// ---- Connection --------------------------------------------------------------------

Connection::Connection(const QString &path, OpenMode mode, const QString &what) : m_path(path)
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        raiseEngineError(QStringLiteral("%1: %2").arg(what, explainSqliteText(why)));
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

Connection::~Connection()
{
    m_kept.clear();
    m_schemas.clear();
    // Statements still alive go with the connection; their owners see them as not valid.
    for (Statement *statement : m_statements) {
        sqlite3_finalize(statement->m_stmt);
        statement->m_stmt = nullptr;
        statement->m_connection = nullptr;
    }
    m_statements.clear();
    sqlite3_close(m_db);
}

void Connection::noteError()
{
    m_lastError = explainSqliteText(QString::fromUtf8(sqlite3_errmsg(m_db)));
    const int code = sqlite3_errcode(m_db) & 0xff;
    m_lastBusy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

QString Connection::lastErrorText() const { return m_lastError; }

bool Connection::lastErrorWasBusy() const { return m_lastBusy; }

qlonglong Connection::lastInsertRowid() const { return sqlite3_last_insert_rowid(m_db); }

bool Connection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

Statement Connection::prepareKept(const QString &sql, const QString &what)
{
    auto it = m_kept.find(sql);
    if (it == m_kept.end())
        return Statement(*this, sql, what);
    Statement statement = std::move(it->second);
    m_kept.erase(it);
    statement.setWhat(what);
    return statement;
}

void Connection::keep(Statement &&statement)
{
    const QString sql = statement.sql();
    keep(sql, std::move(statement));
}

qlonglong Connection::schemaVersion()
{
    static const QString sql = QStringLiteral("PRAGMA schema_version");
    Statement st = prepareKept(sql, QStringLiteral("O esquema do alias %1 não pode ser lido").arg(quotedAliasName()));
    const qlonglong version = st.step() ? st.column(0).toLongLong() : -1;
    keep(sql, std::move(st));
    return version;
}

std::shared_ptr<const TableSchema> Connection::cachedSchema(const QString &key, qlonglong version)
{
    if (version != m_schemasVersion) {
        m_schemas.clear();
        return {};
    }
    const auto it = m_schemas.find(key);
    return it == m_schemas.end() ? nullptr : it->second;
}

void Connection::cacheSchema(const QString &key, qlonglong version, std::shared_ptr<const TableSchema> schema)
{
    if (version != m_schemasVersion) {
        m_schemas.clear();
        m_schemasVersion = version;
    }
    m_schemas.insert_or_assign(key, std::move(schema));
}

void Connection::keep(const QString &sql, Statement &&statement)
{
    // Enough for every statement of the cursors of the alias's three tables and the
    // programs' queries.
    constexpr std::size_t kMostKept = 64;
    if (!statement.isValid() || statement.m_connection != this)
        return;
    statement.reset();
    statement.clearBindings();
    if (m_kept.size() >= kMostKept && m_kept.find(sql) == m_kept.end())
        m_kept.erase(m_kept.begin());
    m_kept.insert_or_assign(sql, std::move(statement));
}

namespace {
QString whatOf(const QString &sql, const QString &what)
{
    return what.isEmpty() ? QStringLiteral("O comando \"%1\" falhou").arg(sql) : what;
}
} // namespace

void Connection::execKept(const QString &sql, const QString &what)
{
    // Run where it is kept: no move in and out of the map for each run.
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        keep(sql, Statement(*this, sql, whatOf(sql, what)));
        it = m_kept.find(sql);
        if (it == m_kept.end()) // nothing to run (a text of only blanks)
            return;
    }
    it->second.setWhat(whatOf(sql, what));
    it->second.run();
}

void Connection::exec(const QString &sql, const QVariantList &values, const QString &what)
{
    Statement st(*this, sql, whatOf(sql, what));
    st.bindAll(values);
    st.run();
}

QVariant Connection::scalar(const QString &sql, const QVariantList &values, const QString &what)
{
    Statement st(*this, sql, whatOf(sql, what));
    st.bindAll(values);
    const QVariant v = st.step() ? st.column(0) : QVariant();
    st.reset();
    return v;
}

QList<QVariantList> Connection::rows(const QString &sql, const QVariantList &values, const QString &what)
{
    Statement st(*this, sql, whatOf(sql, what));
    st.bindAll(values);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.column(i);
        out << row;
    }
    return out;
}

// ---- Database ----------------------------------------------------------------------

namespace {

std::unique_ptr<Connection> g_alias;
// Bumped by every new alias connection: cursors drop what they prepared on an older one.
int g_generation = 0;
int g_transactionDepth = 0;
// Inside Database::inBatch; its transaction begun and not yet committed, since when.
bool g_batch = false;
bool g_batchOpen = false;
// The batch found the file held by another program past the busy timeout: its other
// writes fail at once instead of each waiting the timeout again (a check of 500 windows
// would freeze the program for 500 timeouts).
bool g_batchBusy = false;
std::chrono::steady_clock::time_point g_batchBegun;

// Which file a path names now. On Windows SQLite opens the file without sharing its
// deletion, so it cannot be renamed or replaced while open: no identity is needed there.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identityOf(const QString &path)
{
    FileIdentity id;
#ifndef _WIN32
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.exists = true;
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
#else
    id.exists = QFileInfo::exists(path);
#endif
    return id;
}

FileIdentity g_aliasIdentity; // of the file the alias connection opened

} // namespace

QString Database::aliasPath()
{
    const QString env = qEnvironmentVariable("AVISORA_DB");
    if (!env.isEmpty())
        return env;
    // One data folder for every program of the system (avisora, the converter, the
    // setup tool), whatever the running program is called: ~/.local/share/avisora.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("avisora/avisora.db"));
}

Connection &Database::connection()
{
    if (g_alias)
        return *g_alias;
    const QString path = aliasPath();
    const QFileInfo info(path);
    if (!info.isFile())
#ifdef _WIN32
        // Every program makes the database at its start (ensureAliasDatabaseAtStart):
        // it went missing since, and the next start makes it again.
        raiseEngineError(QStringLiteral("O alias %1 aponta para %2, que não existe. Feche e abra o programa "
                                    "novamente para criar o banco de dados, ou aponte AVISORA_DB para um banco existente.")
                         .arg(quotedAliasName(), path));
#else
        raiseEngineError(QStringLiteral("O alias %1 aponta para %2, que não existe. Crie o banco de dados com "
                                    "avisora_instala, ou aponte AVISORA_DB para um banco existente.")
                         .arg(quotedAliasName(), path));
#endif
    // An empty file (0 bytes, or a database without a single table) is a missing alias
    // too: opened, it would become a database without tables, which avisora_instala
    // then takes for one that exists. Nothing is written to it here.
    const auto vazio = [&] {
        raiseEngineError(QStringLiteral("O alias %1 aponta para %2, um arquivo vazio, sem as tabelas do Avisora "
                                        "(lembretes, repeticoes, feriados). Crie o banco de dados com avisora_instala, "
                                        "ou aponte AVISORA_DB para um banco existente.")
                             .arg(quotedAliasName(), path));
    };
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (info.size() == 0 && (!wal.exists() || wal.size() == 0))
        vazio();
    const QString what = QStringLiteral("O alias %1 (%2) não pode ser aberto").arg(quotedAliasName(), path);
    // ReadWrite: the file is opened, never created, even if it vanished since the test above.
    auto connection = std::make_unique<Connection>(path, Connection::OpenMode::ReadWrite, what);
    g_aliasIdentity = identityOf(path);
    // Reading the schema proves that the file is a database at all.
    if (connection->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, what).toLongLong() == 0)
        vazio();
    // Every commit waits for the disk: a reminder once saved survives a power cut.
    connection->exec(QStringLiteral("PRAGMA synchronous = FULL"), {}, what);
    // WAL is kept in the file (the setup tool sets it); asking again costs nothing
    // and mends a file made elsewhere. A reader holding the file may make it refuse:
    // the file then stays in its mode, which is still correct, only less concurrent.
    try {
        connection->scalar(QStringLiteral("PRAGMA journal_mode = WAL"), {}, what);
    } catch (const EngineError &) {
        // Nothing is lost: the file keeps the mode it has.
    }
    // A file of an older version is brought to this program's (a copy kept beside it);
    // one of a newer version is refused here, before anything writes to it.
    upgradeSchema(*connection);
    g_alias = std::move(connection);
    ++g_generation;
    g_transactionDepth = 0;
    g_batchOpen = false;
    return *g_alias;
}

void Database::reset()
{
    g_alias.reset();
    ++g_generation;
    g_transactionDepth = 0;
    g_batchOpen = false;
}

int Database::generation() { return g_generation; }

bool Database::reopenIfReplaced()
{
    if (!g_alias || g_transactionDepth > 0 || g_batchOpen)
        return false;
    if (identityOf(g_alias->path()) == g_aliasIdentity)
        return false;
    // The log beside the path is still the old file's, and SQLite does not fold it into
    // a file that moved when the connection closes: left there, its pages would be read
    // as the new file's. Folding it into the old file now and emptying it leaves the new
    // file as it was put there.
    try {
        g_alias->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const EngineError &) {
        // The old file is closed all the same; what it holds stays in it.
    }
    reset();
    return true;
}

namespace {

// Before a write begins: the file at the alias path is still the one the connection
// opened. A window may have been open on the old file for hours; a write to it now
// would "succeed" into a file the user no longer has (a backup restored over it, the
// file moved away). The connection is closed, nothing is written, and the write fails;
// the next one opens the file now at the path, or finds the alias missing.
void checkSameFile()
{
    if (!g_alias || identityOf(g_alias->path()) == g_aliasIdentity)
        return;
    const QString path = g_alias->path();
    Database::reopenIfReplaced();
    raiseEngineError(QStringLiteral("O arquivo do alias %1 (%2) foi movido, apagado ou substituído desde que "
                                    "foi aberto; nada foi gravado. A próxima gravação vai para o arquivo que "
                                    "estiver nesse caminho.")
                         .arg(quotedAliasName(), path));
}

QString textoOcupado()
{
    return QStringLiteral("O banco de dados do alias %1 (%2) está ocupado por outro programa há mais de %3 segundos; "
                          "tente de novo.")
        .arg(quotedAliasName(), Database::aliasPath())
        .arg(Connection::kBusyTimeoutMs / 1000);
}

const QString &textoCommit()
{
    static const QString texto = QStringLiteral("A gravação no alias %1 não foi concluída").arg(quotedAliasName());
    return texto;
}

void beginImmediate(Connection &db)
{
    static const QString what = QStringLiteral("Não foi possível começar a gravação no alias %1").arg(quotedAliasName());
    try {
        db.execKept(QStringLiteral("BEGIN IMMEDIATE"), what);
    } catch (const EngineError &) {
        if (db.lastErrorWasBusy())
            raiseEngineError(textoOcupado());
        throw;
    }
}

void rollbackQuietly(Connection &db)
{
    try {
        db.exec(QStringLiteral("ROLLBACK"));
    } catch (const EngineError &) {
        // SQLite already rolled back (a failed COMMIT may end the transaction itself).
    }
}

// The batch's transaction ends here; on a failure nothing of it stays and it raises.
void commitBatch(Connection &db)
{
    g_batchOpen = false;
    try {
        db.execKept(QStringLiteral("COMMIT"), textoCommit());
    } catch (const EngineError &) {
        rollbackQuietly(db);
        throw;
    }
}

// One post inside a batch: in the batch's transaction (begun here when none is open,
// committed first when it has been open for a slice), as a savepoint of its own, so the
// post is written whole or not at all.
void batchStep(Connection &db, const std::function<void()> &work)
{
    if (g_batchOpen && std::chrono::steady_clock::now() - g_batchBegun >= Database::kBatchSlice)
        commitBatch(db);
    if (!g_batchOpen) {
        if (g_batchBusy)
            raiseEngineError(textoOcupado());
        try {
            beginImmediate(db);
        } catch (const EngineError &) {
            g_batchBusy = db.lastErrorWasBusy();
            throw;
        }
        g_batchOpen = true;
        g_batchBegun = std::chrono::steady_clock::now();
    }
    const int generation = g_generation;
    db.execKept(QStringLiteral("SAVEPOINT avisora_passo"));
    ++g_transactionDepth;
    try {
        work();
    } catch (...) {
        if (generation != g_generation)
            throw; // the connection went away, and the transaction with it
        g_transactionDepth = 0;
        if (db.inTransaction()) {
            try {
                db.exec(QStringLiteral("ROLLBACK TO avisora_passo"));
                db.exec(QStringLiteral("RELEASE avisora_passo"));
            } catch (const EngineError &) {
                rollbackQuietly(db);
                g_batchOpen = false;
            }
        } else {
            g_batchOpen = false; // SQLite ended the transaction itself: the next post begins one
        }
        throw;
    }
    g_transactionDepth = 0;
    db.execKept(QStringLiteral("RELEASE avisora_passo"));
}

} // namespace

void Database::inTransaction(const std::function<void()> &work)
{
    if (g_transactionDepth == 0 && !g_batchOpen)
        checkSameFile();
    Connection &db = connection();
    if (g_transactionDepth > 0) { // already inside one: the outer one commits
        work();
        return;
    }
    if (g_batch) {
        batchStep(db, work);
        return;
    }
    beginImmediate(db);
    ++g_transactionDepth;
    const int generation = g_generation;
    auto rollback = [&] {
        if (generation != g_generation)
            return; // the connection went away, and the transaction with it
        g_transactionDepth = 0;
        rollbackQuietly(db);
    };
    try {
        work();
    } catch (...) {
        rollback();
        throw;
    }
    try {
        db.execKept(QStringLiteral("COMMIT"), textoCommit());
    } catch (const EngineError &) {
        rollback();
        throw;
    }
    g_transactionDepth = 0;
}

void Database::inBatch(const std::function<void()> &work)
{
    if (g_batch || g_transactionDepth > 0) { // inside one already: it decides
        work();
        return;
    }
    g_batch = true;
    g_batchBusy = false;
    const int generation = g_generation;
    auto end = [&] {
        g_batch = false;
        if (generation != g_generation || !g_batchOpen || !g_alias)
            return;
        commitBatch(*g_alias);
    };
    try {
        work();
    } catch (...) {
        // Every post that ended stands: what was written is kept.
        try {
            end();
        } catch (const EngineError &) {
            // The work's own failure is the one reported; the posts its commit lost were
            // each reported as written only to this batch, which is told the work failed.
        }
        throw;
    }
    end();
}

QString Database::translateSql(const QString &localSql, QStringList *names)
{
    return translateLocalSql(localSql, names, ParamStyle::Positional);
}

} // namespace avisora
