// The rule window's choices: the rule they make, the sentence it reads back as, the
// choices read back from a rule, the defaults of a reminder's day, the refusals.
#include "reminders/custom_rule.h"

#include "reminders/recurrence.h"
#include "reminders/rule_sentence.h"

#include <QTest>

using namespace avisora;

// Registers CustomRule with Qt's meta-type system so it can be a QTest::addColumn column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(avisora::CustomRule)

namespace {

using Unit = CustomRule::Unit;
using MonthDay = CustomRule::MonthDay;
using End = CustomRule::End;

// 17/12/2026 is a Thursday.
const QDate kInicio(2026, 12, 17);

// Starts from the defaults customRuleFrom gives for kInicio and overrides only unit and interval.
// Every other field keeps its default, so regra(Unit::Days) still ends Never and still carries the
// Thursday, day 17 and month 12 of kInicio.
CustomRule regra(Unit unit, int interval = 1)
{
    CustomRule r = customRuleFrom(kInicio);
    r.unit = unit;
    r.interval = interval;
    return r;
}

// The weekdays are stored in the order given and are not sorted here. The first data row passes
// Wednesday before Monday to check that the rule text still lists MO,WE.
CustomRule semanal(QList<int> dias, int interval = 1)
{
    CustomRule r = regra(Unit::Weeks, interval);
    r.weekdays = dias;
    return r;
}

// Sets monthDay to Day with the given day. The month only shapes the rule for Unit::Years, so its
// default of 1 is harmless for Months.
CustomRule noDia(Unit unit, int dia, int mes = 1)
{
    CustomRule r = regra(unit);
    r.monthDay = MonthDay::Day;
    r.day = dia;
    r.month = mes;
    return r;
}

// Picks the n-th weekday of the month. A position of -1 means the last one, as in the "última
// sexta" row that becomes BYDAY=-1FR.
CustomRule naSemana(Unit unit, int posicao, int diaDaSemana, int mes = 1)
{
    CustomRule r = regra(unit);
    r.monthDay = MonthDay::Weekday;
    r.position = posicao;
    r.weekday = diaDaSemana;
    r.month = mes;
    return r;
}

// Takes the rule by value and returns the changed copy, so the nested calls in the data rows can
// be chained.
CustomRule ate(CustomRule r, QDate dia)
{
    r.end = End::OnDate;
    r.until = dia;
    return r;
}

// Like ate, works on a copy. Here the end becomes AfterCount with n occurrences.
CustomRule vezes(CustomRule r, int n)
{
    r.end = End::AfterCount;
    r.count = n;
    return r;
}

} // namespace

class TestCustomRule : public QObject {
    Q_OBJECT

private slots:
    void choicesMakeTheRule_data();
    void choicesMakeTheRule();
    void monthEndFormsWalkToTheLastDay();
    void foreignRulesReadBack_data();
    void foreignRulesReadBack();
    void defaultsFromTheReminder_data();
    void defaultsFromTheReminder();
    void problems_data();
    void problems();
};

