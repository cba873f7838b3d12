// Local SQL queries: parameters, the local words, typed fields, rows fixed at open.
#include "store/engine.h"
#include "tests/support/core/test_alias.h"

#include <QSignalSpy>
#include <QTest>

using namespace avisora;
using avisora::test::TestAlias;

namespace {

// The due condition spread over three lines: a reminder is due when its date is before :dnow, or
// is :dnow with a time no later than :hnow, and it is not being shown. :dnow occurs twice, but the
// parameter list holds it once.
const QStringList kDueQuery{
    QStringLiteral("select * from lembretes where"),
    QStringLiteral("((data =:dnow and hora <= :hnow) or data < :dnow) and (exibindo = false)"),
    QStringLiteral("order by data,hora"),
};

// Future reminders: a later date, or today's date with a time at or after :hnow. The spelled-out
// 'descending' words must still sort newest first, as futureReminders checks.
const QString kFutureQuery = QStringLiteral(
    "select * from lembretes where (data > :dnow) or ((hora >= :hnow) and (data = :dnow)) "
    "order by data descending,hora descending");

// Moves to the first row and collects the lembrete field of each row until eof, leaving the query
// at eof. The field lookup ignores case, since the column is named Lembrete.
QStringList texts(Query &q)
{
    QStringList out;
    q.first();
    while (!q.eof()) {
        out << q.asString(QStringLiteral("lembrete"));
        q.next();
    }
    return out;
}

// Returns the message of an EngineError thrown by f. Any other exception passes through. When
// nothing is thrown, the fixed text makes the errors test's contains checks fail.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EngineError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestQuery : public QObject {
    Q_OBJECT

private slots:
    void dueQuery_data();
    void dueQuery();
    void parameterUsedTwiceHoldsOneValue();
    void queriesOfOneTextKeepTheirOwnValues();
    void descendingAndAscending();
    void futureReminders();
    void fieldsAreTyped();
    void rowsAreFixedWhenItOpens();
    void onDemandReadsTheSameRowsAsTheyAreAskedFor();
    void forwardOnlyLetsGoOfPassedRows();
    void flagsAndRandomAccess();
    void replacingTheTextKeepsNamedValues();
    void errors_data();
    void errors();
};

// Boundary cases around :hnow. At 10:29:59.999 the 10:30 reminder is not yet due, while at exactly
// 10:30 it is, because the comparison is <=. Yesterday's 23:00 is due at any time today,
// tomorrow's is never due, and a shown reminder is left out even when overdue.
void TestQuery::dueQuery_data()
{
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QTime>("hora");
    QTest::addColumn<bool>("exibindo");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("due");
    const QDate today(2024, 3, 15);
    QTest::newRow("hoje 10:30, às 10:29:59") << today << QTime(10, 30) << false << QTime(10, 29, 59, 999) << false;
    QTest::newRow("hoje 10:30, às 10:30:00") << today << QTime(10, 30) << false << QTime(10, 30) << true;
    QTest::newRow("ontem 23:00, de manhã") << today.addDays(-1) << QTime(23, 0) << false << QTime(0, 1) << true;
    QTest::newRow("amanhã 00:00") << today.addDays(1) << QTime(0, 0) << false << QTime(23, 59, 59) << false;
    QTest::newRow("vencido, mas na tela") << today.addDays(-3) << QTime(8, 0) << true << QTime(12, 0) << false;
}

void TestQuery::dueQuery()
{
    QFETCH(QDate, data);
    QFETCH(QTime, hora);
    QFETCH(bool, exibindo);
    QFETCH(QTime, now);
    QFETCH(bool, due);
    TestAlias alias;
    alias.addReminder(data, hora, QStringLiteral("lembrete"), 1, exibindo);
    Query q;
    q.setSql(kDueQuery);
    // The names come once each, in the order they first appear in the text.
    QCOMPARE(q.paramNames(), (QStringList{"dnow", "hnow"}));
    // dnow is always 2024-03-15, the same day the data rows are built from, so only the time and
    // the shown flag decide the outcome.
    q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(QDate(2024, 3, 15)));
    q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, FromQTime(now));
    q.prepare();
    q.open();
    QCOMPARE(q.isEmpty(), !due);
    q.close();
    q.unprepare();
}

