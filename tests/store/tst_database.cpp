// The database: the alias connection's settings, values through bound parameters, and
// statements that outlive their connection.
#include "store/engine.h"
#include "store/statement.h"
#include "tests/support/core/test_alias.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace avisora;
using avisora::test::TestAlias;

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void aliasConnectionSettings();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void statementDiesWithItsConnection();
    void failedTransactionLeavesNothing();
    void aReplacedFileIsReopened();
    void aWriteChecksTheFileFirst_data();
    void aWriteChecksTheFileFirst();
};

void TestDatabase::aliasConnectionSettings()
{
    TestAlias alias;
    Connection &db = Database::connection();
    // The journal mode is read back as lowercase text.
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
    // The busy timeout is the class constant, in milliseconds, so a change to the constant is
    // checked here as well.
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), Connection::kBusyTimeoutMs);
    QCOMPARE(&Database::connection(), &db); // one connection per process
}

// Each row pairs a value bound as a parameter with what SQLite hands back for it, which is not
// always the same type.
void TestDatabase::valuesRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("nulo") << QVariant() << QVariant();
    // SQLite has no boolean storage class, so true comes back as the 64-bit integer 1.
    QTest::newRow("lógico") << QVariant(true) << QVariant(qlonglong(1));
    // A 32-bit int comes back widened to qlonglong, since every SQLite integer is 64-bit.
    QTest::newRow("inteiro") << QVariant(42) << QVariant(qlonglong(42));
    // 1 << 53 is 9007199254740992, the edge of the range where a double is still exact. It must
    // come back as the same integer.
    QTest::newRow("inteiro grande") << QVariant(qlonglong(1) << 53) << QVariant(qlonglong(1) << 53);
    QTest::newRow("real") << QVariant(2.5) << QVariant(2.5);
    // Quotes, accents and statement text are bound as a value and never spliced into the SQL, so
    // the whole string comes back unchanged.
    QTest::newRow("texto com aspas e acentos") << QVariant(QStringLiteral("it's \"ação\"; DROP TABLE lembretes"))
                                               << QVariant(QStringLiteral("it's \"ação\"; DROP TABLE lembretes"));
    // The length 3 is given explicitly so the leading NUL byte is kept; the bytes go in as a blob
    // and come back byte for byte.
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2", 3)) << QVariant(QByteArray("\0\1\2", 3));
}

void TestDatabase::valuesRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    TestAlias alias;
    // "SELECT ?" returns its one bound parameter, so the result is exactly what the binding
    // stored.
    const QVariant back = Database::connection().scalar(QStringLiteral("SELECT ?"), {value});
    QCOMPARE(back, stored);
    // The bound text ran no statement of its own: the reminders table still exists and is still
    // empty.
    QCOMPARE(alias.count(), 0);
}

void TestDatabase::statementDiesWithItsConnection()
{
    TestAlias alias;
    // The third argument is a label that prefixes the statement's error messages, as checked in
    // the catch below.
    Statement st(Database::connection(), QStringLiteral("SELECT count(*) FROM lembretes"), QStringLiteral("Contagem"));
    QVERIFY(st.isValid());
    // Database::reset closes the connection under the live statement. The statement then reports
    // itself invalid instead of using a closed handle.
    Database::reset();
    QVERIFY(!st.isValid());
    try {
        // Stepping a statement whose connection is gone throws an EngineError that starts with its
        // label and ": ".
        st.step();
        QFAIL("a statement of a closed connection ran");
    } catch (const EngineError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Contagem: ")), e.what());
    }
    // The next use opens the alias again.
    QCOMPARE(Database::connection().scalar(QStringLiteral("SELECT count(*) FROM lembretes")).toInt(), 0);
}

void TestDatabase::failedTransactionLeavesNothing()
{
    TestAlias alias;
    try {
        // inTransaction runs the lambda as one transaction and lets its exception through after
        // undoing it.
        Database::inTransaction([] {
            Database::connection().exec(
                QStringLiteral("INSERT INTO lembretes (Data, Hora) VALUES ('2024-01-01', '08:00:00.000')"));
            // The second insert has no Hora, which the table refuses. Its label "Sem hora" begins
            // the message, which names the field in quotes.
            Database::connection().exec(QStringLiteral("INSERT INTO lembretes (Data) VALUES ('2024-01-02')"),
                                        {}, QStringLiteral("Sem hora"));
        });
        QFAIL("a row without Hora was stored");
    } catch (const EngineError &e) {
        QCOMPARE(e.message(), QStringLiteral("Sem hora: o campo \"Hora\" precisa de um valor"));
    }
    // The first insert, valid on its own, was undone together with the failed one.
    QCOMPARE(alias.count(), 0);
    // The connection is out of the transaction: the next one begins.
    Database::inTransaction([] {
        Database::connection().exec(
            QStringLiteral("INSERT INTO lembretes (Data, Hora) VALUES ('2024-01-01', '08:00:00.000')"));
    });
    // The connection is left outside the failed transaction, so a new one can begin and commit its
    // row.
    QCOMPARE(alias.count(), 1);
}