// Each row has three columns: the window's choices, the exact rule text they must produce, and the
// sentence that text must read back as.
void TestCustomRule::choicesMakeTheRule_data()
{
    QTest::addColumn<CustomRule>("escolhas");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("frase");

    // The days are given out of order and come out as MO,WE. An until date gets T235959, so the
    // whole last day still counts.
    QTest::newRow("a cada 2 semanas, segundas e quartas, até")
        << ate(semanal({Qt::Wednesday, Qt::Monday}, 2), QDate(2027, 6, 30))
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630T235959"
        << "A cada 2 semanas, às segundas e quartas, até 30/06/2027";
    QTest::newRow("dias úteis") << semanal({1, 2, 3, 4, 5}) << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"
                                << "Toda semana, de segunda a sexta";
    QTest::newRow("a cada 3 dias") << regra(Unit::Days, 3) << "FREQ=DAILY;INTERVAL=3" << "A cada 3 dias";
    QTest::newRow("todos os dias, 5 vezes") << vezes(regra(Unit::Days), 5) << "FREQ=DAILY;COUNT=5"
                                            << "Todos os dias, 5 vezes";
    QTest::newRow("segunda terça") << naSemana(Unit::Months, 2, Qt::Tuesday) << "FREQ=MONTHLY;BYDAY=2TU"
                                   << "Todo mês, na segunda terça";
    QTest::newRow("última sexta, 6 vezes") << vezes(naSemana(Unit::Months, -1, Qt::Friday), 6)
                                           << "FREQ=MONTHLY;BYDAY=-1FR;COUNT=6" << "Todo mês, na última sexta, 6 vezes";
    QTest::newRow("primeiro domingo, a cada 3 meses")
        << [] { CustomRule r = naSemana(Unit::Months, 1, Qt::Sunday); r.interval = 3; return r; }()
        << "FREQ=MONTHLY;INTERVAL=3;BYDAY=1SU" << "A cada 3 meses, no primeiro domingo";
    QTest::newRow("último dia do mês") << [] { CustomRule r = regra(Unit::Months); r.monthDay = MonthDay::LastDay; return r; }()
                                       << "FREQ=MONTHLY;BYMONTHDAY=-1" << "Todo mês, no último dia";
    QTest::newRow("dia 15") << noDia(Unit::Months, 15) << "FREQ=MONTHLY;BYMONTHDAY=15" << "Todo mês, no dia 15";
    // Day 29 becomes "the last of 28 and 29 that the month has" (BYMONTHDAY=28,29;BYSETPOS=-1).
    // February of a common year then picks the 28th.
    QTest::newRow("dia 29: o último nos meses mais curtos")
        << noDia(Unit::Months, 29) << "FREQ=MONTHLY;BYMONTHDAY=28,29;BYSETPOS=-1"
        << "Todo mês, no dia 29 (ou no último dia, nos meses mais curtos)";
    // Same form widened to 28,29,30, so any month with fewer than 30 days takes its last day.
    QTest::newRow("dia 30: o último nos meses mais curtos")
        << noDia(Unit::Months, 30) << "FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1"
        << "Todo mês, no dia 30 (ou no último dia, nos meses mais curtos)";
    QTest::newRow("10 de junho, todo ano") << noDia(Unit::Years, 10, 6) << "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=10"
                                           << "Todo ano, em junho, no dia 10";
    // Under YEARLY with BYMONTH=2, the same 28,29 form picks 28/02 in common years.
    QTest::newRow("29 de fevereiro: o 28 nos anos comuns")
        << noDia(Unit::Years, 29, 2) << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"
        << "Todo ano, em fevereiro, no dia 29 (ou no último dia, nos meses mais curtos)";
    QTest::newRow("último dia de fevereiro, a cada 2 anos")
        << [] { CustomRule r = regra(Unit::Years, 2); r.month = 2; r.monthDay = MonthDay::LastDay; return r; }()
        << "FREQ=YEARLY;INTERVAL=2;BYMONTH=2;BYMONTHDAY=-1" << "A cada 2 anos, em fevereiro, no último dia";
    QTest::newRow("quarta quinta de novembro") << naSemana(Unit::Years, 4, Qt::Thursday, 11)
                                               << "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH" << "Todo ano, em novembro, na quarta quinta";
}

