// The schema version: a 2.0 database upgraded in place, a newer one refused, UIDs for every row.
#include "store/engine.h"
#include "store/schema.h"
#include "store/schema_versions.h"
#include "tests/support/core/test_alias.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace avisora;

namespace {

// avisora-2.0.db: made by avisora_instala of Avisora 2.0 (schema version 1), with
// reminders of every repetition code, a text with accents and line breaks, one row
// marked as shown and one without Repeticao.
QString fixture20() { return QStringLiteral(AVISORA_FIXTURES "/avisora-2.0.db"); }

// exitCode stays -1 when the tool times out or does not exit normally.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs the setup tool with AVISORA_DB set to dbPath and waits up to 60 seconds; on a timeout the
// default Run comes back.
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

// Only columns a version 1 file already has, ordered by Codigo, so lists read before and after an
// upgrade compare row by row.
const char *kReminderColumns = "SELECT Codigo, Data, Hora, Lembrete, Repeticao, Exibindo FROM lembretes ORDER BY Codigo";

// Each call opens a Connection of its own that ends with the call, so no reading stays open while
// the tool or the engine works on the file.
QList<QVariantList> rowsOf(const QString &path, const QString &sql)
{
    Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("leitura"));
    return db.rows(sql);
}

QVariant scalarOf(const QString &path, const QString &sql)
{
    Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("leitura"));
    return db.scalar(sql);
}

