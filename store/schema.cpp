// Creating the alias database: schema and delivered rows, renamed into place when complete.
#include "store/schema.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

namespace avisora {

QStringList schemaStatements()
{
    return {
        QStringLiteral("CREATE TABLE lembretes ("
                       "Data date NOT NULL, "
                       "Hora time NOT NULL, "
                       "Codigo integer PRIMARY KEY AUTOINCREMENT, "
                       "Lembrete text, "
                       "Repeticao integer DEFAULT 1, "
                       "Exibindo boolean NOT NULL DEFAULT false)"),
        QStringLiteral("CREATE UNIQUE INDEX lembretes_chave ON lembretes (Data DESC, Hora DESC, Codigo DESC)"),
        QStringLiteral("CREATE TABLE repeticoes ("
                       "Repeticao text(15) NOT NULL PRIMARY KEY, "
                       "Codigo integer NOT NULL)"),
        QStringLiteral("CREATE TABLE feriados ("
                       "Dia date NOT NULL PRIMARY KEY, "
                       "Feriado boolean NOT NULL DEFAULT false, "
                       "Evento varchar)"),
        QStringLiteral("CREATE UNIQUE INDEX feriados_chave ON feriados (Dia)"),
        QStringLiteral("PRAGMA user_version = 1"),
    };
}

namespace {

void removeWithCompanions(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void fill(QSqlDatabase &db, const AliasRows &rows)
{
    auto fail = [](const QSqlQuery &q, const QString &what) {
        throw EngineError(QStringLiteral("%1: %2").arg(what, q.lastError().text()));
    };
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(q, QStringLiteral("A criação do banco não pôde começar"));
    for (const QString &sql : schemaStatements())
        if (!q.exec(sql))
            fail(q, QStringLiteral("A tabela não pôde ser criada (%1)").arg(sql));

    QSqlQuery rep(db);
    if (!rep.prepare(QStringLiteral("INSERT INTO repeticoes (Repeticao, Codigo) VALUES (:r, :c)")))
        fail(rep, QStringLiteral("A tabela repeticoes não pôde ser preenchida"));
    for (const data::RepeticaoRow &r : rows.repeticoes) {
        rep.bindValue(QStringLiteral(":r"), r.repeticao);
        rep.bindValue(QStringLiteral(":c"), r.codigo);
        if (!rep.exec())
            fail(rep, QStringLiteral("A repetição \"%1\" não pôde ser gravada").arg(r.repeticao));
    }

    QSqlQuery fer(db);
    if (!fer.prepare(QStringLiteral("INSERT INTO feriados (Dia, Feriado, Evento) VALUES (:d, :f, :e)")))
        fail(fer, QStringLiteral("A tabela feriados não pôde ser preenchida"));
    for (const data::FeriadoRow &f : rows.feriados) {
        if (!f.dia.isValid())
            throw EngineError(QStringLiteral("O calendário de feriados tem um dia inválido (evento \"%1\").").arg(f.evento));
        fer.bindValue(QStringLiteral(":d"), f.dia.toString(Qt::ISODate));
        fer.bindValue(QStringLiteral(":f"), f.feriado ? 1 : 0);
        fer.bindValue(QStringLiteral(":e"), f.evento);
        if (!fer.exec())
            fail(fer, QStringLiteral("O dia %1 do calendário de feriados não pôde ser gravado")
                          .arg(f.dia.toString(QStringLiteral("dd/MM/yyyy"))));
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        fail(q, QStringLiteral("A criação do banco não pôde ser concluída"));
    // WAL lets avisora and the converter write at once; the mode stays in the file.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next()
        || q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        fail(q, QStringLiteral("O banco não pôde passar ao modo WAL"));
    q.finish();
}

} // namespace

void createAliasDatabase(const QString &path, const AliasRows &rows)
{
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        throw EngineError(QStringLiteral("O banco de dados %1 já existe e não foi alterado.").arg(path));
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        throw EngineError(QStringLiteral("A pasta %1 não pôde ser criada para o banco de dados %2.").arg(folder, path));

    // A unique name beside the target, on the same file system, so the rename is atomic.
    QString temporary;
    {
        QTemporaryFile reserve(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw EngineError(QStringLiteral("O banco de dados %1 não pôde ser criado: %2").arg(path, reserve.errorString()));
        temporary = reserve.fileName();
    }

    static int counter = 0;
    const QString connection = QStringLiteral("avisora-schema-%1").arg(++counter);
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(temporary);
            if (!db.open())
                throw EngineError(QStringLiteral("O banco de dados %1 não pôde ser criado: %2").arg(path, db.lastError().text()));
            fill(db, rows);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (!QFile::rename(temporary, path))
            throw EngineError(QStringLiteral("O banco de dados não pôde ser posto em %1 (o arquivo apareceu enquanto era criado, "
                                             "ou a pasta não aceita a troca de nome).").arg(path));
    } catch (...) {
        if (QSqlDatabase::contains(connection)) {
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
        }
        removeWithCompanions(temporary);
        throw;
    }
    removeWithCompanions(temporary); // the rename moved the file; only companions may remain
}

} // namespace avisora