void TestQuery::parameterUsedTwiceHoldsOneValue()
{
    TestAlias alias;
    const QDate today(2024, 3, 15);
    alias.addReminder(today, {9, 0}, QStringLiteral("hoje 9h"));
    alias.addReminder(today, {7, 0}, QStringLiteral("hoje 7h"));
    alias.addReminder(today.addDays(-2), {22, 0}, QStringLiteral("anteontem"));
    alias.addReminder(today, {11, 0}, QStringLiteral("hoje 11h"));
    alias.addReminder(today.addDays(1), {1, 0}, QStringLiteral("amanhã"));
    Query q;
    q.setSql(kDueQuery);
    // By position: 0 is dnow (both places), 1 is hnow.
    q.setParam(0, Query::ParamType::Date, FromQDate(today));
    // 10:00:30 today: 7h and 9h are due, 11h is not, and anteontem is due by its date alone.
    // Ordering by data, hora puts anteontem first.
    q.setParam(1, Query::ParamType::Time, EncodeTime(10, 0, 30));
    q.open();
    QCOMPARE(texts(q), (QStringList{"anteontem", "hoje 7h", "hoje 9h"}));
}

// The connection keeps a statement between queries of one text: a query that takes it
// up again runs with its own values, and one open beside it with a statement of its own.
void TestQuery::queriesOfOneTextKeepTheirOwnValues()
{
    TestAlias alias;
    const QDate today(2024, 3, 15);
    alias.addReminder(today, {7, 0}, QStringLiteral("7h"));
    alias.addReminder(today, {9, 0}, QStringLiteral("9h"));
    // Each call sets the same text and binds fresh values, so any rows that differ come only from
    // the values.
    auto due = [&](Query &q, int hour) {
        q.setSql(kDueQuery);
        q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(today));
        q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, EncodeTime(hour, 0));
        q.open();
        return texts(q);
    };
    {
        Query first;
        // first is destroyed before again opens, so again takes up the statement the connection
        // kept and must still run with hour 10, not 8.
        QCOMPARE(due(first, 8), QStringList{"7h"});
    }
    Query again, beside;
    QCOMPARE(due(again, 10), (QStringList{"7h", "9h"}));
    // beside opens while again is still open, so it runs on its own statement; at 6h nothing is
    // due.
    QCOMPARE(due(beside, 6), QStringList{});
    // Walking again a second time gives its rows unchanged after beside ran.
    QCOMPARE(texts(again), (QStringList{"7h", "9h"}));
    alias.exec(QStringLiteral("UPDATE lembretes SET Exibindo = 1 WHERE Lembrete = '7h'"));
    again.close();
    again.open();
    // Reopening runs the text again, and 7h, now marked Exibindo, drops out of the due set.
    QCOMPARE(texts(again), QStringList{"9h"});
}

void TestQuery::descendingAndAscending()
{
    TestAlias alias;
    alias.addReminder({2024, 3, 1}, {8, 0}, QStringLiteral("1 de março 8h"));
    alias.addReminder({2024, 3, 1}, {18, 0}, QStringLiteral("1 de março 18h"));
    alias.addReminder({2024, 3, 5}, {8, 0}, QStringLiteral("5 de março"));
    alias.addReminder({2024, 3, 9}, {8, 0}, QStringLiteral("fora do intervalo"));
    Query q;
    q.setSql(QStringLiteral("select * from lembretes where data >= :now1 and data <= :now2 "
                            "order by data descending,hora descending"));
    q.setParam(QStringLiteral("now1"), Query::ParamType::Date, FromQDate(QDate(2024, 3, 1)));
    q.setParam(QStringLiteral("now2"), Query::ParamType::Date, FromQDate(QDate(2024, 3, 5)));
    q.open();
    // Between 03-01 and 03-05 inclusive, newest first. The 03-09 row falls outside the range.
    QCOMPARE(texts(q), (QStringList{"5 de março", "1 de março 18h", "1 de março 8h"}));

    // Replacing the text on an open query and opening again runs the new statement with the new
    // value.
    q.setSql(QStringLiteral("select * from lembretes where data = :now order by data ascending, hora ascending"));
    q.setParam(QStringLiteral("now"), Query::ParamType::Date, FromQDate(QDate(2024, 3, 1)));
    q.open();
    QCOMPARE(texts(q), (QStringList{"1 de março 8h", "1 de março 18h"}));
}