// SHA-256 of the file's whole content, or an empty array when it cannot be read; equal digests
// show the file was not written.
QByteArray digestOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The fixture copied into dir, writable.
QString copyOfFixture(const QTemporaryDir &dir)
{
    // QFile::copy carries over the source's permissions, so the owner is given read and write
    // rights for the upgrade to be able to write the copy.
    const QString path = dir.filePath(QStringLiteral("avisora.db"));
    QFile::copy(fixture20(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Points AVISORA_DB at a file for one scope and resets the engine's connection at both ends, so
// the engine opens that file inside the scope and lets go of it before the previous value returns.
class AliasAt {
public:
    explicit AliasAt(const QString &path) : m_old(qgetenv("AVISORA_DB"))
    {
        qputenv("AVISORA_DB", path.toLocal8Bit());
        Database::reset();
    }
    ~AliasAt()
    {
        Database::reset();
        qputenv("AVISORA_DB", m_old);
    }

private:
    QByteArray m_old;
};

// A lowercase version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
const QRegularExpression kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class TestSchemaVersions : public QObject {
    Q_OBJECT

private slots:
    void fixtureIsAvisora20();
    void upgradeKeepsEveryRow_data();
    void upgradeKeepsEveryRow();
    void upgradeRunsOnce();
    void newDatabaseMatchesUpgradedOne();
    void everyInsertGetsAUid();
    void newerDatabaseIsRefused();
    void failedStepLeavesTheFileAsItWas();
};

// The fixture must still be a version 1 file without a Uid column and with at least 6 reminders;
// otherwise the upgrade tests below would prove nothing.
void TestSchemaVersions::fixtureIsAvisora20()
{
    QCOMPARE(scalarOf(fixture20(), QStringLiteral("PRAGMA user_version")).toInt(), 1);
    QVERIFY(rowsOf(fixture20(), QStringLiteral("SELECT 1 FROM pragma_table_info('lembretes') WHERE name = 'Uid'")).isEmpty());
    QVERIFY(rowsOf(fixture20(), QString::fromLatin1(kReminderColumns)).size() >= 6);
}

// The setup tool, and every program through the engine's connection (the resident,
// the command line, the converter).
void TestSchemaVersions::upgradeKeepsEveryRow_data()
{
    // true runs the setup tool on the copy; false opens the lembretes table through the engine,
    // which must upgrade the file the same way.
    QTest::addColumn<bool>("pelaInstalacao");
    QTest::newRow("avisora_instala") << true;
    QTest::newRow("a conexão do alias") << false;
}

void TestSchemaVersions::upgradeKeepsEveryRow()
{
    QFETCH(bool, pelaInstalacao);
    QTemporaryDir dir;
    const QString path = copyOfFixture(dir);
    // Rows and the holiday count are read before the upgrade, so each can be compared with the
    // file afterwards.
    const QList<QVariantList> before = rowsOf(path, QString::fromLatin1(kReminderColumns));
    const int feriados = scalarOf(path, QStringLiteral("SELECT count(*) FROM feriados")).toInt();

    if (pelaInstalacao) {
        const Run r = instala(path);
        QCOMPARE(r.exitCode, 0);
        // The message must name the old version, 1, and the target, schemaVersion().
        QVERIFY2(r.out.contains(QStringLiteral("atualizado da versão 1 para a %1").arg(schemaVersion())), qPrintable(r.out));
    } else {
        AliasAt alias(path);
        Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
        t.open();
        QVERIFY(!t.isEmpty());
        // The checks below run after AliasAt's scope, once the engine's connection is gone.
        t.close();
    }

    QCOMPARE(scalarOf(path, QStringLiteral("PRAGMA user_version")).toInt(), schemaVersion());
    // The upgrade keeps every row and every old column's values.
    QCOMPARE(rowsOf(path, QString::fromLatin1(kReminderColumns)), before);
    QCOMPARE(scalarOf(path, QStringLiteral("SELECT count(*) FROM feriados")).toInt(), feriados);

    QSet<QString> uids;
    // Each upgraded row must carry a well-formed UID and leave Rule and Anchor empty.
    for (const QVariantList &row : rowsOf(path, QStringLiteral("SELECT Uid, Rule, Anchor FROM lembretes"))) {
        const QString uid = row[0].toString();
        QVERIFY2(kUuid.match(uid).hasMatch(), qPrintable(uid));
        uids << uid;
        QVERIFY(row[1].isNull());
        QVERIFY(row[2].isNull());
    }
    // The set drops repeats, so a size equal to the row count means no two rows share a UID.
    QCOMPARE(uids.size(), before.size());

    // The copy beside it is the file as it was.
    const QString copy = path + QStringLiteral(".versao-1.bak");
    QVERIFY(QFile::exists(copy));
    QCOMPARE(scalarOf(copy, QStringLiteral("PRAGMA user_version")).toInt(), 1);
    QCOMPARE(rowsOf(copy, QString::fromLatin1(kReminderColumns)), before);
}

// A second run on an upgraded file reports "já existe", keeps every UID and makes no second
// backup; the engine's connection also finds the current version.
void TestSchemaVersions::upgradeRunsOnce()
{
    QTemporaryDir dir;
    const QString path = copyOfFixture(dir);
    QCOMPARE(instala(path).exitCode, 0);
    const QList<QVariantList> uids = rowsOf(path, QStringLiteral("SELECT Codigo, Uid FROM lembretes ORDER BY Codigo"));
    const Run again = instala(path);
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains(QStringLiteral("já existe")), qPrintable(again.out));
    {
        AliasAt alias(path);
        QCOMPARE(Database::connection().scalar(QStringLiteral("PRAGMA user_version")).toInt(), schemaVersion());
    }
    QCOMPARE(rowsOf(path, QStringLiteral("SELECT Codigo, Uid FROM lembretes ORDER BY Codigo")), uids);
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("*.bak")}, QDir::Files);
    QCOMPARE(copies, QStringList{QStringLiteral("avisora.db.versao-1.bak")});
}

// A file created new and one upgraded from version 1 must end with the same objects in
// sqlite_master, each with the same SQL text, the same version and the same repetition labels.
void TestSchemaVersions::newDatabaseMatchesUpgradedOne()
{
    QTemporaryDir dir;
    const QString upgraded = copyOfFixture(dir);
    QCOMPARE(instala(upgraded).exitCode, 0);
    const QString made = dir.filePath(QStringLiteral("novo.db"));
    QCOMPARE(instala(made).exitCode, 0);
    const QString schema = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    QCOMPARE(rowsOf(made, schema), rowsOf(upgraded, schema));
    QCOMPARE(scalarOf(made, QStringLiteral("PRAGMA user_version")).toInt(), schemaVersion());
    QCOMPARE(rowsOf(made, QStringLiteral("SELECT * FROM repeticoes ORDER BY Codigo")),
             rowsOf(upgraded, QStringLiteral("SELECT * FROM repeticoes ORDER BY Codigo")));
}

