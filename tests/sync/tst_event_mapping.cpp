// A reminder as a VEVENT resource: written anew, read back, and patched over an event
// another program wrote without losing what Avisora does not understand.
#include "sync/event_mapping.h"

#include <QRegularExpression>
#include <QTest>

using avisora::sync::ReminderFields;
using avisora::sync::readEvent;
using avisora::sync::writeEvent;

// Registering ReminderFields as a metatype lets it be a QTest data column, so roundTrip_data can
// add whole reminders as rows and roundTrip can fetch them with QFETCH.
Q_DECLARE_METATYPE(avisora::sync::ReminderFields)

namespace {

// Every read and write in this file is given this zone. The fixtures' local times are read in it,
// so an event at 17:00Z reads back as 14:00 on the same day in December 2026.
const QTimeZone kSaoPaulo("America/Sao_Paulo");
// A fixed time for every write, so the stamps can be checked exactly: LAST-MODIFIED comes back as
// 20261217T153000Z, and kNow.addSecs(120) gives ACKNOWLEDGED:20261217T153200Z.
const QDateTime kNow(QDate(2026, 12, 17), QTime(15, 30), QTimeZone::utc());

// An event as a phone's calendar writes it: an attendee, a location, properties of its
// own, an hour-long meeting with two alarms (a display 15 minutes before, a sound an
// hour before), the second with a property of its own.
const QByteArray kForeign =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Outro Programa//PT\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:America/Sao_Paulo\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0300\r\nTZOFFSETTO:-0300\r\n"
    "TZNAME:-03\r\nDTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:telefone-42@exemplo\r\nDTSTAMP:20261201T100000Z\r\nLAST-MODIFIED:20261201T100000Z\r\n"
    "SEQUENCE:3\r\nDTSTART;TZID=America/Sao_Paulo:20261222T140000\r\n"
    "DTEND;TZID=America/Sao_Paulo:20261222T150000\r\nSUMMARY:Reunião de orçamento\r\n"
    "LOCATION:Sala 3\r\nATTENDEE;CN=Bia;PARTSTAT=ACCEPTED:mailto:bia@exemplo.org\r\n"
    "CATEGORIES:Trabalho\r\nX-OUTRO-COR:#ff8800\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Reunião\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nX-OUTRO-SOM:sino\r\nEND:VALARM\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// Every reminder gets the same uid, so newEventShape can look for its UID line. From the rows and
// checks below, repeticao 1 means no repetition, 2 daily, 3 weekly (FREQ=WEEKLY), 4 monthly
// (FREQ=MONTHLY) and 5 yearly (FREQ=YEARLY).
ReminderFields reminder(QDate data, QTime hora, const QString &texto, int repeticao = 1)
{
    ReminderFields r;
    r.uid = QStringLiteral("0f8e2c1a-5b7d-4e3f-9a6b-2c4d6e8f0a1b");
    r.data = data;
    r.hora = hora;
    r.texto = texto;
    r.repeticao = repeticao;
    return r;
}

// The unfolded content lines of the event's parts that are not Avisora's own.
QStringList foreignLines(const QByteArray &text)
{
    QString unfolded = QString::fromUtf8(text);
    // Folded content lines continue after a CRLF followed by a space. Removing that sequence joins
    // them, so a long line folded at a different place still compares equal.
    unfolded.replace(QStringLiteral("\r\n "), QString());
    // These are the properties writeEvent may change. Any other line must come out exactly as it
    // went in, whether it is UID, LOCATION, ATTENDEE, X- properties or the alarms' ACTION and
    // TRIGGER. The pattern also drops the VTIMEZONE's DTSTART and each alarm's DESCRIPTION.
    static const QRegularExpression ours(QStringLiteral(
        "^(DTSTAMP|LAST-MODIFIED|SEQUENCE|DTSTART|DTEND|SUMMARY|DESCRIPTION|RRULE|ACKNOWLEDGED)[;:]"));
    QStringList out;
    // SkipEmptyParts drops the empty piece after the final CRLF. The list keeps its order, so the
    // comparison also checks that the kept lines stay in the same order.
    for (const QString &line : unfolded.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!ours.match(line).hasMatch())
            out << line;
    return out;
}

// Counts non-overlapping occurrences of the byte sequence, used to check how many ACKNOWLEDGED,
// RRULE or VEVENT lines a write produced.
int count(const QByteArray &text, const QByteArray &what)
{
    return text.count(what);
}

} // namespace