void TestQuery::futureReminders()
{
    TestAlias alias;
    const QDate today(2024, 6, 10);
    alias.addReminder(today, {15, 0}, QStringLiteral("hoje 15:00"));
    alias.addReminder(today.addDays(1), {9, 0}, QStringLiteral("amanhã 09:00"));
    alias.addReminder(today, {14, 0}, QStringLiteral("hoje 14:00"));
    alias.addReminder(today, {13, 59}, QStringLiteral("hoje 13:59"));
    alias.addReminder(today.addDays(-1), {23, 0}, QStringLiteral("ontem"));
    Query q;
    q.setSql(kFutureQuery);
    q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(today));
    q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, EncodeTime(14, 0, 25));
    q.prepare();
    q.open();
    // At 14:00:25 the 14:00 and 13:59 reminders are already past, and yesterday's is excluded by
    // date. Descending order puts tomorrow before today 15:00.
    QCOMPARE(texts(q), (QStringList{"amanhã 09:00", "hoje 15:00"}));
}

void TestQuery::fieldsAreTyped()
{
    TestAlias alias;
    const qlonglong codigo = alias.addReminder({2001, 1, 1}, {8, 30}, QStringLiteral("texto"), 3);
    Query q;
    q.setSql(QStringLiteral("select * from lembretes"));
    q.open();
    // Field names follow the table's column order, and fieldType accepts any case, as 'hora'
    // shows.
    QCOMPARE(q.fieldNames(), (QStringList{"Data", "Hora", "Codigo", "Lembrete", "Repeticao", "Exibindo", "Uid", "Rule", "Anchor"}));
    QCOMPARE(q.fieldType(QStringLiteral("Data")), FieldType::Date);
    QCOMPARE(q.fieldType(QStringLiteral("hora")), FieldType::Time);
    QCOMPARE(q.fieldType(QStringLiteral("Codigo")), FieldType::Integer);
    QCOMPARE(q.fieldType(QStringLiteral("Exibindo")), FieldType::Boolean);
    // Date and time fields come back as numbers from asDateTime, while Exibindo reads as a bool,
    // not an integer.
    QCOMPARE(q.asDateTime(QStringLiteral("Data")), 36892.0);
    QCOMPARE(q.asDateTime(QStringLiteral("Hora")), EncodeTime(8, 30));
    QCOMPARE(q.asInteger(QStringLiteral("Codigo")), codigo);
    QCOMPARE(q.asInteger(QStringLiteral("Repeticao")), 3);
    QCOMPARE(q.value(QStringLiteral("Exibindo")), QVariant(false));
    QCOMPARE(q.asString(QStringLiteral("LEMBRETE")), QStringLiteral("texto"));

    // Result columns of expressions take the type of their values.
    q.setSql(QStringLiteral("select count(*) as n, max(Lembrete) as m from lembretes"));
    q.open();
    QCOMPARE(q.fieldType(QStringLiteral("n")), FieldType::Integer);
    // With one row in the table, count(*) is 1 and is typed Integer from its value.
    QCOMPARE(q.asInteger(QStringLiteral("n")), 1);
}

