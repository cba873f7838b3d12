// A cursor's key order: the order clause and the condition for the rows beyond a key.
#include "store/key_order.h"

#include <QTest>

using namespace avisora;

namespace {

// Parts written "Data-" (descending) or "Hora+" (ascending); "rowid+" is the rowid.
KeyOrder orderOf(const QStringList &parts)
{
    KeyOrder order;
    int column = 0;
    for (const QString &p : parts) {
        const QString name = p.chopped(1);
        const bool rowid = name == QLatin1String("rowid");
        order.append({rowid ? -1 : column++, rowid ? name : QLatin1Char('"') + name + QLatin1Char('"'),
                      p.endsWith(QLatin1Char('-')), {}});
    }
    return order;
}

} // namespace

class TestKeyOrder : public QObject {
    Q_OBJECT

private slots:
    void clauses_data();
    void clauses();
    void collationStaysInTheOrder();
};

void TestKeyOrder::clauses_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("forwardOrder");
    QTest::addColumn<QString>("backwardOrder");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("before");
    QTest::newRow("a rowid") << QStringList{"rowid+"} << "rowid ASC" << "rowid DESC" << "rowid > :k0"
                             << "rowid < :k0";
    QTest::newRow("um campo descendente") << QStringList{"Dia-"} << "\"Dia\" DESC" << "\"Dia\" ASC"
                                          << "\"Dia\" < :k0" << "\"Dia\" > :k0";
    // One run of one direction: one row-value comparison, answered from the index.
    QTest::newRow("lembretes") << QStringList{"Data-", "Hora-", "Codigo-"}
                               << "\"Data\" DESC, \"Hora\" DESC, \"Codigo\" DESC"
                               << "\"Data\" ASC, \"Hora\" ASC, \"Codigo\" ASC"
                               << "(\"Data\", \"Hora\", \"Codigo\") < (:k0, :k1, :k2)"
                               << "(\"Data\", \"Hora\", \"Codigo\") > (:k0, :k1, :k2)";
    // Runs of both directions: each run compared in its own direction, the first
    // bounding the range.
    QTest::newRow("direções misturadas, rowid no fim")
        << QStringList{"Data+", "Hora-", "rowid+"} << "\"Data\" ASC, \"Hora\" DESC, rowid ASC"
        << "\"Data\" DESC, \"Hora\" ASC, rowid DESC"
        << "\"Data\" >= :k0 AND (\"Data\" > :k0 OR (\"Data\" = :k0 AND (\"Hora\" < :k1 OR (\"Hora\" = :k1 AND rowid > :k2))))"
        << "\"Data\" <= :k0 AND (\"Data\" < :k0 OR (\"Data\" = :k0 AND (\"Hora\" > :k1 OR (\"Hora\" = :k1 AND rowid < :k2))))";
}

void TestKeyOrder::clauses()
{
    QFETCH(QStringList, parts);
    const KeyOrder order = orderOf(parts);
    QTEST(order.orderClause(false), "forwardOrder");
    QTEST(order.orderClause(true), "backwardOrder");
    QTEST(order.beyond(true), "after");
    QTEST(order.beyond(false), "before");
}

void TestKeyOrder::collationStaysInTheOrder()
{
    KeyOrder order;
    order.append({0, QStringLiteral("\"Repeticao\""), false, QStringLiteral("NOCASE")});
    QCOMPARE(order.orderClause(false), QStringLiteral("\"Repeticao\" COLLATE NOCASE ASC"));
    QCOMPARE(order.orderClause(true), QStringLiteral("\"Repeticao\" COLLATE NOCASE DESC"));
}

QTEST_GUILESS_MAIN(TestKeyOrder)
#include "tst_key_order.moc"
