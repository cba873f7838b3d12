// The schema versions and the in-place upgrade (see the header).
#include "store/schema_versions.h"

#include "platform/core/errors.h"
#include "store/database.h"

#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace avisora {

namespace {

// A random RFC 4122 version 4 UUID, lower case, made by SQLite itself so that a row
// inserted by any program (an older Avisora too) gets one through the trigger.
#define AVISORA_SQL_UUID                                                                              \
    "lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) " \
    "|| '-' || substr('89AB', 1 + (random() & 3), 1) || substr(hex(randomblob(2)), 2) || '-' "        \
    "|| hex(randomblob(6)))"

struct SchemaStep {
    int version;          // the version the file is at once the statements have run
    const char *purpose;  // for the error message when a statement fails
    std::vector<const char *> statements;
};

// The upgrade steps, oldest first. To change the schema, append a step with the next
// version number and the statements that bring the version before it to it; never
// edit or reorder a step that has landed (files out there are at its version). Steps
// only add (new tables, indexes, triggers, nullable columns, rows): lembretes keeps
// its columns and their meaning. The search index and the sync state are added this
// way, as the versions after 2.
const std::vector<SchemaStep> &schemaSteps()
{
    static const std::vector<SchemaStep> steps = {
        {2,
         "identificador e regra de repetição dos lembretes",
         {
             "ALTER TABLE lembretes ADD COLUMN Uid text",
             "ALTER TABLE lembretes ADD COLUMN Rule text",
             "ALTER TABLE lembretes ADD COLUMN Anchor text",
             "UPDATE lembretes SET Uid = " AVISORA_SQL_UUID " WHERE Uid IS NULL",
             "CREATE UNIQUE INDEX lembretes_uid ON lembretes (Uid)",
             "CREATE TRIGGER lembretes_novo_uid AFTER INSERT ON lembretes FOR EACH ROW WHEN NEW.Uid IS NULL "
             "BEGIN UPDATE lembretes SET Uid = " AVISORA_SQL_UUID " WHERE Codigo = NEW.Codigo; END",
         }},
        // The index of the texts (store/text_index.h), filled from the rows there.
        {3,
         "índice de busca dos textos dos lembretes",
         {
             "CREATE VIRTUAL TABLE lembretes_busca USING fts5(Lembrete, content = 'lembretes', "
             "content_rowid = 'Codigo', tokenize = 'unicode61 remove_diacritics 2')",
             "CREATE TRIGGER lembretes_busca_insert AFTER INSERT ON lembretes FOR EACH ROW "
             "BEGIN INSERT INTO lembretes_busca (rowid, Lembrete) VALUES (NEW.Codigo, NEW.Lembrete); END",
             "CREATE TRIGGER lembretes_busca_delete AFTER DELETE ON lembretes FOR EACH ROW "
             "BEGIN INSERT INTO lembretes_busca (lembretes_busca, rowid, Lembrete) "
             "VALUES ('delete', OLD.Codigo, OLD.Lembrete); END",
             "CREATE TRIGGER lembretes_busca_update AFTER UPDATE OF Lembrete, Codigo ON lembretes FOR EACH ROW "
             "WHEN OLD.Lembrete IS NOT NEW.Lembrete OR OLD.Codigo IS NOT NEW.Codigo "
             "BEGIN INSERT INTO lembretes_busca (lembretes_busca, rowid, Lembrete) "
             "VALUES ('delete', OLD.Codigo, OLD.Lembrete); "
             "INSERT INTO lembretes_busca (rowid, Lembrete) VALUES (NEW.Codigo, NEW.Lembrete); END",
             "INSERT INTO lembretes_busca (lembretes_busca) VALUES ('rebuild')",
         }},
        {4,
         "estado da sincronização com um servidor de calendários",
         {
             "CREATE TABLE sincronia (Chave text PRIMARY KEY, Valor text)",
             "CREATE TABLE sincronia_recursos (Uid text PRIMARY KEY, Href text NOT NULL, Etag blob, Texto blob)",
             "CREATE TABLE sincronia_pendentes (Codigo integer PRIMARY KEY, Uid text, Apagado integer NOT NULL DEFAULT 0, "
             "Atendido integer NOT NULL DEFAULT 0, Quando text)",
             // A change here of a reminder the server holds waits to be sent; one made to a
             // reminder that was due (its time had come) was acted on.
             "CREATE TRIGGER sincronia_alterado AFTER UPDATE OF Data, Hora, Lembrete, Repeticao, Rule ON lembretes "
             "FOR EACH ROW WHEN (OLD.Data IS NOT NEW.Data OR OLD.Hora IS NOT NEW.Hora OR OLD.Lembrete IS NOT NEW.Lembrete "
             "OR OLD.Repeticao IS NOT NEW.Repeticao OR OLD.Rule IS NOT NEW.Rule) "
             "AND EXISTS (SELECT 1 FROM sincronia_recursos WHERE Uid = NEW.Uid) "
             "BEGIN INSERT INTO sincronia_pendentes (Codigo, Uid, Apagado, Atendido, Quando) VALUES (NEW.Codigo, NEW.Uid, 0, "
             "(OLD.Data || 'T' || substr(OLD.Hora, 1, 5)) <= strftime('%Y-%m-%dT%H:%M', 'now', 'localtime'), "
             "strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')) "
             "ON CONFLICT (Codigo) DO UPDATE SET Apagado = 0, Atendido = max(Atendido, excluded.Atendido), "
             "Quando = excluded.Quando; END",
             "CREATE TRIGGER sincronia_apagado AFTER DELETE ON lembretes FOR EACH ROW "
             "WHEN EXISTS (SELECT 1 FROM sincronia_recursos WHERE Uid = OLD.Uid) "
             "BEGIN INSERT OR REPLACE INTO sincronia_pendentes (Codigo, Uid, Apagado, Atendido, Quando) "
             "VALUES (OLD.Codigo, OLD.Uid, 1, 1, strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')); END",
         }},
    };
    return steps;
}

#undef AVISORA_SQL_UUID

QString copyPath(const QString &path, int from)
{
    const QString base = QStringLiteral("%1.versao-%2").arg(path).arg(from);
    QString candidate = base + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = QStringLiteral("%1.%2.bak").arg(base).arg(n);
    return candidate;
}

[[noreturn]] void refuseNewer(const QString &path, int found)
{
    throw EngineError(QStringLiteral("O banco de dados %1 foi atualizado por uma versão mais nova do Avisora "
                                     "(versão %2 do banco; este programa conhece até a versão %3) e não foi aberto, "
                                     "para que nada nele se perca. Use o Avisora mais novo com ele, ou aponte "
                                     "AVISORA_DB para outro banco.")
                          .arg(path)
                          .arg(found)
                          .arg(schemaVersion()));
}

bool holdsReminders(Connection &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'lembretes'"), {},
                     QStringLiteral("As tabelas do banco de dados %1 não puderam ser lidas").arg(db.path()))
               .toInt() > 0;
}

} // namespace