class TestEventMapping : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void newEventShape();
    void alarmTime_data();
    void alarmTime();
    void foreignEventKeepsWhatItDoesNotShow_data();
    void foreignEventKeepsWhatItDoesNotShow();
    void ruleItCannotShowIsKept();
    void acknowledged();
    void notAnEvent_data();
    void notAnEvent();
};

// The rows cover each repeticao from 1 to 5, a multi-line text with CRLFs and a blank line,
// semicolons and commas (which iCalendar text escapes), the 31st of a month and a 2018 date inside
// São Paulo's summer time.
void TestEventMapping::roundTrip_data()
{
    QTest::addColumn<ReminderFields>("r");
    QTest::newRow("sem repetição, uma linha") << reminder(QDate(2026, 12, 25), QTime(18, 0), QStringLiteral("Ceia de Natal"));
    QTest::newRow("diária, várias linhas")
        << reminder(QDate(2027, 1, 5), QTime(7, 30), QStringLiteral("Remédio\r\n2 comprimidos\r\n\r\ncom água"), 2);
    QTest::newRow("semanal, acentos e vírgulas")
        << reminder(QDate(2027, 3, 1), QTime(9, 15), QStringLiteral("Feira; pão, café; açúcar"), 3);
    QTest::newRow("mensal no dia 31") << reminder(QDate(2027, 1, 31), QTime(23, 59), QStringLiteral("Aluguel"), 4);
    QTest::newRow("anual, no horário de verão de 2018")
        << reminder(QDate(2018, 11, 4), QTime(8, 30), QStringLiteral("Aniversário"), 5);
}

