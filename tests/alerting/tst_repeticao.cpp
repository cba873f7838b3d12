// The repetition step: the worked examples of alerting/repeticao.h as a table.
#include "alerting/repeticao.h"

#include <QTest>

using namespace avisora;

// Checks ProximaOcorrencia against fixed dates, one step at a time, and over two monthly steps in
// a row.
class TestRepeticao : public QObject {
    Q_OBJECT
private slots:
    void proximaOcorrencia_data();
    void proximaOcorrencia();
    void passosSeguidosNaoRecuperamODia();
};

// Codes 2 to 5 step a day, a week, a month or a year. A monthly or yearly step onto a day the
// target month lacks lands on that month's last day, so 31 January 2023 gives 28 February. Codes
// 1, 0, 6 and -1 leave the date as it came.
void TestRepeticao::proximaOcorrencia_data()
{
    QTest::addColumn<QDate>("data");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QDate>("esperada");

    QTest::newRow("diária, um dia") << QDate(2024, 3, 12) << 2 << QDate(2024, 3, 13);
    QTest::newRow("diária, 31 de dezembro") << QDate(2024, 12, 31) << 2 << QDate(2025, 1, 1);
    QTest::newRow("diária, 28 de fevereiro bissexto") << QDate(2024, 2, 28) << 2 << QDate(2024, 2, 29);
    QTest::newRow("semanal, sete dias") << QDate(2024, 12, 28) << 3 << QDate(2025, 1, 4);
    QTest::newRow("mensal, 15 de dezembro") << QDate(2024, 12, 15) << 4 << QDate(2025, 1, 15);
    QTest::newRow("mensal, 15 de janeiro") << QDate(2024, 1, 15) << 4 << QDate(2024, 2, 15);
    QTest::newRow("mensal, 31 de janeiro, ano comum") << QDate(2023, 1, 31) << 4 << QDate(2023, 2, 28);
    QTest::newRow("mensal, 31 de janeiro, bissexto") << QDate(2024, 1, 31) << 4 << QDate(2024, 2, 29);
    QTest::newRow("mensal, 30 de janeiro, ano comum") << QDate(2023, 1, 30) << 4 << QDate(2023, 2, 28);
    QTest::newRow("mensal, 29 de janeiro, ano comum") << QDate(2023, 1, 29) << 4 << QDate(2023, 2, 28);
    QTest::newRow("mensal, 29 de janeiro, bissexto") << QDate(2024, 1, 29) << 4 << QDate(2024, 2, 29);
    QTest::newRow("mensal, 31 de março para abril") << QDate(2024, 3, 31) << 4 << QDate(2024, 4, 30);
    QTest::newRow("mensal, 31 de agosto para setembro") << QDate(2024, 8, 31) << 4 << QDate(2024, 9, 30);
    QTest::newRow("mensal, 30 de abril para maio") << QDate(2024, 4, 30) << 4 << QDate(2024, 5, 30);
    QTest::newRow("anual, 28 de fevereiro de 2023") << QDate(2023, 2, 28) << 5 << QDate(2024, 2, 28);
    QTest::newRow("anual, 29 de fevereiro de 2024") << QDate(2024, 2, 29) << 5 << QDate(2025, 2, 28);
    QTest::newRow("anual, 31 de dezembro") << QDate(2024, 12, 31) << 5 << QDate(2025, 12, 31);
    QTest::newRow("sem repetição") << QDate(2024, 1, 31) << 1 << QDate(2024, 1, 31);
    QTest::newRow("código 0") << QDate(2024, 1, 31) << 0 << QDate(2024, 1, 31);
    QTest::newRow("código 6") << QDate(2024, 1, 31) << 6 << QDate(2024, 1, 31);
    QTest::newRow("código negativo") << QDate(2024, 1, 31) << -1 << QDate(2024, 1, 31);
}

void TestRepeticao::proximaOcorrencia()
{
    QFETCH(QDate, data);
    QFETCH(int, codigo);
    QFETCH(QDate, esperada);
    // Only a date goes in; the result must come back with no time of day, which TimeOf checks as
    // 0.0.
    const TDateTime proxima = ProximaOcorrencia(FromQDate(data), codigo);
    QCOMPARE(ToQDate(proxima), esperada);
    QCOMPARE(TimeOf(proxima), 0.0);
}

// The clamped day is not remembered: 31 January 2024 steps to 29 February, and the next monthly
// step starts from the 29th, giving 29 March rather than 31 March.
void TestRepeticao::passosSeguidosNaoRecuperamODia()
{
    TDateTime d = FromQDate(QDate(2024, 1, 31));
    d = ProximaOcorrencia(d, Mensal);
    QCOMPARE(ToQDate(d), QDate(2024, 2, 29));
    d = ProximaOcorrencia(d, Mensal);
    QCOMPARE(ToQDate(d), QDate(2024, 3, 29));
}

// A QCoreApplication is enough, as only date arithmetic runs here.
QTEST_GUILESS_MAIN(TestRepeticao)
#include "tst_repeticao.moc"
