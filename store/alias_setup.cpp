// The alias database made when missing.
#include "store/alias_setup.h"

#include "platform/core/errors.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/schema_versions.h"

#include <QFile>
#include <QFileInfo>

namespace avisora {

namespace {

// A database without a single table (what an earlier opening of a 0-byte file made):
// nothing in it either.
bool isDatabaseWithoutTables(const QString &path)
{
    // SQLite reads a file shorter than its header as an empty database: only a file
    // that starts with the header is one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArrayView("SQLite format 3\0", 16))
        return false;
    file.close();
    try {
        Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("O arquivo %1").arg(path));
        return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).toLongLong() == 0;
    } catch (const Error &) {
        return false; // not a database: kept as it is
    }
}

// A plain file of 0 bytes with no write-ahead log holding pages for it, or a database
// without tables: nothing in it.
bool isEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    if (info.size() != 0)
        return isDatabaseWithoutTables(path);
    const QFileInfo wal(path + QStringLiteral("-wal"));
    return !wal.exists() || wal.size() == 0;
}

// Left by a failed copy or a tool that touched the path: no data to keep, and avisora
// could never open it. Set up like a missing file, beside it, and put in its place only
// while it is still empty.
void replaceEmptyFile(const QString &path)
{
    const QString beside = path + QStringLiteral(".instalando");
    QFile::remove(beside);
    createAliasDatabase(beside, deliveredRows());
    if (!isEmptyFile(path) || !QFile::remove(path)) {
        QFile::remove(beside);
        throw Error(QStringLiteral("o arquivo vazio %1 mudou enquanto o banco era criado.").arg(path));
    }
    // An empty log and its index belonged to the empty file, not to the new one.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (!QFile::rename(beside, path))
        throw Error(QStringLiteral("o banco criado em %1 não pôde tomar o lugar de %2.").arg(beside, path));
}

AliasSetup existed(const QString &path)
{
    return {AliasSetup::Outcome::Existed,
            QStringLiteral("O banco de dados do alias \"Avisora\" já existe em %1; nada foi alterado.").arg(path)};
}

// The first bytes of every SQLite database file.
bool looksLikeDatabase(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

AliasSetup upgradeExisting(const QString &path)
{
    // Anything else stays as it is: the programs name what is wrong when they open it.
    if (!looksLikeDatabase(path))
        return existed(path);
    SchemaUpgrade upgrade;
    try {
        Connection db(path, Connection::OpenMode::ReadWrite,
                      QStringLiteral("O banco de dados %1 não pôde ser aberto").arg(path));
        upgrade = upgradeSchema(db);
    } catch (const Error &e) {
        return {AliasSetup::Outcome::Failed, e.message()};
    }
    if (upgrade.from == upgrade.to)
        return existed(path);
    return {AliasSetup::Outcome::Upgraded,
            QStringLiteral("O banco de dados do alias \"Avisora\" em %1 foi atualizado da versão %2 para a %3; "
                           "a cópia de antes ficou em %4.")
                .arg(path)
                .arg(upgrade.from)
                .arg(upgrade.to)
                .arg(upgrade.copy)};
}

} // namespace

AliasSetup ensureAliasDatabase()
{
    const QString path = Database::aliasPath();
    const QFileInfo info(path);
    const bool empty = isEmptyFile(path);
    if (info.isFile() && !empty)
        return upgradeExisting(path);
    if (!empty && (info.exists() || info.isSymLink()))
        return {AliasSetup::Outcome::Failed,
                QStringLiteral("%1 existe mas não é um arquivo de banco de dados; nada foi alterado. "
                               "Remova-o ou aponte AVISORA_DB para outro lugar.")
                    .arg(path)};
    try {
        if (empty)
            replaceEmptyFile(path);
        else
            createAliasDatabase(path, deliveredRows());
    } catch (const Error &e) {
        return {AliasSetup::Outcome::Failed,
                QStringLiteral("O banco de dados do alias \"Avisora\" não foi criado. %1").arg(e.message())};
    }
    return {AliasSetup::Outcome::Created,
            empty ? QStringLiteral("Banco de dados do alias \"Avisora\" criado em %1 (o arquivo vazio foi substituído).").arg(path)
                  : QStringLiteral("Banco de dados do alias \"Avisora\" criado em %1.").arg(path)};
}

QString ensureAliasDatabaseAtStart()
{
#ifdef _WIN32
    const AliasSetup setup = ensureAliasDatabase();
    if (setup.outcome == AliasSetup::Outcome::Failed)
        return setup.message;
#endif
    return {};
}

} // namespace avisora
