// Repetition rules through libical: steps against dates written out by hand and
// against libical's own expansion walked from the anchor.
#include "reminders/recurrence.h"

#include <QTest>
#include <QTimeZone>

using namespace avisora;

// Lets StoredRule be a data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(StoredRule)

namespace {

// The format has no zone, so the result is local time. Text that does not match gives an invalid
// QDateTime.
QDateTime at(const QString &text) // "dd/MM/yyyy HH:mm"
{
    return QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm"));
}

// An invalid moment prints as "(fim)", the marker the tables use for "the series has ended".
QString shown(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("(fim)");
}

// Builds a StoredRule from the rule text plus exclusions written in the same "dd/MM/yyyy HH:mm"
// form as the rest of the tables.
StoredRule rule(const QString &rrule, const QStringList &exdates = {})
{
    StoredRule r{rrule, {}};
    for (const QString &e : exdates)
        r.exdates << at(e);
    return r;
}

} // namespace

class TestRecurrence : public QObject {
    Q_OBJECT

private slots:
    void stepsGiveTheDatesWrittenOut_data();
    void stepsGiveTheDatesWrittenOut();
    void stepsAgreeWithLibicalsExpansion_data();
    void stepsAgreeWithLibicalsExpansion();
    void stepsCrossSummerTimeOnTheWallClock();
    void occurrenceOrNot_data();
    void occurrenceOrNot();
    void rulesThatCannotBeStepped_data();
    void rulesThatCannotBeStepped();
    void storedTextKeepsRuleAndExclusions();
    void firstOccurrenceFromAMoment_data();
    void firstOccurrenceFromAMoment();
    void reminderStepKeepsTheAnchor_data();
    void reminderStepKeepsTheAnchor();
};