// The file at the alias path is swapped for a backup, as a restore would do. reopenIfReplaced must
// notice and move the connection to the new file, and report true.
void TestDatabase::aReplacedFileIsReopened()
{
#ifdef _WIN32
    QSKIP("Windows moves no file that a program holds open: the database cannot be replaced under it");
#endif
    TestAlias alias;
    const QString copia = alias.folder() + QStringLiteral("/copia.db");
    const QString antigo = alias.folder() + QStringLiteral("/antigo.db");
    alias.exec(QStringLiteral("VACUUM INTO ?"), {copia}); // a backup of the file as it is now
    alias.closeConnection();
    // Each call commits one reminder through the process connection in its own transaction.
    const auto insert = [](const QString &texto) {
        Database::inTransaction([&] {
            Database::connection().exec(
                QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete) VALUES ('2024-01-01', '08:00:00.000', ?)"),
                {texto});
        });
    };
    // A separate connection opened on a given path shows what is really stored in that file,
    // whatever file the process connection holds.
    const auto textos = [](const QString &path) {
        Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("Conferência"));
        QStringList out;
        for (const QVariantList &row : db.rows(QStringLiteral("SELECT Lembrete FROM lembretes ORDER BY Codigo")))
            out << row.at(0).toString();
        return out;
    };

    insert(QStringLiteral("antes"));
    QVERIFY(!Database::reopenIfReplaced()); // the same file: the connection stays
    // The restore: the file moves away and the backup takes its place.
    QVERIFY(QFile::rename(alias.databasePath(), antigo));
    QVERIFY(QFile::rename(copia, alias.databasePath()));
    // The path now holds a different file, so the connection is reopened on it and the call
    // returns true.
    QVERIFY(Database::reopenIfReplaced());
    insert(QStringLiteral("depois"));
    // The backup was taken before "antes" was written, so the file now at the path holds only the
    // row written after the reopen.
    QCOMPARE(textos(alias.databasePath()), QStringList{QStringLiteral("depois")});
    // The moved-away file kept its one row and received nothing after the swap.
    QCOMPARE(textos(antigo), QStringList{QStringLiteral("antes")});

    // Moved away with nothing in its place: the alias is missing, nothing is written.
    QVERIFY(QFile::rename(alias.databasePath(), copia));
    // A file gone from the path also counts as a change, so the call returns true.
    QVERIFY(Database::reopenIfReplaced());
    try {
        insert(QStringLiteral("perdido"));
        QFAIL("a row was written with the alias missing");
    } catch (const EngineError &e) {
        // With no file at the path, the write fails with a "não existe" message instead of
        // creating an empty database there.
        QVERIFY2(e.message().contains(QStringLiteral("não existe")), e.what());
    }
    // copia is the file that was at the path; it still holds only "depois", so the failed write
    // left nothing in it.
    QCOMPARE(textos(copia), QStringList{QStringLiteral("depois")});
}

// The test runs twice: once with the path left empty after the move, once with the backup moved
// into its place.
void TestDatabase::aWriteChecksTheFileFirst_data()
{
    QTest::addColumn<bool>("substituido");
    QTest::newRow("movido, nada no lugar") << false;
    QTest::newRow("substituído por uma cópia") << true;
}

// A connection opened long ago (a reminder window open for hours) writes after the file
// at the alias path changed, with no check of the minute in between: the write fails,
// nothing reaches the old file, and the next write goes to the file now at the path.
void TestDatabase::aWriteChecksTheFileFirst()
{
#ifdef _WIN32
    QSKIP("Windows moves no file that a program holds open: the database cannot be replaced under it");
#endif
    // When substituido is true, the backup takes the original file's place before the write.
    QFETCH(bool, substituido);
    TestAlias alias;
    const QString copia = alias.folder() + QStringLiteral("/copia.db");
    const QString movido = alias.folder() + QStringLiteral("/movido.db");
    alias.exec(QStringLiteral("VACUUM INTO ?"), {copia});
    alias.closeConnection();
    const auto insert = [](const QString &texto) {
        Database::inTransaction([&] {
            Database::connection().exec(
                QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete) VALUES ('2024-01-01', '08:00:00.000', ?)"),
                {texto});
        });
    };
    const auto textos = [](const QString &path) {
        Connection db(path, Connection::OpenMode::ReadWrite, QStringLiteral("Conferência"));
        QStringList out;
        for (const QVariantList &row : db.rows(QStringLiteral("SELECT Lembrete FROM lembretes ORDER BY Codigo")))
            out << row.at(0).toString();
        return out;
    };

    // This row goes to the original file through a connection that stays open across the rename
    // below.
    insert(QStringLiteral("antes"));
    // No reopenIfReplaced call comes between the rename and the next write, so only the write's
    // own check can notice the change.
    QVERIFY(QFile::rename(alias.databasePath(), movido));
    if (substituido)
        QVERIFY(QFile::rename(copia, alias.databasePath()));
    try {
        insert(QStringLiteral("perdido"));
        QFAIL("the write went to a file no longer at the alias path");
    } catch (const EngineError &e) {
        // The failed write's message names the alias path.
        QVERIFY2(e.message().contains(alias.databasePath()), e.what());
    }
    // The moved file, still held by the old connection, has only its row from before the move.
    QCOMPARE(textos(movido), QStringList{QStringLiteral("antes")});
    if (!substituido) {
        // With nothing at the path, a second write fails as well, and it does not create a file
        // there.
        QVERIFY_THROWS_EXCEPTION(EngineError, insert(QStringLiteral("perdido")));
        QVERIFY(!QFileInfo::exists(alias.databasePath()));
        return;
    }
    // The backup now at the path predates "antes", so it holds no reminders before the next write.
    QCOMPARE(textos(alias.databasePath()), QStringList());
    // After the failed write, the next one goes to the file now at the path.
    insert(QStringLiteral("depois"));
    QCOMPARE(textos(alias.databasePath()), QStringList{QStringLiteral("depois")});
    QCOMPARE(textos(movido), QStringList{QStringLiteral("antes")});
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