// Each row's choices make its rule, the rule reads back as its sentence, and reading
// the rule back gives the same choices.
void TestCustomRule::choicesMakeTheRule()
{
    QFETCH(CustomRule, escolhas);
    QFETCH(QString, texto);
    QFETCH(QString, frase);

    // The first check is that the choices turn into exactly this text.
    QCOMPARE(customRuleText(escolhas), texto);
    // The text must be accepted as a stepping rule: an empty problem string means no refusal.
    QCOMPARE(ruleProblem(texto), QString());
    QCOMPARE(ruleSentence(texto), frase);
    // The choices must pass the window's own checks for a reminder starting on kInicio at 08:30.
    QCOMPARE(customRuleProblem(escolhas, QDateTime(kInicio, QTime(8, 30))), QString());

    // Reads the text back into choices. kInicio fills in whatever the rule leaves to the
    // reminder's start.
    const std::optional<CustomRule> lida = customRuleOf(texto, kInicio);
    QVERIFY(lida);
    QCOMPARE(customRuleText(*lida), texto);
    CustomRule esperada = escolhas;
    // The read-back weekdays come in sorted order, so the expected list is sorted before
    // comparing.
    std::sort(esperada.weekdays.begin(), esperada.weekdays.end());
    QCOMPARE(lida->unit, esperada.unit);
    QCOMPARE(lida->interval, esperada.interval);
    QCOMPARE(lida->end, esperada.end);
    // Weekdays are compared only for Weeks, and the month-day fields only for Months and Years.
    // Those are the fields the rule text carries for that unit, while the others hold start-day
    // defaults.
    if (esperada.unit == Unit::Weeks)
        QCOMPARE(lida->weekdays, esperada.weekdays);
    if (esperada.unit == Unit::Months || esperada.unit == Unit::Years) {
        QCOMPARE(lida->monthDay, esperada.monthDay);
        if (esperada.monthDay == MonthDay::Day)
            QCOMPARE(lida->day, esperada.day);
    }
}

// The 30th of every month, started on 30/01/2027: the last day of February, then the
// 30th again; the 31st is the month's last day.
void TestCustomRule::monthEndFormsWalkToTheLastDay()
{
    const QDateTime inicio(QDate(2027, 1, 30), QTime(9, 0));
    // The braces build a StoredRule with no exclusions. With the 28,29,30 form, February gives
    // 28/02 and March returns to the 30th, because each month is matched on its own.
    const QList<QDateTime> trinta = firstOccurrences({customRuleText(noDia(Unit::Months, 30)), {}}, inicio, 4);
    QList<QDate> dias;
    for (const QDateTime &t : trinta)
        dias << t.date();
    QCOMPARE(dias, (QList<QDate>{{2027, 1, 30}, {2027, 2, 28}, {2027, 3, 30}, {2027, 4, 30}}));

    const QDateTime fim(QDate(2027, 1, 31), QTime(9, 0));
    // Day 31 steps to the month's last day, here 28/02, then 31/03.
    const QList<QDateTime> ultimo = firstOccurrences({customRuleText(noDia(Unit::Months, 31)), {}}, fim, 3);
    dias.clear();
    for (const QDateTime &t : ultimo)
        dias << t.date();
    QCOMPARE(dias, (QList<QDate>{{2027, 1, 31}, {2027, 2, 28}, {2027, 3, 31}}));
    // Reading the day-31 text back gives LastDay rather than Day with 31, so both choices show up
    // in the window as one.
    QCOMPARE(customRuleOf(customRuleText(noDia(Unit::Months, 31)), fim.date())->monthDay, MonthDay::LastDay);
}

