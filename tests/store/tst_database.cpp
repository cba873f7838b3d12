// The database: the alias connection's settings, values through bound parameters, and
// statements that outlive their connection.
#include "store/engine.h"
#include "store/statement.h"
#include "tests/support/core/test_alias.h"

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
};

void TestDatabase::aliasConnectionSettings()
{
    TestAlias alias;
    Connection &db = Database::connection();
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), Connection::kBusyTimeoutMs);
    QCOMPARE(&Database::connection(), &db); // one connection per process
}

void TestDatabase::valuesRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("nulo") << QVariant() << QVariant();
    QTest::newRow("lógico") << QVariant(true) << QVariant(qlonglong(1));
    QTest::newRow("inteiro") << QVariant(42) << QVariant(qlonglong(42));
    QTest::newRow("inteiro grande") << QVariant(qlonglong(1) << 53) << QVariant(qlonglong(1) << 53);
    QTest::newRow("real") << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("texto com aspas e acentos") << QVariant(QStringLiteral("it's \"ação\"; DROP TABLE lembretes"))
                                               << QVariant(QStringLiteral("it's \"ação\"; DROP TABLE lembretes"));
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2", 3)) << QVariant(QByteArray("\0\1\2", 3));
}

void TestDatabase::valuesRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    TestAlias alias;
    const QVariant back = Database::connection().scalar(QStringLiteral("SELECT ?"), {value});
    QCOMPARE(back, stored);
    QCOMPARE(alias.count(), 0);
}

void TestDatabase::statementDiesWithItsConnection()
{
    TestAlias alias;
    Statement st(Database::connection(), QStringLiteral("SELECT count(*) FROM lembretes"), QStringLiteral("Contagem"));
    QVERIFY(st.isValid());
    Database::reset();
    QVERIFY(!st.isValid());
    try {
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
        Database::inTransaction([] {
            Database::connection().exec(
                QStringLiteral("INSERT INTO lembretes (Data, Hora) VALUES ('2024-01-01', '08:00:00.000')"));
            Database::connection().exec(QStringLiteral("INSERT INTO lembretes (Data) VALUES ('2024-01-02')"),
                                        {}, QStringLiteral("Sem hora"));
        });
        QFAIL("a row without Hora was stored");
    } catch (const EngineError &e) {
        QCOMPARE(e.message(), QStringLiteral("Sem hora: o campo \"Hora\" precisa de um valor"));
    }
    QCOMPARE(alias.count(), 0);
    // The connection is out of the transaction: the next one begins.
    Database::inTransaction([] {
        Database::connection().exec(
            QStringLiteral("INSERT INTO lembretes (Data, Hora) VALUES ('2024-01-01', '08:00:00.000')"));
    });
    QCOMPARE(alias.count(), 1);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
