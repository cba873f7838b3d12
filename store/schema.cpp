// Creating the alias database: schema and delivered rows, renamed into place when complete.
#include "store/schema.h"

#include "platform/core/errors.h"
#include "store/database.h"
#include "store/schema_versions.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void fill(Connection &db, const AliasRows &rows)
{
    db.exec(QStringLiteral("BEGIN IMMEDIATE"), {}, QStringLiteral("A criação do banco não pôde começar"));
    for (const QString &sql : schemaStatements())
        db.exec(sql, {}, QStringLiteral("A tabela não pôde ser criada (%1)").arg(sql));

    Statement rep(db, QStringLiteral("INSERT INTO repeticoes (Repeticao, Codigo) VALUES (?, ?)"),
                  QStringLiteral("A tabela repeticoes não pôde ser preenchida"));
    for (const data::RepeticaoRow &r : rows.repeticoes) {
        rep.setWhat(QStringLiteral("A repetição \"%1\" não pôde ser gravada").arg(r.repeticao));
        rep.bindAll({r.repeticao, r.codigo});
        rep.run();
    }

    Statement fer(db, QStringLiteral("INSERT INTO feriados (Dia, Feriado, Evento) VALUES (?, ?, ?)"),
                  QStringLiteral("A tabela feriados não pôde ser preenchida"));
    for (const data::FeriadoRow &f : rows.feriados) {
        if (!f.dia.isValid())
            throw EngineError(QStringLiteral("O calendário de feriados tem um dia inválido (evento \"%1\").").arg(f.evento));
        fer.setWhat(QStringLiteral("O dia %1 do calendário de feriados não pôde ser gravado")
                        .arg(f.dia.toString(QStringLiteral("dd/MM/yyyy"))));
        fer.bindAll({f.dia.toString(Qt::ISODate), f.feriado ? 1 : 0, f.evento});
        fer.run();
    }
    // The 2.0 tables above, then every later version's step: a new file and an
    // upgraded one hold the same schema.
    applySchemaSteps(db, 1);
    db.exec(QStringLiteral("COMMIT"), {}, QStringLiteral("A criação do banco não pôde ser concluída"));
    // WAL lets avisora and the converter write at once; the mode stays in the file.
    const QString mode = db.scalar(QStringLiteral("PRAGMA journal_mode = WAL"), {},
                                   QStringLiteral("O banco não pôde passar ao modo WAL")).toString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw EngineError(QStringLiteral("O banco não pôde passar ao modo WAL (o modo é \"%1\").").arg(mode));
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

    try {
        {
            Connection db(temporary, Connection::OpenMode::Create,
                          QStringLiteral("O banco de dados %1 não pôde ser criado").arg(path));
            fill(db, rows);
        }
        if (!QFile::rename(temporary, path))
            throw EngineError(QStringLiteral("O banco de dados não pôde ser posto em %1 (o arquivo apareceu enquanto era criado, "
                                             "ou a pasta não aceita a troca de nome).").arg(path));
    } catch (...) {
        removeWithCompanions(temporary);
        throw;
    }
    removeWithCompanions(temporary); // the rename moved the file; only companions may remain
}

} // namespace avisora