// Rules written elsewhere (imported, --regra): what the window can show it reads back,
// taking what the rule leaves to its start from the reminder's day; the rest it cannot
// show (empty "lida").
void TestCustomRule::foreignRulesReadBack_data()
{
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("lida"); // customRuleText of the choices read back

    // 17/12/2026 is a Thursday, so a weekly rule with no days reads back as BYDAY=TH.
    QTest::newRow("semanal sem dias: o dia do lembrete") << "FREQ=WEEKLY" << "FREQ=WEEKLY;BYDAY=TH";
    QTest::newRow("mensal sem dia: o dia do lembrete") << "FREQ=MONTHLY;INTERVAL=2" << "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=17";
    // A yearly rule with neither month nor day takes both from the reminder: December and the
    // 17th.
    QTest::newRow("anual sem mês: o do lembrete") << "FREQ=YEARLY" << "FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=17";
    // Duplicate days are dropped and the rest are put in order: FR,MO,FR reads back as MO,FR.
    QTest::newRow("dias fora de ordem e repetidos") << "FREQ=WEEKLY;BYDAY=FR,MO,FR" << "FREQ=WEEKLY;BYDAY=MO,FR";
    QTest::newRow("minúsculas e espaços") << " freq=daily;interval=2 " << "FREQ=DAILY;INTERVAL=2";
    // An UNTIL with a time of day reads back as the end of that day (T235959), the only form the
    // window writes.
    QTest::newRow("UNTIL com hora") << "FREQ=DAILY;UNTIL=20270105T083000" << "FREQ=DAILY;UNTIL=20270105T235959";
    QTest::newRow("UNTIL data") << "FREQ=DAILY;UNTIL=20270105" << "FREQ=DAILY;UNTIL=20270105T235959";

    // From here on every row expects an empty read-back: customRuleOf gives no choices and the
    // comparison falls to an empty QString.
    QTest::newRow("a cada hora") << "FREQ=HOURLY;INTERVAL=2" << "";
    QTest::newRow("dois meses do ano") << "FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=5" << "";
    QTest::newRow("duas semanas do mês") << "FREQ=MONTHLY;BYDAY=1MO,3MO" << "";
    QTest::newRow("quinta segunda") << "FREQ=MONTHLY;BYDAY=5MO" << "";
    QTest::newRow("último dia útil") << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1" << "";
    QTest::newRow("dia 5 de todo mês, escrito anual") << "FREQ=YEARLY;BYMONTHDAY=5" << "";
    QTest::newRow("dia do ano") << "FREQ=YEARLY;BYYEARDAY=100" << "";
    QTest::newRow("diária com dias da semana") << "FREQ=DAILY;BYDAY=MO" << "";
    QTest::newRow("semanal com dia do mês") << "FREQ=WEEKLY;BYMONTHDAY=3" << "";
    QTest::newRow("hora do dia") << "FREQ=DAILY;BYHOUR=8,20" << "";
    QTest::newRow("31 de abril") << "FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=31" << "";
    QTest::newRow("texto que não é regra") << "toda hora" << "";
    QTest::newRow("vazio") << "" << "";
}

void TestCustomRule::foreignRulesReadBack()
{
    QFETCH(QString, regra);
    QFETCH(QString, lida);
    const std::optional<CustomRule> escolhas = customRuleOf(regra, kInicio);
    // A missing optional is compared as an empty string, so one column covers both outcomes.
    QCOMPARE(escolhas ? customRuleText(*escolhas) : QString(), lida);
}

void TestCustomRule::defaultsFromTheReminder_data()
{
    QTest::addColumn<QDate>("dia");
    QTest::addColumn<int>("diaDaSemana");
    QTest::addColumn<int>("posicao");
    QTest::addColumn<QDate>("ate");

    // Each row gives the day, its weekday, its position in the month and the default end. The 17th
    // lies in days 15–21, so (17−1)/7+1 = 3 and it is the third Thursday.
    QTest::newRow("quinta, 17/12/2026: terceira quinta") << QDate(2026, 12, 17) << int(Qt::Thursday) << 3 << QDate(2027, 12, 17);
    QTest::newRow("dia 1: primeira") << QDate(2027, 3, 1) << int(Qt::Monday) << 1 << QDate(2028, 3, 1);
    // 29/01/2027 is the fifth Friday of January, which is also its last, so the position defaults
    // to -1 instead of 5.
    QTest::newRow("dia 29: a quinta do mês é a última") << QDate(2027, 1, 29) << int(Qt::Friday) << -1 << QDate(2028, 1, 29);
    // The default end is one year later. 29/02/2029 does not exist, so it falls back to
    // 28/02/2029.
    QTest::newRow("29/02: um ano depois, 28/02") << QDate(2028, 2, 29) << int(Qt::Tuesday) << -1 << QDate(2029, 2, 28);
    // The year-later default of 01/06/2051 is capped at 31/12/2050.
    QTest::newRow("em 2050 o fim é 31/12/2050") << QDate(2050, 6, 1) << int(Qt::Wednesday) << 1 << QDate(2050, 12, 31);
}