void TestEventMapping::roundTrip()
{
    QFETCH(ReminderFields, r);
#ifdef _WIN32
    // Wine's zone for São Paulo lacks the summer times of past years (as for
    // tst_icalendar in tools/windows.sh): a time inside one comes back an hour off.
    if (QByteArray(QTest::currentDataTag()).contains("verão"))
        QSKIP("Wine's zone data for America/Sao_Paulo lack its summer time of 2018");
#endif
    // An empty existing text makes writeEvent build a new event rather than patch one.
    const QByteArray text = writeEvent(r, {}, kSaoPaulo, kNow);
    QString error;
    // readEvent returns something testable as false and fills the error text when it rejects the
    // input. The QVERIFY2 below prints that text.
    const auto back = readEvent(text, kSaoPaulo, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(back->reminder.uid, r.uid);
    QVERIFY(back->reminder.sameContent(r));
    // lastModified comes from the now given to the write, not from the moment of the read.
    QCOMPARE(back->lastModified, kNow);
    // Written over itself unchanged, it reads the same.
    const auto again = readEvent(writeEvent(r, text, kSaoPaulo, kNow.addSecs(60)), kSaoPaulo);
    QVERIFY(again && again->reminder.sameContent(r));
    // The second write moves lastModified by those 60 s, even though the content is the same.
    QCOMPARE(again->lastModified, kNow.addSecs(60));
}

void TestEventMapping::newEventShape()
{
    // The text has a line break, so the two fields differ. SUMMARY gets only the first line,
    // "Ceia", and DESCRIPTION gets the whole text with the break escaped as \n.
    const QByteArray text = writeEvent(reminder(QDate(2026, 12, 25), QTime(18, 0), QStringLiteral("Ceia\r\nna casa da vó"), 5),
                                       {}, kSaoPaulo, kNow);
    QVERIFY(text.contains("UID:0f8e2c1a-5b7d-4e3f-9a6b-2c4d6e8f0a1b\r\n"));
    // The start is written as local time with a TZID, not converted to UTC: 18:00 stays 18:00.
    QVERIFY(text.contains("DTSTART;TZID=America/Sao_Paulo:20261225T180000\r\n"));
    // A new event carries its own VTIMEZONE for the TZID it uses.
    QVERIFY(text.contains("BEGIN:VTIMEZONE\r\nTZID:America/Sao_Paulo\r\n"));
    QVERIFY(text.contains("SUMMARY:Ceia\r\n"));
    QVERIFY(text.contains("DESCRIPTION:Ceia\\nna casa da vó\r\n"));
    // repeticao 5 becomes a yearly rule.
    QVERIFY(text.contains("RRULE:FREQ=YEARLY\r\n"));
    QVERIFY(text.contains("BEGIN:VALARM\r\nACTION:DISPLAY\r\n"));
    // acknowledged defaults to false, and then no ACKNOWLEDGED line is written at all.
    QVERIFY(!text.contains("ACKNOWLEDGED"));
    QCOMPARE(count(text, "BEGIN:VEVENT"), 1);
}

// The event below runs 17:00Z–18:00Z, which is 14:00–15:00 in São Paulo. The reminder's time is
// when its earliest alarm fires.
void TestEventMapping::alarmTime_data()
{
    QTest::addColumn<QByteArray>("alarms");
    QTest::addColumn<QTime>("hora");
    // With no alarm, the reminder's time is the start, 14:00.
    QTest::newRow("sem alarme: o início") << QByteArray() << QTime(14, 0);
    QTest::newRow("15 minutos antes") << QByteArray("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n")
                                      << QTime(13, 45);
    // Alarms at 13:45 and 13:00: the earlier one wins.
    QTest::newRow("dois alarmes: o primeiro a tocar")
        << QByteArray("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
                      "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n")
        << QTime(13, 0);
    // RELATED=END counts from DTEND: 15:00 − 10 min = 14:50.
    QTest::newRow("relativo ao fim") << QByteArray("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT10M\r\nEND:VALARM\r\n")
                                     << QTime(14, 50);
    // An absolute UTC trigger: 16:30Z is 13:30 local.
    QTest::newRow("em UTC, absoluto")
        << QByteArray("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20261222T163000Z\r\nEND:VALARM\r\n")
        << QTime(13, 30);
    // 14:00 − 90 s is 13:58:30, and the seconds are dropped.
    QTest::newRow("segundos descartados") << QByteArray("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT90S\r\nEND:VALARM\r\n")
                                          << QTime(13, 58);
}

void TestEventMapping::alarmTime()
{
    QFETCH(QByteArray, alarms);
    QFETCH(QTime, hora);
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//PT\r\nBEGIN:VEVENT\r\nUID:x\r\n"
                            "DTSTAMP:20261201T100000Z\r\nDTSTART:20261222T170000Z\r\nDTEND:20261222T180000Z\r\n"
                            "SUMMARY:Dentista\r\n"
                            + alarms + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    QString error;
    const auto r = readEvent(text, kSaoPaulo, &error);
    QVERIFY2(r, qPrintable(error));
    QCOMPARE(r->reminder.data, QDate(2026, 12, 22));
    QCOMPARE(r->reminder.hora, hora);
    QCOMPARE(r->reminder.texto, QStringLiteral("Dentista"));
    // The event has no LAST-MODIFIED, so lastModified falls back to its DTSTAMP.
    QCOMPARE(r->lastModified, QDateTime(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc()));
}

void TestEventMapping::foreignEventKeepsWhatItDoesNotShow_data()
{
    // Which fields the user changes before the foreign event is written back.
    QTest::addColumn<QString>("change"); // "nada", "texto", "hora", "repeticao", "tudo"
    QTest::newRow("nada mudou") << QStringLiteral("nada");
    QTest::newRow("texto novo") << QStringLiteral("texto");
    QTest::newRow("adiado um dia e meia hora") << QStringLiteral("hora");
    QTest::newRow("passa a semanal") << QStringLiteral("repeticao");
    QTest::newRow("tudo mudou e foi atendido") << QStringLiteral("tudo");
}

void TestEventMapping::foreignEventKeepsWhatItDoesNotShow()
{
    QFETCH(QString, change);
    const auto read = readEvent(kForeign, kSaoPaulo);
    QVERIFY(read);
    ReminderFields r = read->reminder;
    QCOMPARE(r.uid, QStringLiteral("telefone-42@exemplo"));
    // The reminder time is 13:00 on the 22nd: the 14:00 start minus the one-hour AUDIO alarm, the
    // earlier of the two.
    QCOMPARE(QDateTime(r.data, r.hora), QDateTime(QDate(2026, 12, 22), QTime(13, 0))); // the earliest alarm
    const bool all = change == QLatin1String("tudo");
    if (all || change == QLatin1String("texto"))
        r.texto = QStringLiteral("Reunião adiada\r\nlevar o relatório");
    if (all || change == QLatin1String("hora")) {
        r.data = r.data.addDays(1);
        r.hora = r.hora.addSecs(30 * 60);
    }
    if (all || change == QLatin1String("repeticao"))
        r.repeticao = 3;
    // Only the "tudo" row marks the reminder acknowledged, and only that row expects ACKNOWLEDGED
    // lines.
    r.acknowledged = all;

    // Passing kForeign as the existing text makes writeEvent patch that event instead of building
    // a new one.
    const QByteArray written = writeEvent(r, kForeign, kSaoPaulo, kNow);
    // The TRIGGER lines are among the unchanged lines, so moving the reminder must shift the
    // event's start and end, never the alarm offsets.
    QCOMPARE(foreignLines(written), foreignLines(kForeign));
    const auto back = readEvent(written, kSaoPaulo);
    QVERIFY(back);
    QVERIFY(back->reminder.sameContent(r));
    QCOMPARE(back->reminder.uid, r.uid);
    // SEQUENCE goes from 3 to 4 in every row, including "nada", where nothing changed.
    QVERIFY(written.contains("SEQUENCE:4\r\n"));
    QVERIFY(written.contains("LAST-MODIFIED:20261217T153000Z\r\n"));
    // The meeting keeps its hour and each alarm its offset: start and end move together.
    const bool moved = all || change == QLatin1String("hora");
    QVERIFY(written.contains(moved ? "DTSTART;TZID=America/Sao_Paulo:20261223T143000\r\n"
                                   : "DTSTART;TZID=America/Sao_Paulo:20261222T140000\r\n"));
    QVERIFY(written.contains(moved ? "DTEND;TZID=America/Sao_Paulo:20261223T153000\r\n"
                                   : "DTEND;TZID=America/Sao_Paulo:20261222T150000\r\n"));
    // When the text is untouched, the foreign SUMMARY stays and no DESCRIPTION repeating it is
    // added.
    if (change == QLatin1String("nada") || change == QLatin1String("hora")) {
        QVERIFY(written.contains("SUMMARY:Reunião de orçamento\r\n"));
        QVERIFY(!written.contains("DESCRIPTION:Reunião de orçamento"));
    }
    // A weekly rule appears only when repeticao was set to 3. The foreign event had none.
    QCOMPARE(written.contains("RRULE:FREQ=WEEKLY"), all || change == QLatin1String("repeticao"));
    // The count is two in "tudo", where the event has two alarms. acknowledged() expects one in a
    // new event with its single alarm.
    QCOMPARE(count(written, "ACKNOWLEDGED:20261217T153000Z\r\n"), all ? 2 : 0);
}

void TestEventMapping::ruleItCannotShowIsKept()
{
    QByteArray text = kForeign;
    // Two rules at once: no repetition a reminder has.
    text.replace("CATEGORIES:Trabalho\r\n",
                 "CATEGORIES:Trabalho\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\n");
    const auto read = readEvent(text, kSaoPaulo);
    QVERIFY(read);
    // Such an event reads as repeticao 1, no repetition.
    QCOMPARE(read->reminder.repeticao, 1);
    ReminderFields r = read->reminder;
    r.texto = QStringLiteral("Outro texto");
    const QByteArray written = writeEvent(r, text, kSaoPaulo, kNow);
    // Only the text changed, so both rules survive. The first comes back with COUNT before BYDAY,
    // so it is kept by meaning, not byte for byte. RRULE lines are outside foreignLines'
    // comparison, which is why they are checked here.
    QVERIFY(written.contains("RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO\r\n"));
    QVERIFY(written.contains("RRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\n"));
    // Only a repetition the user chose here replaces it.
    r.repeticao = 4;
    // With repeticao 4 chosen, both foreign rules give way to a single plain monthly rule.
    const QByteArray monthly = writeEvent(r, text, kSaoPaulo, kNow);
    QCOMPARE(count(monthly, "RRULE:"), 1);
    QVERIFY(monthly.contains("RRULE:FREQ=MONTHLY\r\n"));
}

void TestEventMapping::acknowledged()
{
    ReminderFields r = reminder(QDate(2026, 12, 25), QTime(18, 0), QStringLiteral("Ceia"));
    const QByteArray first = writeEvent(r, {}, kSaoPaulo, kNow);
    r.acknowledged = true;
    // The acknowledgement is stamped with this write's now, kNow plus 120 s.
    const QByteArray acted = writeEvent(r, first, kSaoPaulo, kNow.addSecs(120));
    QCOMPARE(count(acted, "ACKNOWLEDGED:20261217T153200Z\r\n"), 1);
    // Acted on again later: one ACKNOWLEDGED, the latest.
    const QByteArray again = writeEvent(r, acted, kSaoPaulo, kNow.addDays(1));
    QCOMPARE(count(again, "ACKNOWLEDGED:"), 1);
    QVERIFY(again.contains("ACKNOWLEDGED:20261218T153000Z\r\n"));
}

void TestEventMapping::notAnEvent_data()
{
    QTest::addColumn<QByteArray>("text");
    // Each row below must be rejected, with a non-empty error.
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("não é iCalendar") << QByteArray("<html>erro</html>");
    // A calendar holding only a VTODO has no VEVENT to read.
    QTest::newRow("só uma tarefa") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VTODO\r\nUID:t\r\n"
                                                 "DTSTAMP:20261201T100000Z\r\nDUE:20261222T170000Z\r\nSUMMARY:x\r\n"
                                                 "END:VTODO\r\nEND:VCALENDAR\r\n");
    // A VEVENT without DTSTART gives no date for the reminder.
    QTest::newRow("evento sem início") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:e\r\n"
                                                     "DTSTAMP:20261201T100000Z\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // A well-formed event starting in 2051 is also expected to be refused.
    QTest::newRow("em 2051") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:e\r\n"
                                           "DTSTAMP:20261201T100000Z\r\nDTSTART:20510101T120000Z\r\nSUMMARY:x\r\n"
                                           "END:VEVENT\r\nEND:VCALENDAR\r\n");
}

void TestEventMapping::notAnEvent()
{
    QFETCH(QByteArray, text);
    QString error;
    QVERIFY(!readEvent(text, kSaoPaulo, &error));
    QVERIFY(!error.isEmpty());
}

// Builds a main() with a non-GUI application object that runs the slots of TestEventMapping.
QTEST_GUILESS_MAIN(TestEventMapping)
#include "tst_event_mapping.moc"
