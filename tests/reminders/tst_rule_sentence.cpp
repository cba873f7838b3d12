// Rules read back as Portuguese sentences.
#include "reminders/rule_sentence.h"

#include <QTest>

using namespace avisora;

// Data-driven test: each row pairs a recurrence rule with the Portuguese sentence ruleSentence
// must return for it, compared as exact text.
class TestRuleSentence : public QObject {
    Q_OBJECT

private slots:
    void sentences_data();
    void sentences();
};

void TestRuleSentence::sentences_data()
{
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("frase");
    QTest::newRow("a cada 2 semanas, segundas e quartas, até")
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630T235959"
        << "A cada 2 semanas, às segundas e quartas, até 30/06/2027";
    QTest::newRow("segunda terça") << "FREQ=MONTHLY;BYDAY=2TU" << "Todo mês, na segunda terça";
    QTest::newRow("última sexta, 6 vezes") << "FREQ=MONTHLY;BYDAY=-1FR;COUNT=6" << "Todo mês, na última sexta, 6 vezes";
    QTest::newRow("primeiro domingo") << "FREQ=MONTHLY;BYDAY=1SU" << "Todo mês, no primeiro domingo";
    QTest::newRow("último dia") << "FREQ=MONTHLY;BYMONTHDAY=-1" << "Todo mês, no último dia";
    // BYSETPOS=-1 keeps only the last of days 28, 29 and 30 that a month has, which the sentence
    // states as day 30 falling back to the month's last day.
    QTest::newRow("dia 30 ou o último") << "FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1"
                                        << "Todo mês, no dia 30 (ou no último dia, nos meses mais curtos)";
    QTest::newRow("dias úteis") << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << "Toda semana, de segunda a sexta";
    QTest::newRow("último dia útil") << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1" << "Todo mês, no último dia útil";
    // The rule lists SU,SA,WE, yet the sentence orders the days from Wednesday to Sunday, so the
    // output order does not follow the rule's order.
    QTest::newRow("fim de semana, em ordem") << "FREQ=WEEKLY;BYDAY=SU,SA,WE" << "Toda semana, às quartas, aos sábados e domingos";
    QTest::newRow("a cada 3 dias") << "FREQ=DAILY;INTERVAL=3" << "A cada 3 dias";
    QTest::newRow("todos os dias, uma vez") << "FREQ=DAILY;COUNT=1" << "Todos os dias, uma vez";
    QTest::newRow("março e setembro") << "FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=5" << "Todo ano, em março e setembro, no dia 5";
    QTest::newRow("a cada 5 minutos") << "FREQ=MINUTELY;INTERVAL=5" << "A cada 5 minutos";
    QTest::newRow("até um dia") << "FREQ=MONTHLY;INTERVAL=2;UNTIL=20271231" << "A cada 2 meses, até 31/12/2027";
    // A part the sentence cannot express makes the whole rule text follow in parentheses.
    QTest::newRow("o que a frase não diz fica entre parênteses")
        << "FREQ=YEARLY;BYWEEKNO=20" << "Todo ano (FREQ=YEARLY;BYWEEKNO=20)";
    // Text that is not a rule yields an empty sentence rather than a failure.
    QTest::newRow("texto que não é regra") << "toda hora" << "";
}

void TestRuleSentence::sentences()
{
    QFETCH(QString, regra);
    QFETCH(QString, frase);
    QCOMPARE(ruleSentence(regra), frase);
}

// Runs without a GUI application object, since only strings are compared.
QTEST_GUILESS_MAIN(TestRuleSentence)
#include "tst_rule_sentence.moc"