void TestQuery::rowsAreFixedWhenItOpens()
{
    TestAlias alias;
    for (int i = 0; i < 5; ++i)
        alias.addReminder({2024, 1, 1}, QTime(8, i), QStringLiteral("r%1").arg(i));
    Query q;
    q.setSql(kDueQuery);
    // Every reminder is on 2024-01-01 and :dnow is the next day, so all five rows are due.
    q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, EncodeDate(2024, 1, 2));
    q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, EncodeTime(0, 0));
    q.open();
    // Marking every row as shown while walking does not change the set being walked.
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    QStringList seen;
    while (!q.eof()) {
        // The Table opens the same file on its own and finds each current row by its full key
        // (Data, Hora, Codigo) before marking it shown.
        QVERIFY(t.findKey({q.asDateTime("Data"), q.asDateTime("Hora"), q.asInteger("Codigo")}));
        t.edit();
        t.setAsBoolean(QStringLiteral("Exibindo"), true);
        t.post();
        seen << q.asString(QStringLiteral("Lembrete"));
        q.next();
    }
    // Although each row stops matching the condition once it is posted, the walk still sees all
    // five in order.
    QCOMPARE(seen, (QStringList{"r0", "r1", "r2", "r3", "r4"}));
    QCOMPARE(alias.scalar("select count(*) from lembretes where Exibindo = 1").toInt(), 5);
    q.close();
    q.open();
    // A fresh open re-runs the condition, and every row is now shown.
    QVERIFY(q.isEmpty());
}

