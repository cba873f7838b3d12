// The alias database as created: tables, indexes, rows, and the setup tool around it.
#include "store/engine.h"
#include "store/schema.h"
#include "tests/support/core/test_alias.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace avisora;

namespace {

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run instala(const QString &dbPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AVISORA_DB"), dbPath);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(AVISORA_INSTALA), {});
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void createsCompleteDatabase();
    void neverReplacesAnExistingFile();
    void failureLeavesNothingBehind();
    void setupToolCreatesWhenMissing();
    void setupToolLeavesExistingDatabase();
    void setupToolReportsFailure();
    void setupToolSetsUpAnEmptyFile_data();
    void setupToolSetsUpAnEmptyFile();
};

// Creates the database in a subfolder that does not exist yet, then reads it back through the
// engine to check its names, journal mode and row counts.
void TestSchema::createsCompleteDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/avisora.db"));
    createAliasDatabase(path, deliveredRows());
    // Only avisora.db is left in the subfolder: creation leaves no -wal, journal or other side
    // file.
    QCOMPARE(filesIn(dir.filePath(QStringLiteral("sub"))), QStringList{"avisora.db"});

    qputenv("AVISORA_DB", path.toLocal8Bit());
    // Drops the engine's connection so that the next Query opens the file AVISORA_DB now names.
    Database::reset();
    {
        Query q;
        q.setSql(QStringLiteral("select name from sqlite_master where type in ('table', 'index') "
                                "and name not like 'sqlite_%' order by name"));
        q.open();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.asString(QStringLiteral("name"));
        // The names are sorted as the ORDER BY returns them, and names starting with sqlite_ are
        // filtered out so SQLite's internal objects stay out of the list.
        QCOMPARE(names, (QStringList{"feriados", "feriados_chave", "lembretes", "lembretes_busca", "lembretes_busca_config",
                                     "lembretes_busca_data", "lembretes_busca_docsize", "lembretes_busca_idx",
                                     "lembretes_chave", "lembretes_uid", "repeticoes", "sincronia",
                                     "sincronia_pendentes", "sincronia_recursos"}));
        q.setSql(QStringLiteral("pragma journal_mode"));
        q.open();
        QCOMPARE(q.asString(QStringLiteral("journal_mode")), QStringLiteral("wal"));
        q.setSql(QStringLiteral("select count(*) as n, min(Dia) as primeiro, max(Dia) as ultimo from feriados"));
        q.open();
        QVERIFY(q.asInteger(QStringLiteral("n")) > 100);
        // The bounds are compared as text, which orders ISO dates correctly: '1999-01-01' <
        // '2024-04-21' < '2050-12-31' holds both as strings and as days.
        QVERIFY(q.asString(QStringLiteral("primeiro")) >= QStringLiteral("1999-01-01"));
        QVERIFY(q.asString(QStringLiteral("ultimo")) <= QStringLiteral("2050-12-31"));
        q.setSql(QStringLiteral("select count(*) as n from repeticoes"));
        q.open();
        QCOMPARE(q.asInteger(QStringLiteral("n")), 5);

        Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
        t.open();
        QVERIFY(t.isEmpty());
        QCOMPARE(t.indexFields(), (QStringList{"Data", "Hora", "Codigo"}));
    }
    Database::reset();
    // Points the variable at a path that does not exist, so later tests cannot reach this file,
    // which goes away with dir when the function ends.
    qputenv("AVISORA_DB", "/nonexistent/avisora-test.db");
}

// A file already at the path, even one that is not a database, makes creation throw EngineError
// and keeps its bytes and the folder as they were.
void TestSchema::neverReplacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avisora.db"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("dados do usuário");
    }
    QVERIFY_THROWS_EXCEPTION(EngineError, createAliasDatabase(path, deliveredRows()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("dados do usuário"));
    QCOMPARE(filesIn(dir.path()), QStringList{"avisora.db"});
}

// A second Anual label, with code 6, repeats a label, so creation must fail with a message naming
// it and leave the folder empty, with no half-built file.
void TestSchema::failureLeavesNothingBehind()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avisora.db"));
    AliasRows rows = test::smallRows();
    rows.repeticoes << data::RepeticaoRow{QStringLiteral("Anual"), 6}; // the label is the key
    try {
        createAliasDatabase(path, rows);
        QFAIL("a repeated label was accepted");
    } catch (const EngineError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Anual")), e.what());
    }
    QVERIFY(filesIn(dir.path()).isEmpty());
}