int schemaVersion() { return schemaSteps().back().version; }

int storedSchemaVersion(Connection &db)
{
    return db.scalar(QStringLiteral("PRAGMA user_version"), {},
                     QStringLiteral("A versão do banco de dados %1 não pôde ser lida").arg(db.path()))
        .toInt();
}

void applySchemaSteps(Connection &db, int from)
{
    for (const SchemaStep &step : schemaSteps()) {
        if (step.version <= from)
            continue;
        const QString what = QStringLiteral("O banco de dados %1 não pôde passar à versão %2 (%3)")
                                 .arg(db.path())
                                 .arg(step.version)
                                 .arg(QString::fromUtf8(step.purpose));
        for (const char *sql : step.statements)
            db.exec(QString::fromUtf8(sql), {}, what);
    }
    // PRAGMA takes no bound value; the number is the program's own.
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion()), {},
            QStringLiteral("A versão do banco de dados %1 não pôde ser gravada").arg(db.path()));
}

SchemaUpgrade upgradeSchema(Connection &db)
{
    const int found = storedSchemaVersion(db);
    if (found > schemaVersion())
        refuseNewer(db.path(), found);
    if (found == schemaVersion() || !holdsReminders(db))
        return {found, found, {}}; // up to date, or a file of other tables: nothing to upgrade

    // A consistent copy (the log's pages included) that SQLite writes to a new file:
    // an existing file is never overwritten.
    const QString copy = copyPath(db.path(), found);
    db.exec(QStringLiteral("VACUUM INTO ?"), {copy},
            QStringLiteral("O banco de dados %1 não foi atualizado: a cópia %2 não pôde ser feita").arg(db.path(), copy));

    db.exec(QStringLiteral("BEGIN IMMEDIATE"), {},
            QStringLiteral("O banco de dados %1 não pôde ser atualizado (outro programa o ocupa)").arg(db.path()));
    try {
        // Another program may have upgraded it between the first reading and the lock.
        const int now = storedSchemaVersion(db);
        if (now > schemaVersion())
            refuseNewer(db.path(), now);
        if (now < schemaVersion())
            applySchemaSteps(db, now);
        db.exec(QStringLiteral("COMMIT"), {},
                QStringLiteral("A atualização do banco de dados %1 não pôde ser concluída").arg(db.path()));
        if (now == schemaVersion())
            return {now, now, copy};
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (const EngineError &) {
                // SQLite rolls back on close all the same.
            }
        }
        throw;
    }
    return {found, schemaVersion(), copy};
}

} // namespace avisora