void TestQuery::onDemandReadsTheSameRowsAsTheyAreAskedFor()
{
    TestAlias alias;
    const QDate today(2024, 6, 10);
    // 300 future reminders, many sharing a day and a time: ties come in the engine's order.
    for (int i = 0; i < 300; ++i)
        alias.addReminder(today.addDays(i % 9), QTime(8 + i % 3, 0), QStringLiteral("r%1").arg(i));
    auto codigos = [](Query &q) {
        QList<qlonglong> out;
        for (q.first(); !q.eof(); q.next())
            out << q.asInteger(QStringLiteral("Codigo"));
        return out;
    };
    auto future = [&](Query &q) {
        q.setSql(kFutureQuery);
        q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(today));
        q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, EncodeTime(8, 30));
        q.open();
    };
    Query all;
    future(all);
    const QList<qlonglong> expected = codigos(all);
    QCOMPARE(expected.size(), 266); // today's 34 reminders at 08:00 are past

    Query q;
    q.setFetchOnDemand(true);
    QSignalSpy fetched(&q, &DataSet::rowsFetched);
    future(q);
    // With fetch on demand, open reads only part of the 266 rows, so more remain to fetch.
    QVERIFY(q.recordCount() > 0 && q.recordCount() < expected.size());
    QVERIFY(q.canFetchMore());
    // Written after the open, by another connection and by the engine's own: the rows
    // still to be read are those of the moment it opened.
    alias.addReminder(today.addDays(4), QTime(8, 30), QStringLiteral("depois"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.last();
    t.edit();
    t.setAsBoolean(QStringLiteral("Exibindo"), true);
    // The Table edits the table's last row through the engine's own connection, after the alias
    // has written the new row from another connection.
    t.post();
    t.close();
    QList<qlonglong> seen;
    // The first 100 rows are read by stepping with next. moveTo(150) and fetchMore(10) then pull
    // further batches, and last() reads the rest.
    for (int i = 0; i < 100 && !q.eof(); ++i, q.next())
        seen << q.asInteger(QStringLiteral("Codigo"));
    q.moveTo(150);
    QCOMPARE(q.recNo(), 150);
    q.fetchMore(10);
    q.last();
    QVERIFY(!q.canFetchMore());
    QCOMPARE(q.recordCount(), expected.size());
    // At least two batches were fetched after the open, so rowsFetched fired at least twice.
    QVERIFY(fetched.count() >= 2);
    QCOMPARE(codigos(q), expected);
    // Rows read before and after the writes match the full read made before them, in the same
    // order.
    QCOMPARE(seen, expected.mid(0, 100));
    // valueAt reads a row by its number without moving the current row.
    QCOMPARE(q.valueAt(expected.size() - 1, QStringLiteral("Codigo")).toLongLong(), expected.last());

    q.close(); // a new open sees what was written
    q.open();
    q.last();
    // The added 'depois' row is future (today+4 08:30), so a reopen counts one more row.
    QCOMPARE(q.recordCount(), expected.size() + 1);
}

// A forward-only walk gives the rows of a full read, in order, while holding only a
// few of them: the rows passed are gone, and going back to them is refused.
void TestQuery::forwardOnlyLetsGoOfPassedRows()
{
    TestAlias alias;
    const QDate today(2024, 6, 10);
    for (int i = 0; i < 300; ++i)
        alias.addReminder(today.addDays(i % 9), QTime(8 + i % 3, 0), QStringLiteral("r%1").arg(i));
    auto future = [&](Query &q) {
        q.setSql(kFutureQuery);
        q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(today));
        q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, EncodeTime(8, 30));
        q.open();
    };
    Query all;
    future(all);
    QList<qlonglong> expected;
    for (all.first(); !all.eof(); all.next())
        expected << all.asInteger(QStringLiteral("Codigo"));
    QCOMPARE(expected.size(), 266);

    Query q;
    q.setFetchOnDemand(true);
    q.setForwardOnly(true);
    future(q);
    // The row lands mid-order (today+4), so the last row of a later open stays the same.
    alias.addReminder(today.addDays(4), QTime(8, 30), QStringLiteral("depois")); // after the open: not seen
    QList<qlonglong> seen;
    QList<int> numbers;
    for (q.first(); !q.eof(); q.next()) {
        seen << q.asInteger(QStringLiteral("Codigo"));
        numbers << q.recNo();
        // At most 64 rows are held beyond the current one, so recordCount never runs more than 65
        // ahead of recNo.
        QVERIFY2(q.recordCount() - q.recNo() <= 64 + 1, qPrintable(QString::number(q.recordCount())));
        // A row 70 behind the current one has been let go and reads as an invalid variant. The
        // check only applies once recNo reaches 70.
        QVERIFY(!q.valueAt(q.recNo() - 70, QStringLiteral("Codigo")).isValid() || q.recNo() < 70);
    }
    QCOMPARE(seen, expected);
    QCOMPARE(numbers.last(), expected.size() - 1);
    QCOMPARE(q.recordCount(), expected.size());
    // After the full walk, row 0 is no longer held.
    QVERIFY(!q.valueAt(0, QStringLiteral("Codigo")).isValid());
    QCOMPARE(q.asInteger(QStringLiteral("Codigo")), expected.last()); // eof leaves the last row current
    // Going back to the first row after passing it throws an EngineError whose message says the
    // query only moves forward.
    QVERIFY(messageOf([&] { q.first(); }).contains(QStringLiteral("só anda para a frente")));

    // last() walks to the end the same way; a new open starts from the first row again.
    q.close();
    // Open positions on the first row, so asInteger works without calling first().
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("Codigo")), expected.first());
    q.last();
    // With 267 rows, last() leaves recNo at 266, which equals the earlier row count.
    QCOMPARE(q.recNo(), expected.size()); // one row more: the one written after the first open
    QCOMPARE(q.asInteger(QStringLiteral("Codigo")), expected.last());
    QVERIFY(q.eof());
}

void TestQuery::flagsAndRandomAccess()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 3}, {8, 0}, QStringLiteral("c"));
    alias.addReminder({2024, 1, 1}, {8, 0}, QStringLiteral("a"));
    alias.addReminder({2024, 1, 2}, {8, 0}, QStringLiteral("b"));
    Query q;
    // A query with no text already reports bof, eof and empty.
    QVERIFY(q.bof() && q.eof() && q.isEmpty());
    q.setSql(QStringLiteral("select * from lembretes order by data"));
    QSignalSpy scrolled(&q, &DataSet::scrolled);
    q.open();
    // Opening positions on row 0 and emits scrolled exactly once.
    QCOMPARE(scrolled.count(), 1);
    QVERIFY(q.bof() && !q.eof());
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.recNo(), 0);
    QCOMPARE(q.valueAt(2, QStringLiteral("Lembrete")).toString(), QStringLiteral("c"));
    q.moveTo(1);
    QCOMPARE(q.asString(QStringLiteral("Lembrete")), QStringLiteral("b"));
    q.last();
    // last() sets eof on the last row, and a further next() keeps it set.
    QVERIFY(q.eof() && !q.bof());
    q.next();
    QVERIFY(q.eof());
    q.prior();
    q.prior();
    q.prior();
    // From row 2, two prior calls reach row 0 and the third sets bof, while row 0 stays current.
    QVERIFY(q.bof());
    QCOMPARE(q.asString(QStringLiteral("Lembrete")), QStringLiteral("a"));

    q.setSql(QStringLiteral("select * from lembretes where data > '2030-01-01'"));
    q.open();
    // An empty result sets both bof and eof, and a field value reads as invalid.
    QVERIFY(q.bof() && q.eof() && q.isEmpty());
    QVERIFY(!q.value(QStringLiteral("Data")).isValid());
}