// The tool also creates the missing dados folder, writes nothing to stderr, fills repeticoes with
// 5 labels and leaves lembretes empty.
void TestSchema::setupToolCreatesWhenMissing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dados/avisora.db"));
    const Run r = instala(path);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QVERIFY(QFile::exists(path));
    Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("check"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from repeticoes")).toInt(), 5);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from lembretes")).toInt(), 0);
}

// TestAlias has already created a database holding one reminder; the tool must exit 0, report "já
// existe" and keep that reminder as the only row.
void TestSchema::setupToolLeavesExistingDatabase()
{
    test::TestAlias alias;
    const qlonglong codigo = alias.addReminder({2024, 5, 1}, {8, 0}, QStringLiteral("meu lembrete"));
    const Run r = instala(alias.databasePath());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("já existe")));
    QCOMPARE(alias.reminder(codigo)->lembrete, QStringLiteral("meu lembrete"));
    QCOMPARE(alias.count(), 1);
}

// Two paths the tool cannot use: the temporary folder itself, and a name under arquivo, which is a
// regular file and so cannot hold another file.
void TestSchema::setupToolReportsFailure()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("arquivo")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QString &path : {dir.path(), dir.filePath(QStringLiteral("arquivo/avisora.db"))}) {
        const Run r = instala(path);
        // Requiring more than zero means a crash or a timeout, which both give -1, does not pass
        // as a reported failure.
        QVERIFY2(r.exitCode > 0, qPrintable(path));
        QVERIFY2(r.err.contains(QStringLiteral("avisora_instala:")), qPrintable(r.err));
        QVERIFY2(r.err.contains(path), qPrintable(r.err));
    }
    QCOMPARE(filesIn(dir.path()), QStringList{"arquivo"});
}

// Each row gives the main file's bytes, the -wal file's bytes and whether the tool sets the
// database up (true) or reports "já existe" and keeps the file (false).
void TestSchema::setupToolSetsUpAnEmptyFile_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QByteArray>("wal"); // null: no -wal file beside it
    QTest::addColumn<bool>("criado");
    QTest::newRow("0 bytes") << QByteArray("") << QByteArray() << true;
    // QByteArray("") is empty but not null, so this row writes a 0-byte -wal while the first row
    // writes none.
    QTest::newRow("0 bytes, -wal vazio") << QByteArray("") << QByteArray("") << true;
    QTest::newRow("0 bytes, mas o -wal tem páginas") << QByteArray("") << QByteArray("WAL") << false;
    QTest::newRow("um byte") << QByteArray("x") << QByteArray() << false;
    QTest::newRow("banco sem tabelas") << QByteArray("sem tabelas") << QByteArray() << true;
}

void TestSchema::setupToolSetsUpAnEmptyFile()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QByteArray, wal);
    QFETCH(bool, criado);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avisora.db"));
    QFile f(path);
    // "sem tabelas" is a marker, not content: this row gets a real SQLite file made by a
    // connection instead of those bytes.
    if (conteudo == "sem tabelas") {
        // What opening a 0-byte file once made of it: a database header, not one table.
        Connection(path, Connection::OpenMode::Create, QStringLiteral("teste")).scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        // The connection must have written a header, so this row differs from the 0-byte ones.
        QVERIFY(QFileInfo(path).size() > 0);
    } else {
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();
    }
    // isNull separates the rows with no -wal file from the one that writes an empty -wal.
    if (!wal.isNull()) {
        QFile w(path + QStringLiteral("-wal"));
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write(wal);
    }
    const Run r = instala(path);
    QCOMPARE(r.exitCode, 0);
    if (!criado) {
        QVERIFY2(r.out.contains(QStringLiteral("já existe")), qPrintable(r.out));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), conteudo); // a file with content is never replaced
        return;
    }
    QVERIFY2(r.out.contains(QStringLiteral("criado")), qPrintable(r.out));
    // The file is read through the engine: finding 5 repetition labels shows the tables and rows
    // were set up.
    qputenv("AVISORA_DB", path.toLocal8Bit());
    Database::reset();
    Query q;
    q.setSql(QStringLiteral("select count(*) as n from repeticoes"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("n")), 5);
    q.close();
    Database::reset();
    // No file with the .instalando suffix is left beside the database after a successful setup.
    QVERIFY(!QFile::exists(path + QStringLiteral(".instalando")));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