// The windows post through the engine's cursors, the command line and the converter
// through the engine too, and an older Avisora with its own INSERT: the trigger gives
// every one of them a UID, and keeps one that was given.
void TestSchemaVersions::everyInsertGetsAUid()
{
    test::TestAlias alias;
    // A row inserted by plain SQL with no Uid.
    const qlonglong plain = alias.addReminder({2027, 1, 31}, {8, 0}, QStringLiteral("inserido por SQL"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    // The second row comes through the engine's cursor, also without a Uid.
    t.insert();
    t.setAsDateTime(QStringLiteral("Data"), FromQDate(QDate(2027, 2, 1)));
    t.setAsDateTime(QStringLiteral("Hora"), FromQTime(QTime(9, 0)));
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("pelo cursor"));
    t.setAsInteger(QStringLiteral("Repeticao"), 1);
    t.post();
    t.close();
    // The third names its own Uid, which need not look like a UUID and must be kept as given.
    alias.exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Uid) VALUES ('2027-03-01', '10:00:00.000', 'com uid', ?)"),
               {QStringLiteral("dado@outro.pc")});

    const QList<QVariantList> rows = alias.rows(QStringLiteral("SELECT Codigo, Lembrete, Uid FROM lembretes ORDER BY Codigo"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][0].toLongLong(), plain);
    QVERIFY2(kUuid.match(rows[0][2].toString()).hasMatch(), qPrintable(rows[0][2].toString()));
    QVERIFY2(kUuid.match(rows[1][2].toString()).hasMatch(), qPrintable(rows[1][2].toString()));
    // Two rows that got their UIDs from the database get different ones.
    QVERIFY(rows[0][2] != rows[1][2]);
    QCOMPARE(rows[2][2].toString(), QStringLiteral("dado@outro.pc"));
    // The UID stays the row's own through an edit of the row.
    alias.exec(QStringLiteral("UPDATE lembretes SET Lembrete = 'mudado' WHERE Codigo = ?"), {plain});
    QCOMPARE(alias.scalar(QStringLiteral("SELECT Uid FROM lembretes WHERE Codigo = ?"), {plain}), rows[0][2]);
}

void TestSchemaVersions::newerDatabaseIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avisora.db"));
    createAliasDatabase(path, test::smallRows());
    {
        Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("preparo"));
        db.exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete) VALUES ('2027-01-01', '08:00:00.000', 'meu')"));
        // One version past what this build knows, set after a reminder so the file holds user
        // data.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion() + 1));
        // TRUNCATE moves the WAL's pages into the main file and empties the -wal, so the digest
        // below covers the reminder and the version.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // Taken after the connection's scope ends, so no connection is open on the file.
    const QByteArray digest = digestOf(path);

    const Run r = instala(path);
    // Both paths refuse the file: the tool with a positive exit code and its message, and the
    // engine by throwing when asked for its connection.
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.contains(QStringLiteral("versão mais nova do Avisora")), qPrintable(r.err));
    {
        AliasAt alias(path);
        try {
            Database::connection();
            QFAIL("a newer database was opened");
        } catch (const EngineError &e) {
            // The engine's message names both the file's version and its path.
            QVERIFY2(e.message().contains(QStringLiteral("versão %1 do banco").arg(schemaVersion() + 1)), e.what());
            QVERIFY2(e.message().contains(path), e.what());
        }
    }
    // An equal digest and no .bak show that neither refusal wrote to the file or made a backup.
    QCOMPARE(digestOf(path), digest);
    QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
}

// A step that fails midway (here: a name it needs is taken) leaves the version, the
// columns and the rows as they were: the steps run in one transaction.
void TestSchemaVersions::failedStepLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString path = copyOfFixture(dir);
    {
        Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("preparo"));
        // Taking the name lembretes_uid makes step 2, which needs that name, fail partway through.
        db.exec(QStringLiteral("CREATE TABLE lembretes_uid (x)"));
    }
    const QList<QVariantList> before = rowsOf(path, QString::fromLatin1(kReminderColumns));
    const Run r = instala(path);
    QVERIFY(r.exitCode > 0);
    // The tool's message names the step that could not be completed.
    QVERIFY2(r.err.contains(QStringLiteral("não pôde passar à versão 2")), qPrintable(r.err));
    QCOMPARE(scalarOf(path, QStringLiteral("PRAGMA user_version")).toInt(), 1);
    QVERIFY(rowsOf(path, QStringLiteral("SELECT 1 FROM pragma_table_info('lembretes') WHERE name = 'Uid'")).isEmpty());
    QCOMPARE(rowsOf(path, QString::fromLatin1(kReminderColumns)), before);
}

QTEST_GUILESS_MAIN(TestSchemaVersions)
#include "tst_schema_versions.moc"