void TestCustomRule::defaultsFromTheReminder()
{
    QFETCH(QDate, dia);
    QFETCH(int, diaDaSemana);
    QFETCH(int, posicao);
    QFETCH(QDate, ate);
    const CustomRule r = customRuleFrom(dia);
    QCOMPARE(r.unit, Unit::Weeks);
    QCOMPARE(r.interval, 1);
    QCOMPARE(r.weekdays, QList<int>{diaDaSemana});
    QCOMPARE(r.day, dia.day());
    QCOMPARE(r.month, dia.month());
    QCOMPARE(r.weekday, diaDaSemana);
    QCOMPARE(r.position, posicao);
    QCOMPARE(r.end, End::Never);
    QCOMPARE(r.until, ate);
    // The defaults alone must never be refused for their own day.
    QCOMPARE(customRuleProblem(r, QDateTime(dia, QTime(8, 0))), QString());
}

void TestCustomRule::problems_data()
{
    QTest::addColumn<CustomRule>("escolhas");
    QTest::addColumn<QDateTime>("inicio");
    QTest::addColumn<QString>("problema");

    const QDateTime inicio(kInicio, QTime(8, 30));
    // A weekly rule with an empty day list is refused.
    QTest::newRow("semana sem dia") << semanal({}) << inicio << "Marque ao menos um dia da semana.";
    QTest::newRow("fim antes do lembrete") << ate(regra(Unit::Days), QDate(2026, 12, 16)) << inicio
                                           << "A data final, 16/12/2026, vem antes do lembrete (17/12/2026).";
    // An end date on the reminder's own day is accepted; only a day before it is refused.
    QTest::newRow("fim no dia do lembrete") << ate(regra(Unit::Days), kInicio) << inicio << "";
    // The day range in the message follows the month: April allows 1 to 30.
    QTest::newRow("31 de abril") << noDia(Unit::Years, 31, 4) << inicio << "O dia vai de 1 a 30.";
    // Without a fixed month (Months with month 1 left unused) the range shown is 1 to 31.
    QTest::newRow("dia 0") << noDia(Unit::Months, 0) << inicio << "O dia vai de 1 a 31.";
    QTest::newRow("zero vezes") << vezes(regra(Unit::Days), 0) << inicio << "O número de vezes vai de 1 a 999.";
    QTest::newRow("intervalo zero") << regra(Unit::Days, 0) << inicio << "O intervalo vai de 1 a 999.";
    // Starting 01/07/2050, the next 10 June is in 2051, past the 31/12/2050 horizon, so the check
    // finds no occurrence.
    QTest::newRow("nenhuma ocorrência até 2050")
        << noDia(Unit::Years, 10, 6) << QDateTime(QDate(2050, 7, 1), QTime(8, 0))
        << "A regra não tem ocorrência de 01/07/2050 até 31/12/2050.";
    // The end date, 31/01/2027, comes before the first 10 June after the start.
    QTest::newRow("o fim chega antes da primeira ocorrência")
        << ate(noDia(Unit::Years, 10, 6), QDate(2027, 1, 31)) << inicio
        << "A regra não tem ocorrência de 17/12/2026 até 31/01/2027.";
}

void TestCustomRule::problems()
{
    QFETCH(CustomRule, escolhas);
    QFETCH(QDateTime, inicio);
    QFETCH(QString, problema);
    QCOMPARE(customRuleProblem(escolhas, inicio), problema);
}

QTEST_GUILESS_MAIN(TestCustomRule)
#include "tst_custom_rule.moc"