void TestQuery::replacingTheTextKeepsNamedValues()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 1}, {8, 0}, QStringLiteral("a"));
    Query q;
    q.setSql(QStringLiteral("select * from lembretes where data = :now"));
    q.setParam(QStringLiteral("now"), Query::ParamType::Date, EncodeDate(2024, 1, 1));
    q.open();
    // open prepares the statement by itself when no prepare() was called.
    QVERIFY(q.isPrepared());
    QCOMPARE(q.recordCount(), 1);
    q.setSql(QStringLiteral("select * from lembretes where data <= :NOW order by data"));
    // setSql closes the query and drops the prepared statement.
    QVERIFY(!q.isOpen());
    QVERIFY(!q.isPrepared());
    q.open();
    // The value bound to :now is kept across the new text and matched to :NOW regardless of case,
    // so 2024-01-01 still selects the one row.
    QCOMPARE(q.recordCount(), 1);
}

void TestQuery::errors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");
    // Each row gives a kind, picking a case in errors(), and the fragments its message must all
    // contain.
    QTest::newRow("tabela que não existe") << 0 << QStringList{"\"agenda\"", "não existe", "\"Avisora\""};
    QTest::newRow("campo que não existe") << 1 << QStringList{"\"alarme\"", "não existe"};
    QTest::newRow("parâmetro desconhecido") << 2 << QStringList{"\"depois\""};
    QTest::newRow("parâmetro fora da lista") << 3 << QStringList{"2"};
    QTest::newRow("parâmetro sem valor") << 4 << QStringList{"\"hnow\"", "valor"};
    QTest::newRow("data que não é data") << 5 << QStringList{"\"dnow\"", "ontem"};
    QTest::newRow("consulta não se edita") << 6 << QStringList{"somente leitura"};
    QTest::newRow("campo do resultado que não existe") << 7 << QStringList{"\"Alarme\""};
}

void TestQuery::errors()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    TestAlias alias;
    alias.addReminder({2024, 1, 1}, {8, 0});
    Query q;
    q.setSql(kDueQuery);
    // Each case starts from the due query with no values bound. Kind 3 uses position 2 while the
    // list holds only dnow and hnow, kind 4 opens with hnow unset, kind 5 passes a text that is
    // not a date, and kind 6 asks to edit a query, which is read-only.
    const QString message = messageOf([&] {
        switch (kind) {
        case 0: q.setSql(QStringLiteral("select * from agenda")); q.open(); break;
        case 1: q.setSql(QStringLiteral("select alarme from lembretes")); q.prepare(); break;
        case 2: q.setParam(QStringLiteral("depois"), Query::ParamType::Date, 1.0); break;
        case 3: q.setParam(2, Query::ParamType::Date, 1.0); break;
        case 4: q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, 45000.0); q.open(); break;
        case 5: q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, QStringLiteral("ontem")); break;
        case 6: q.setSql(QStringLiteral("select * from lembretes")); q.open(); q.edit(); break;
        case 7: q.setSql(QStringLiteral("select * from lembretes")); q.open(); q.value(QStringLiteral("Alarme")); break;
        }
    });
    for (const QString &part : expected)
        QVERIFY2(message.contains(part), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