// From the anchor, each step from the one before: the anchor's day is kept (no drift),
// and a rule that ends gives "(fim)".
void TestRecurrence::stepsGiveTheDatesWrittenOut_data()
{
    // Each row has a rule, its anchor (the first occurrence), and the steps expected one after
    // another.
    QTest::addColumn<StoredRule>("regra");
    QTest::addColumn<QString>("ancora");
    QTest::addColumn<QStringList>("passos");

    // The 31st falls to each short month's last day and returns to 31 the next month. Each step
    // matches the anchor's day rather than the previous result, so 30/04 is followed by 31/05, not
    // 30/05.
    QTest::newRow("31 de janeiro, mensal: o último dia dos meses curtos, e volta ao 31")
        << rule(ruleOfCode(4, {2027, 1, 31})) << "31/01/2027 08:30"
        << QStringList{"28/02/2027 08:30", "31/03/2027 08:30", "30/04/2027 08:30", "31/05/2027 08:30",
                       "30/06/2027 08:30", "31/07/2027 08:30", "31/08/2027 08:30", "30/09/2027 08:30",
                       "31/10/2027 08:30", "30/11/2027 08:30", "31/12/2027 08:30", "31/01/2028 08:30",
                       "29/02/2028 08:30"};
    QTest::newRow("30 de janeiro, mensal")
        << rule(ruleOfCode(4, {2027, 1, 30})) << "30/01/2027 10:00"
        << QStringList{"28/02/2027 10:00", "30/03/2027 10:00", "30/04/2027 10:00"};
    // 2028 is a leap year, so the 29th exists in February; in 2027 the same rule gives 28/02.
    QTest::newRow("29 de janeiro, mensal, ano bissexto")
        << rule(ruleOfCode(4, {2028, 1, 29})) << "29/01/2028 10:00"
        << QStringList{"29/02/2028 10:00", "29/03/2028 10:00"};
    QTest::newRow("29 de janeiro, mensal, ano comum")
        << rule(ruleOfCode(4, {2027, 1, 29})) << "29/01/2027 10:00"
        << QStringList{"28/02/2027 10:00", "29/03/2027 10:00"};
    QTest::newRow("15, mensal") << rule(ruleOfCode(4, {2027, 11, 15})) << "15/11/2027 07:00"
                                << QStringList{"15/12/2027 07:00", "15/01/2028 07:00"};
    // A 29 February anchor falls to 28 February in common years and returns to the 29th in 2032.
    QTest::newRow("29 de fevereiro, anual: 28 nos anos comuns")
        << rule(ruleOfCode(5, {2028, 2, 29})) << "29/02/2028 09:00"
        << QStringList{"28/02/2029 09:00", "28/02/2030 09:00", "28/02/2031 09:00", "29/02/2032 09:00"};
    QTest::newRow("anual") << rule(ruleOfCode(5, {2027, 6, 10})) << "10/06/2027 09:00"
                           << QStringList{"10/06/2028 09:00", "10/06/2029 09:00"};
    QTest::newRow("diária, na virada do ano") << rule(ruleOfCode(2, {2027, 12, 30})) << "30/12/2027 23:59"
                                              << QStringList{"31/12/2027 23:59", "01/01/2028 23:59"};
    QTest::newRow("semanal") << rule(ruleOfCode(3, {2027, 12, 28})) << "28/12/2027 08:00"
                             << QStringList{"04/01/2028 08:00", "11/01/2028 08:00"};
    QTest::newRow("segunda terça do mês")
        << rule(QStringLiteral("FREQ=MONTHLY;BYDAY=2TU")) << "12/01/2027 08:30"
        << QStringList{"09/02/2027 08:30", "09/03/2027 08:30", "13/04/2027 08:30"};
    QTest::newRow("última sexta do mês")
        << rule(QStringLiteral("FREQ=MONTHLY;BYDAY=-1FR")) << "29/01/2027 17:00"
        << QStringList{"26/02/2027 17:00", "26/03/2027 17:00", "30/04/2027 17:00"};
    QTest::newRow("último dia do mês (BYMONTHDAY=-1)")
        << rule(QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1")) << "31/12/2027 12:00"
        << QStringList{"31/01/2028 12:00", "29/02/2028 12:00", "31/03/2028 12:00"};
    QTest::newRow("último dia útil do mês (BYSETPOS)")
        << rule(QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1")) << "29/01/2027 18:00"
        << QStringList{"26/02/2027 18:00", "31/03/2027 18:00", "30/04/2027 18:00"};
    // From Monday 04/01 the next step is that week's Wednesday, then a whole week is skipped: the
    // next is 18/01.
    QTest::newRow("a cada 2 semanas, segundas e quartas")
        << rule(QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE")) << "04/01/2027 07:30"
        << QStringList{"06/01/2027 07:30", "18/01/2027 07:30", "20/01/2027 07:30", "01/02/2027 07:30"};
    QTest::newRow("dias úteis")
        << rule(QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR")) << "31/12/2026 07:00"
        << QStringList{"01/01/2027 07:00", "04/01/2027 07:00", "05/01/2027 07:00"};
    QTest::newRow("março e setembro, dia 5")
        << rule(QStringLiteral("FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=5")) << "05/03/2027 09:00"
        << QStringList{"05/09/2027 09:00", "05/03/2028 09:00"};
    QTest::newRow("a cada 3 meses") << rule(QStringLiteral("FREQ=MONTHLY;INTERVAL=3")) << "10/11/2027 09:00"
                                    << QStringList{"10/02/2028 09:00", "10/05/2028 09:00"};
    // COUNT=3 counts the anchor, so only two steps follow before the end.
    QTest::newRow("COUNT esgotado") << rule(QStringLiteral("FREQ=DAILY;COUNT=3")) << "01/01/2027 08:00"
                                    << QStringList{"02/01/2027 08:00", "03/01/2027 08:00", "(fim)"};
    // An UNTIL given as a bare date covers that whole day, so 03/01 at 08:00 is still an
    // occurrence.
    QTest::newRow("UNTIL alcançado, o dia inteiro")
        << rule(QStringLiteral("FREQ=DAILY;UNTIL=20270103")) << "01/01/2027 08:00"
        << QStringList{"02/01/2027 08:00", "03/01/2027 08:00", "(fim)"};
    // An UNTIL at a local time equal to an occurrence keeps that occurrence.
    QTest::newRow("UNTIL alcançado, hora local")
        << rule(QStringLiteral("FREQ=WEEKLY;UNTIL=20270115T080000")) << "01/01/2027 08:00"
        << QStringList{"08/01/2027 08:00", "15/01/2027 08:00", "(fim)"};
    QTest::newRow("EXDATE pulado")
        << rule(QStringLiteral("FREQ=DAILY"), {"03/01/2027 08:00", "04/01/2027 08:00"}) << "01/01/2027 08:00"
        << QStringList{"02/01/2027 08:00", "05/01/2027 08:00"};
    // An excluded date still uses up one of the COUNT: of 01, 02 and 03/01 only 03/01 is left
    // after the anchor.
    QTest::newRow("EXDATE conta no COUNT")
        << rule(QStringLiteral("FREQ=DAILY;COUNT=3"), {"02/01/2027 08:00"}) << "01/01/2027 08:00"
        << QStringList{"03/01/2027 08:00", "(fim)"};
    // Minute steps carry over midnight and the change of year.
    QTest::newRow("a cada 5 minutos") << rule(QStringLiteral("FREQ=MINUTELY;INTERVAL=5")) << "31/12/2027 23:50"
                                      << QStringList{"31/12/2027 23:55", "01/01/2028 00:00", "01/01/2028 00:05"};
    QTest::newRow("a cada 7 horas") << rule(QStringLiteral("FREQ=HOURLY;INTERVAL=7")) << "01/01/2027 08:30"
                                    << QStringList{"01/01/2027 15:30", "01/01/2027 22:30", "02/01/2027 05:30"};
}

void TestRecurrence::stepsGiveTheDatesWrittenOut()
{
    QFETCH(StoredRule, regra);
    QFETCH(QString, ancora);
    QFETCH(QStringList, passos);
    const QDateTime anchor = at(ancora);
    QDateTime from = anchor;
    QStringList got;
    // Each step starts from the previous result but always from the same anchor.
    for (int i = 0; i < passos.size(); ++i) {
        from = nextOccurrence(regra, anchor, from);
        got << shown(from);
        // The loop stops at the first invalid step. Any entries after "(fim)" are left out of got,
        // which makes the comparison fail.
        if (!from.isValid())
            break;
    }
    QCOMPARE(got, passos);
}

// Every step, from each occurrence and from a moment between two, gives what walking
// libical's iterator from the anchor gives: a jump to a date lands on the anchor's
// series, for every kind of rule, decades after the anchor as on its first day.
void TestRecurrence::stepsAgreeWithLibicalsExpansion_data()
{
    // Each row has a rule, its anchor, and how many occurrences of libical's expansion to check
    // against.
    QTest::addColumn<StoredRule>("regra");
    QTest::addColumn<QString>("ancora");
    QTest::addColumn<int>("quantas");

    QTest::newRow("a cada 5 minutos") << rule(QStringLiteral("FREQ=MINUTELY;INTERVAL=5")) << "01/01/1999 00:00" << 3000;
    QTest::newRow("a cada 7 minutos") << rule(QStringLiteral("FREQ=MINUTELY;INTERVAL=7")) << "04/01/1999 09:03" << 2000;
    QTest::newRow("a cada hora, COUNT") << rule(QStringLiteral("FREQ=HOURLY;COUNT=300")) << "04/01/1999 09:03" << 300;
    QTest::newRow("a cada 7 horas") << rule(QStringLiteral("FREQ=HOURLY;INTERVAL=7")) << "07/01/1999 08:30" << 3000;
    QTest::newRow("a cada 3 dias") << rule(QStringLiteral("FREQ=DAILY;INTERVAL=3")) << "07/01/1999 08:30" << 2000;
    QTest::newRow("a cada 2 semanas, segundas e quartas")
        << rule(QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE")) << "04/01/1999 08:30" << 1500;
    QTest::newRow("segunda terça") << rule(QStringLiteral("FREQ=MONTHLY;BYDAY=2TU")) << "12/01/1999 08:30" << 600;
    QTest::newRow("31, mensal") << rule(ruleOfCode(4, {1999, 1, 31})) << "31/01/1999 08:30" << 600;
    QTest::newRow("30, mensal") << rule(ruleOfCode(4, {1999, 1, 30})) << "30/01/1999 08:30" << 600;
    QTest::newRow("a cada 5 meses, último dia útil")
        << rule(QStringLiteral("FREQ=MONTHLY;INTERVAL=5;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1")) << "29/01/1999 08:30" << 120;
    QTest::newRow("29 de fevereiro, anual") << rule(ruleOfCode(5, {2000, 2, 29})) << "29/02/2000 08:30" << 50;
    QTest::newRow("primeiro domingo de janeiro e julho")
        << rule(QStringLiteral("FREQ=YEARLY;BYMONTH=1,7;BYDAY=1SU")) << "03/01/1999 08:30" << 100;
    QTest::newRow("COUNT") << rule(QStringLiteral("FREQ=WEEKLY;BYDAY=TU,TH;COUNT=40")) << "05/01/1999 08:30" << 40;
    // Daily from 01/01/1999 to 30/06/2000 is 365 + 182 days = 547. The 23:59 end still takes the
    // 08:30 of the last day.
    QTest::newRow("UNTIL") << rule(QStringLiteral("FREQ=DAILY;UNTIL=20000630T235900")) << "01/01/1999 08:30" << 547;
    QTest::newRow("EXDATE")
        << rule(QStringLiteral("FREQ=WEEKLY"), {"12/01/1999 08:30", "19/01/1999 08:30", "06/01/2009 08:30"})
        << "05/01/1999 08:30" << 800;
}

void TestRecurrence::stepsAgreeWithLibicalsExpansion()
{
    QFETCH(StoredRule, regra);
    QFETCH(QString, ancora);
    QFETCH(int, quantas);
    const QDateTime anchor = at(ancora);
    // One occurrence more than quantas is asked for, so an unending rule also has its last checked
    // step. A rule that ends gives exactly quantas.
    const QList<QDateTime> walked = firstOccurrences(regra, anchor, quantas + 1);
    QVERIFY(walked.size() >= quantas);
    for (int i = 0; i + 1 < walked.size(); ++i) {
        // Half the gap between two consecutive occurrences, so the step is also tried from a
        // moment that is not an occurrence.
        const QDateTime between = walked[i].addSecs(walked[i].secsTo(walked[i + 1]) / 2);
        // From an occurrence the step must be strictly after it, and from the midpoint it must be
        // the same next occurrence.
        for (const QDateTime &from : {walked[i], between}) {
            const QDateTime step = nextOccurrence(regra, anchor, from);
            if (step != walked[i + 1])
                QFAIL(qPrintable(QStringLiteral("depois de %1: %2, a expansão dá %3")
                                     .arg(shown(from), shown(step), shown(walked[i + 1]))));
        }
    }
    // After the last one of a rule that ends, nothing.
    if (walked.size() == quantas)
        QVERIFY(!nextOccurrence(regra, anchor, walked.last()).isValid());
}

// The wall clock rules: across the nights the clocks change in Lisbon (28/03 and
// 31/10/2027) a weekly 08:30 stays 08:30, and a rule every 30 minutes keeps its
// half hours, whatever spec the values come in.
void TestRecurrence::stepsCrossSummerTimeOnTheWallClock()
{
    // The test needs the Europe/Lisbon zone in the system's zone data and fails here without it.
    const QTimeZone lisboa("Europe/Lisbon");
    QVERIFY(lisboa.isValid());
    const StoredRule weekly = rule(ruleOfCode(3, {2027, 3, 22}));
    const QDateTime anchor(QDate(2027, 3, 22), QTime(8, 30), lisboa);
    // The anchor and the moments carry the Lisbon zone rather than local time. A weekly step
    // across 28/03 still lands at 08:30.
    QDateTime t = nextOccurrence(weekly, anchor, anchor);
    QCOMPARE(shown(t), QStringLiteral("29/03/2027 08:30"));
    const QDateTime autumn(QDate(2027, 10, 25), QTime(8, 30), lisboa);
    // Stepping from a moment in the week before 31/10 gives 01/11 at 08:30, with the anchor still
    // in March.
    QCOMPARE(shown(nextOccurrence(weekly, anchor, autumn)), QStringLiteral("01/11/2027 08:30"));

    const StoredRule half = rule(QStringLiteral("FREQ=MINUTELY;INTERVAL=30"));
    const QDateTime start(QDate(2027, 1, 1), QTime(0, 0), lisboa);
    QStringList got;
    // Each result is assigned back to from, so every step starts where the last one landed. The
    // expected list keeps :00 and :30 on the wall clock through the hours of that night.
    for (QDateTime from(QDate(2027, 3, 28), QTime(0, 0), lisboa); got.size() < 4;)
        got << shown(from = nextOccurrence(half, start, from));
    QCOMPARE(got, (QStringList{"28/03/2027 00:30", "28/03/2027 01:00", "28/03/2027 01:30", "28/03/2027 02:00"}));
}

void TestRecurrence::occurrenceOrNot_data()
{
    QTest::addColumn<StoredRule>("regra");
    QTest::addColumn<QString>("ancora");
    QTest::addColumn<QString>("quando");
    QTest::addColumn<bool>("ocorre");
    // Every case but the last two uses the monthly rule anchored on the 31st. A moment counts only
    // if both date and time match an occurrence.
    const StoredRule mensal31 = rule(ruleOfCode(4, {2027, 1, 31}));
    QTest::newRow("a âncora") << mensal31 << "31/01/2027 08:30" << "31/01/2027 08:30" << true;
    QTest::newRow("o último dia de fevereiro") << mensal31 << "31/01/2027 08:30" << "28/02/2027 08:30" << true;
    QTest::newRow("outro dia") << mensal31 << "31/01/2027 08:30" << "27/02/2027 08:30" << false;
    QTest::newRow("outra hora") << mensal31 << "31/01/2027 08:30" << "28/02/2027 08:31" << false;
    // A moment before the anchor is never an occurrence, even if it falls on the right day.
    QTest::newRow("antes da âncora") << mensal31 << "31/01/2027 08:30" << "31/12/2026 08:30" << false;
    QTest::newRow("excluído") << rule(QStringLiteral("FREQ=DAILY"), {"02/01/2027 08:00"}) << "01/01/2027 08:00"
                              << "02/01/2027 08:00" << false;
    QTest::newRow("depois do COUNT") << rule(QStringLiteral("FREQ=DAILY;COUNT=2")) << "01/01/2027 08:00"
                                     << "03/01/2027 08:00" << false;
}

void TestRecurrence::occurrenceOrNot()
{
    QFETCH(StoredRule, regra);
    QFETCH(QString, ancora);
    QFETCH(QString, quando);
    QFETCH(bool, ocorre);
    QCOMPARE(isOccurrence(regra, at(ancora), at(quando)), ocorre);
}

void TestRecurrence::rulesThatCannotBeStepped_data()
{
    QTest::addColumn<QString>("regra");
    QTest::addColumn<bool>("aceita");
    // Each row gives a rule text and whether ruleProblem accepts it. The refused ones include
    // SECONDLY, BYSECOND and an hourly rule limited by weekday.
    QTest::newRow("vazia") << "" << false;
    QTest::newRow("texto qualquer") << "todo dia" << false;
    QTest::newRow("FREQ desconhecida") << "FREQ=SOMETIMES" << false;
    QTest::newRow("BYDAY inválido") << "FREQ=WEEKLY;BYDAY=XX" << false;
    QTest::newRow("a cada segundo") << "FREQ=SECONDLY" << false;
    QTest::newRow("BYSECOND") << "FREQ=MINUTELY;BYSECOND=10" << false;
    QTest::newRow("a cada hora, só às segundas") << "FREQ=HOURLY;BYDAY=MO" << false;
    QTest::newRow("a cada 5 minutos") << "FREQ=MINUTELY;INTERVAL=5;UNTIL=20270101T000000" << true;
    // UNTIL in UTC (trailing Z) is refused, while the same rule with a local-time UNTIL is
    // accepted.
    QTest::newRow("UNTIL em UTC") << "FREQ=DAILY;UNTIL=20270101T000000Z" << false;
    QTest::newRow("segunda terça") << "FREQ=MONTHLY;BYDAY=2TU" << true;
    QTest::newRow("minúsculas") << "freq=monthly;byday=2tu" << true;
    QTest::newRow("tudo junto") << "FREQ=MONTHLY;INTERVAL=2;BYDAY=MO,TU;BYSETPOS=1,-1;COUNT=10" << true;
}

void TestRecurrence::rulesThatCannotBeStepped()
{
    QFETCH(QString, regra);
    QFETCH(bool, aceita);
    const QString problem = ruleProblem(regra);
    QVERIFY2(problem.isEmpty() == aceita, qPrintable(problem));
    if (!aceita) {
        // A refused rule gives no next occurrence and an empty expansion, for the same anchor and
        // moment.
        QVERIFY(!nextOccurrence(rule(regra), at("01/01/2027 08:00"), at("01/01/2027 08:00")).isValid());
        QVERIFY(firstOccurrences(rule(regra), at("01/01/2027 08:00"), 3).isEmpty());
    }
}

void TestRecurrence::storedTextKeepsRuleAndExclusions()
{
    const StoredRule r = rule(QStringLiteral("FREQ=WEEKLY;BYDAY=MO"), {"11/01/2027 08:00", "18/01/2027 08:00"});
    const QString text = storedRuleText(r);
    // The stored text is the rule, a newline, then one EXDATE line with the exclusions
    // comma-separated as yyyyMMddTHHmmss.
    QCOMPARE(text, QStringLiteral("FREQ=WEEKLY;BYDAY=MO\nEXDATE:20270111T080000,20270118T080000"));
    const StoredRule back = parseStoredRule(text);
    QCOMPARE(back.rrule, r.rrule);
    QCOMPARE(back.exdates.size(), 2);
    QCOMPARE(shown(back.exdates[1]), QStringLiteral("18/01/2027 08:00"));
    // A leading "RRULE:" is accepted on parse and dropped from the stored rule.
    QCOMPARE(parseStoredRule(QStringLiteral("RRULE:FREQ=DAILY")).rrule, QStringLiteral("FREQ=DAILY"));
    // With no exclusions the stored text is the rule alone, with no EXDATE line.
    QCOMPARE(storedRuleText(parseStoredRule(QStringLiteral("FREQ=DAILY"))), QStringLiteral("FREQ=DAILY"));
}

void TestRecurrence::firstOccurrenceFromAMoment_data()
{
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("momento");
    QTest::addColumn<QString>("primeira");
    // firstOccurrenceFrom takes no anchor: the moment itself starts the series, and the result is
    // the first occurrence at or after it.
    QTest::newRow("segunda terça, de um dia 1") << "FREQ=MONTHLY;BYDAY=2TU" << "01/12/2026 08:00" << "08/12/2026 08:00";
    // A moment that is itself an occurrence is returned as is.
    QTest::newRow("segunda terça, no próprio dia") << "FREQ=MONTHLY;BYDAY=2TU" << "08/12/2026 08:00" << "08/12/2026 08:00";
    QTest::newRow("segunda terça, depois dela") << "FREQ=MONTHLY;BYDAY=2TU" << "09/12/2026 08:00" << "12/01/2027 08:00";
    QTest::newRow("a cada 2 semanas, de uma segunda") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE" << "04/01/2027 07:30"
                                                      << "04/01/2027 07:30";
    // The weeks begin on Monday: the Sunday's week is the first of the two, so the
    // next Monday is in the week left out.
    QTest::newRow("a cada 2 semanas, de um domingo") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE" << "03/01/2027 07:30"
                                                     << "11/01/2027 07:30";
    // A plain monthly rule has nothing to match other than the start, so the moment itself is the
    // first occurrence.
    QTest::newRow("mensal simples: o próprio dia") << "FREQ=MONTHLY;COUNT=3" << "31/01/2027 09:00" << "31/01/2027 09:00";
    QTest::newRow("último dia do mês") << "FREQ=MONTHLY;BYMONTHDAY=-1" << "10/02/2027 09:00" << "28/02/2027 09:00";
    // A moment past the UNTIL has no occurrence.
    QTest::newRow("depois do UNTIL") << "FREQ=DAILY;UNTIL=20261130" << "01/12/2026 08:00" << "(fim)";
}

void TestRecurrence::firstOccurrenceFromAMoment()
{
    QFETCH(QString, regra);
    QFETCH(QString, momento);
    QFETCH(QString, primeira);
    QCOMPARE(shown(firstOccurrenceFrom(regra, at(momento))), primeira);
}

// "&Excluir" on a stored reminder: the code's rule or the reminder's own, from the
// stored anchor while the stored date is one of its occurrences.
void TestRecurrence::reminderStepKeepsTheAnchor_data()
{
    // Each row gives the repetition code, the reminder's own rule, the stored anchor (ISO text,
    // empty if none), the stored date, the expected next date and the anchor to keep.
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("ancora");
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<QString>("proximo"); // "(fim)": the reminder is deleted
    QTest::addColumn<QString>("novaAncora");
    // With no stored anchor the stored date becomes the anchor.
    QTest::newRow("mensal do 31, sem âncora") << 4 << "" << "" << "31/01/2027 08:30" << "28/02/2027 08:30"
                                              << "2027-01-31T08:30:00";
    // From 28/02 the step goes back to 31/03, because the kept anchor still says the 31st.
    QTest::newRow("mensal do 31, de fevereiro volta ao 31") << 4 << "" << "2027-01-31T08:30:00" << "28/02/2027 08:30"
                                                            << "31/03/2027 08:30" << "2027-01-31T08:30:00";
    // 15/03 is not an occurrence of the series anchored on 31/01, so the stored date becomes the
    // new anchor and the step keeps the 15th.
    QTest::newRow("mensal, movido pelo usuário") << 4 << "" << "2027-01-31T08:30:00" << "15/03/2027 08:30"
                                                 << "15/04/2027 08:30" << "2027-03-15T08:30:00";
    QTest::newRow("anual de 29 de fevereiro") << 5 << "" << "2028-02-29T09:00:00" << "28/02/2031 09:00"
                                              << "29/02/2032 09:00" << "2028-02-29T09:00:00";
    QTest::newRow("diária") << 2 << "" << "" << "31/12/2027 07:00" << "01/01/2028 07:00" << "2027-12-31T07:00:00";
    QTest::newRow("personalizada") << 6 << "FREQ=MONTHLY;BYDAY=2TU" << "2027-01-12T08:30:00" << "09/02/2027 08:30"
                                   << "09/03/2027 08:30" << "2027-01-12T08:30:00";
    // After the last occurrence allowed by COUNT there is no next; the reminder is to be removed
    // and the anchor is empty.
    QTest::newRow("personalizada, depois do COUNT") << 6 << "FREQ=DAILY;COUNT=2" << "2027-01-01T08:00:00"
                                                    << "02/01/2027 08:00" << "(fim)" << "";
    // The next weekly date, 15/01, is past UNTIL 10/01, so the reminder is removed.
    QTest::newRow("personalizada, depois do UNTIL") << 6 << "FREQ=WEEKLY;UNTIL=20270110" << "" << "08/01/2027 08:00"
                                                    << "(fim)" << "";
    // A code that relies on the reminder's own rule, but has an empty rule, has nothing to step
    // and is removed.
    QTest::newRow("personalizada sem regra") << 6 << "" << "" << "08/01/2027 08:00" << "(fim)" << "";
    QTest::newRow("sem repetição") << 1 << "" << "" << "08/01/2027 08:00" << "(fim)" << "";
}

void TestRecurrence::reminderStepKeepsTheAnchor()
{
    QFETCH(int, codigo);
    QFETCH(QString, regra);
    QFETCH(QString, ancora);
    QFETCH(QString, gravado);
    QFETCH(QString, proximo);
    QFETCH(QString, novaAncora);
    const RepetitionStep step = stepRepetition(codigo, regra, ancora, at(gravado));
    // remove must be set exactly when no next date exists, and in that case next is invalid.
    QCOMPARE(step.remove, proximo == QLatin1String("(fim)"));
    QCOMPARE(shown(step.next), proximo);
    // The anchor is checked only for reminders that are kept.
    if (!step.remove)
        QCOMPARE(step.anchor, novaAncora);
}

QTEST_GUILESS_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
