// iCalendar text: round trips, files of the shapes other calendars write, broken files.
#include "exchange/icalendar.h"
#include "reminders/recurrence.h"

#include <QProcess>
#include <QTemporaryDir>

#include <QFile>
#include <QTest>

using avisora::ical::Entry;
using avisora::ical::readCalendar;
using avisora::ical::writeCalendar;

// Registering these list types with QMetaType lets them serve as QTest data columns and be read
// back with QFETCH in the realWorld, pastEvents and rulesAndUidsRead rows.
Q_DECLARE_METATYPE(QList<Entry>)
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// Every test reads and writes in this zone, so the expected local times below come from it: in
// December 2026 it is UTC-3, so DTSTART:20261201T100000Z becomes 07:00 and 20261218T183000Z
// becomes 15:30.
const QTimeZone kSaoPaulo("America/Sao_Paulo");
// A fixed DTSTAMP makes the written text the same on every run, so writtenShape can look for
// DTSTAMP:20261201T120000Z literally.
const QDateTime kStamp(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());

// Reads a whole fixture file by name from the AVISORA_FIXTURES directory. qFatal stops the entire
// test run, not just one row, so a missing file cannot pass as an empty calendar.
QByteArray fixture(const char *name)
{
    // AVISORA_FIXTURES must expand to a string literal, because it is joined to "/%1" at compile
    // time.
    QFile file(QStringLiteral(AVISORA_FIXTURES "/%1").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s is missing", name);
    return file.readAll();
}

// Builds an Entry with codigo 0 and its other fields empty. repeticao 1 means no repetition, and
// the roundTrip rows use 2 daily, 3 weekly, 4 monthly, 5 yearly and 6 for a custom rule held in
// regra.
Entry entry(QDate data, QTime hora, const QString &texto, int repeticao = 1, const QString &regra = {})
{
    return {data, hora, texto, repeticao, 0, {}, regra, {}};
}

QByteArray calendar(const QList<QByteArray> &lines)
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//PT\r\n";
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out + "END:VCALENDAR\r\n";
}

} // namespace

namespace QTest {
// Without this specialisation a failed QCOMPARE on Entry would print nothing useful. The text is
// cut to 60 characters, and the string is copied with qstrdup because QTest frees it with
// delete[].
template <>
char *toString(const Entry &e)
{
    return qstrdup(QStringLiteral("%1 %2 rep %3 \"%4\" uid %5 regra %6 ancora %7")
                       .arg(e.data.toString(Qt::ISODate), e.hora.toString(QStringLiteral("HH:mm")))
                       .arg(e.repeticao)
                       .arg(e.texto.left(60), e.uid, e.regra, e.ancora)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Each slot named X_data fills the rows that the slot X then runs once per row.
class TestICalendar : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void writtenShape();
    void zoneLibicalLacks();
    void realWorld_data();
    void realWorld();
    void broken_data();
    void broken();
    void pastEvents_data();
    void pastEvents();
    void backupKeepsPastReminders();
    void rulesAndUidsRead_data();
    void rulesAndUidsRead();
    void exactRulesWritten_data();
    void exactRulesWritten();
    void sameOccurrencesEverywhere();
};

// Rows cover what the text field must survive (CRLF, trailing and leading spaces, commas,
// semicolons, backslashes, tabs, emoji, folding), the 1999 to 2050 date range at both ends, and
// every repetition code, including custom rules.
void TestICalendar::roundTrip_data()
{
    QTest::addColumn<Entry>("original");
    const QDate d(2026, 12, 25);
    const QTime t(18, 0);
    QTest::newRow("sem repetição") << entry(d, t, QStringLiteral("Ceia de Natal"), 1);
    QTest::newRow("diária") << entry(d, t, QStringLiteral("Remédio"), 2);
    QTest::newRow("semanal") << entry(d, t, QStringLiteral("Feira"), 3);
    QTest::newRow("mensal") << entry(QDate(2027, 1, 31), QTime(8, 5), QStringLiteral("Aluguel"), 4);
    QTest::newRow("anual") << entry(QDate(2028, 2, 29), QTime(0, 0), QStringLiteral("Aniversário"), 5);
    QTest::newRow("acentos, vírgulas, ponto e vírgula, linhas")
        << entry(d, t, QStringLiteral("Reunião: pauta, atas; orçamento\r\nSala 3, 2º andar\r\n\r\nLevar \\ café"), 3);
    QTest::newRow("primeira linha vazia") << entry(d, t, QStringLiteral("\r\nsegunda linha"), 1);
    // Builds a text of exactly 1023 characters, the longest one kept whole: realWorld shows 1100
    // characters being cut to 1023.
    QString longo;
    while (longo.size() < 1023)
        longo += QStringLiteral("ação, ");
    longo.truncate(1023);
    QTest::newRow("1023 caracteres") << entry(d, t, longo, 1);
    QTest::newRow("primeiro minuto") << entry(QDate(1999, 1, 1), QTime(0, 0), QStringLiteral("início"), 1);
    QTest::newRow("último minuto") << entry(QDate(2050, 12, 31), QTime(23, 59), QStringLiteral("fim"), 1);
    // The row name marks this local time as falling in summer time, so its UTC offset is not the
    // -3 used in December 2026, and the round trip must carry the zone's offset history.
    QTest::newRow("horário de verão de 2018") << entry(QDate(2018, 1, 10), QTime(9, 30), QStringLiteral("verão"), 1);
    QTest::newRow("primeira linha termina em espaço") << entry(d, t, QStringLiteral("Dentista \r\nàs 15h"), 1);
    QTest::newRow("espaços no começo e no fim das linhas")
        << entry(d, t, QStringLiteral("  recuo\r\nfim  \r\n  os dois  "), 1);
    QTest::newRow("como a janela grava (CR LF no fim)") << entry(d, t, QStringLiteral("Dentista\r\n"), 1);
    QTest::newRow("duas linhas e CR LF no fim") << entry(d, t, QStringLiteral("Dentista\r\nàs 15h\r\n"), 1);
    QTest::newRow("só espaços") << entry(d, t, QStringLiteral("   "), 1);
    QTest::newRow("primeira linha só de espaços") << entry(d, t, QStringLiteral("   \r\nabc"), 1);
    QTest::newRow("só uma quebra de linha") << entry(d, t, QStringLiteral("\r\n"), 1);
    QTest::newRow("tabulação") << entry(d, t, QStringLiteral("\tcom\ttabs\t"), 1);
    // More than 600 characters of words force the written line to be folded many times. Every fold
    // that lands after a space must keep that space when the line is unfolded.
    QString dobras;
    while (dobras.size() < 600)
        dobras += QStringLiteral("palavra ");
    QTest::newRow("linha longa que se dobra em espaços") << entry(d, t, dobras, 1);
    // The 70 'a' characters push the multi-byte emoji and é close to the fold width, so a fold
    // that splits bytes inside a UTF-8 sequence must still join back into the same characters.
    QTest::newRow("emoji e acentos na dobra")
        << entry(d, t, QString(70, u'a') + QStringLiteral("😀é 😀 ") + QString(70, u'b'), 1);
    // Days 30 and 29 do not occur in every month; exactRulesWritten shows the exact month-end
    // rules these codes are written as, and here they must read back as plain code 4.
    QTest::newRow("mensal do dia 30") << entry(QDate(2027, 1, 30), QTime(8, 0), QStringLiteral("Dia 30"), 4);
    QTest::newRow("mensal do dia 29") << entry(QDate(2027, 1, 29), QTime(8, 0), QStringLiteral("Dia 29"), 4);
    QTest::newRow("personalizada: segunda terça")
        << entry(QDate(2027, 1, 12), QTime(8, 30), QStringLiteral("Condomínio"), 6, QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
    // A stored custom rule can carry exclusions after a newline as EXDATE, and its UNTIL is in
    // local time without a Z.
    QTest::newRow("personalizada: até, com exclusões")
        << entry(QDate(2027, 1, 4), QTime(7, 30), QStringLiteral("Academia"), 6,
                 QStringLiteral("FREQ=WEEKLY;UNTIL=20270630T235959;INTERVAL=2;BYDAY=MO,WE\nEXDATE:20270118T073000"));
    QTest::newRow("personalizada: último dia útil, 6 vezes")
        << entry(QDate(2027, 1, 29), QTime(18, 0), QStringLiteral("Relatório"), 6,
                 QStringLiteral("FREQ=MONTHLY;COUNT=6;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"));
}

// Only the copy that is written gets codigo 42. The read entry must equal original, which keeps
// codigo 0 and the set uid, so the UID carries the identity through the file.
void TestICalendar::roundTrip()
{
    QFETCH(Entry, original);
    original.uid = QStringLiteral("6f1c2a90-3b7d-4e55-9a0e-2d4c8b7f1e03");
    Entry stored = original;
    stored.codigo = 42;
    const QByteArray text = writeCalendar({stored}, kSaoPaulo, kStamp);
    const auto back = readCalendar(text, kSaoPaulo);
    // A faithful round trip must give neither an error nor any note: a warning here means the
    // writer produced something the reader only half understands.
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QVERIFY2(back.notes.isEmpty(), qPrintable(back.notes.join(u'\n')));
    QCOMPARE(back.entries.size(), 1);
    QCOMPARE(back.entries.first(), original);
}

// Two entries: a weekly one with two lines of text and a one-off. The checks show that SUMMARY
// takes the first line and DESCRIPTION the whole text with \n escaped, that an empty uid is
// written as lembrete-<codigo>@avisora, and that each event gets a display alarm at its start.
void TestICalendar::writtenShape()
{
    const QByteArray text = writeCalendar({{QDate(2026, 12, 25), QTime(18, 0), QStringLiteral("Ceia\r\nlevar vinho"), 3, 7, {}, {}, {}},
                                           {QDate(2026, 12, 31), QTime(23, 0), QStringLiteral("Réveillon"), 1, 8, {}, {}, {}}},
                                          kSaoPaulo, kStamp);
    QString unfolded = QString::fromUtf8(text);
    // Removing CRLF followed by a space undoes iCalendar line folding, so the checks do not depend
    // on where the writer folded.
    unfolded.replace(QStringLiteral("\r\n "), QString());
    for (const char *expected : {"BEGIN:VTIMEZONE\r\nTZID:America/Sao_Paulo\r\n",
                                 "DTSTART;TZID=America/Sao_Paulo:20261225T180000\r\n",
                                 "SUMMARY:Ceia\r\n", "DESCRIPTION:Ceia\\nlevar vinho\r\n",
                                 "RRULE:FREQ=WEEKLY\r\n", "UID:lembrete-7@avisora\r\n",
                                 "UID:lembrete-8@avisora\r\n", "ACTION:DISPLAY\r\n", "TRIGGER:PT0S\r\n",
                                 "DTSTAMP:20261201T120000Z\r\n"})
        QVERIFY2(unfolded.contains(QString::fromUtf8(expected)), expected);
    QCOMPARE(unfolded.count(QStringLiteral("BEGIN:VEVENT")), 2);
    QCOMPARE(unfolded.count(QStringLiteral("BEGIN:VALARM")), 2);
    // Counting only after END:VTIMEZONE leaves out the zone's own summer-time RRULEs; just the
    // weekly entry has one, so the count is 1.
    QCOMPARE(unfolded.mid(unfolded.indexOf(QStringLiteral("END:VTIMEZONE"))).count(QStringLiteral("RRULE")), 1);
}

// A zone libical has no data for is written in UTC, and still reads back the same.
void TestICalendar::zoneLibicalLacks()
{
    // A fixed offset with no zone name cannot be named in a TZID, so the writer falls back to UTC:
    // 18:00 at -3 is written as 21:00Z.
    const QTimeZone fixed = QTimeZone(-3 * 3600);
    Entry e = entry(QDate(2026, 12, 25), QTime(18, 0), QStringLiteral("Ceia"), 5);
    e.uid = QStringLiteral("ceia@avisora");
    const QByteArray text = writeCalendar({e}, fixed, kStamp);
    QVERIFY(text.contains("DTSTART:20261225T210000Z"));
    QVERIFY(!text.contains("VTIMEZONE"));
    const auto back = readCalendar(text, fixed);
    // Reading with the same fixed zone turns 21:00Z back into 18:00 and keeps the uid, so the
    // entry comes back whole.
    QCOMPARE(back.entries, QList<Entry>{e});
}

// Expected entries have empty uids, because realWorld clears the uids it reads. Each expected note
// only has to be contained in the note at the same position.
void TestICalendar::realWorld_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<Entry>>("expected");
    QTest::addColumn<QStringList>("notes"); // a piece of each note, in order

    // UTC times from the file are converted to São Paulo local time.
    QTest::newRow("UTC, como o Google exporta")
        << fixture("utc.ics")
        << QList<Entry>{entry(QDate(2026, 12, 15), QTime(10, 0), QStringLiteral("Dentista\r\nLevar os exames")),
                        entry(QDate(2026, 12, 31), QTime(23, 30), QStringLiteral("Ano novo em Lisboa"))}
        << QStringList{};
    QTest::newRow("TZID com VTIMEZONE do Outlook; TZID sem VTIMEZONE")
        << fixture("tzid.ics")
        << QList<Entry>{entry(QDate(2026, 7, 10), QTime(11, 0), QStringLiteral("Reunião de verão")),
                        entry(QDate(2026, 12, 15), QTime(6, 0), QStringLiteral("Reunião de inverno")),
                        entry(QDate(2026, 7, 10), QTime(10, 0), QStringLiteral("Fuso sem VTIMEZONE"))}
        << QStringList{};
    // Date-only values become 00:00. Events outside 1999 to 2050 are skipped, each with a note
    // giving the line of its BEGIN and its summary.
    QTest::newRow("flutuante, dia inteiro, fora de 1999 a 2050")
        << fixture("floating.ics")
        << QList<Entry>{entry(QDate(2026, 12, 24), QTime(20, 0), QStringLiteral("Ceia")),
                        entry(QDate(2026, 12, 25), QTime(0, 0), QStringLiteral("Natal"), 5)}
        << QStringList{QStringLiteral("linha 18 («Antes de 1999»): 31/12/1998 23:59 fora de 1999 a 2050; ignorado"),
                       QStringLiteral("linha 24 («Depois de 2050»): 01/01/2051 00:00 fora de 1999 a 2050; ignorado")};
    // A task without a due time is skipped with a note, while the journal entry produces neither
    // an entry nor a note.
    QTest::newRow("VTODO com DUE; sem DUE; VJOURNAL")
        << fixture("vtodo.ics")
        << QList<Entry>{entry(QDate(2026, 12, 20), QTime(14, 0), QStringLiteral("Pagar o aluguel"))}
        << QStringList{QStringLiteral("linha 11 («Sem prazo»): sem DUE; ignorado")};
    // Rules are kept as code 6 with the rule text, except a plain weekly rule, which becomes code
    // 3. UNTIL comes back in local time.
    QTest::newRow("regras de repetição: as que libical percorre ficam")
        << fixture("rrule.ics")
        << QList<Entry>{entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Aula"), 6, QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE")),
                        entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Remédio"), 6, QStringLiteral("FREQ=DAILY;INTERVAL=2")),
                        entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Parcela"), 6, QStringLiteral("FREQ=MONTHLY;COUNT=3")),
                        entry(QDate(2026, 12, 8), QTime(9, 0), QStringLiteral("Feira"), 3),
                        entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Até o fim do ano"), 6,
                              QStringLiteral("FREQ=DAILY;UNTIL=20261231T205959"))}
        << QStringList{};
    QTest::newRow("linhas dobradas, escapes, UTF-8 partido na dobra")
        << fixture("folded.ics")
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30),
                              QStringLiteral("Confraternização da firma\r\nLevar: vinho, queijo; pão.\r\n"
                                             "Confirmar com a Ana até sexta."))}
        << QStringList{};
    // 1100 characters are cut to 1023 with a note, and the event is still imported.
    QString longo(1100, u'x');
    QTest::newRow("texto longo demais")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261218T183000Z", "SUMMARY:" + longo.toUtf8(), "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30), QString(1023, u'x'))}
        << QStringList{QStringLiteral("texto de 1100 caracteres cortado em 1023")};
    // The SUMMARY lacks the trailing space of the description's first line, so the description
    // wins and the text keeps "Dentista " with its space; roundTrip's row "primeira linha termina
    // em espaço" writes exactly this shape.
    QTest::newRow("SUMMARY sem o espaço do fim da primeira linha")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261218T183000Z", "SUMMARY:Dentista", "DESCRIPTION:Dentista \\nàs 15h",
                     "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30), QStringLiteral("Dentista \r\nàs 15h"))}
        << QStringList{};
    // An unreadable property line gets a note naming its line and is skipped; the event it belongs
    // to is still imported.
    QTest::newRow("RDATE com uma data, como o Google exporta")
        << fixture("rdate_data.ics")
        << QList<Entry>{entry(QDate(2027, 1, 12), QTime(10, 0), QStringLiteral("Consulta")),
                        entry(QDate(2027, 1, 13), QTime(10, 0), QStringLiteral("Retorno"))}
        << QStringList{QStringLiteral("linha 10: valor ilegível: «RDATE:20131210Z»; ignorada")};
    QTest::newRow("TRIGGER com uma data numa tarefa do iCal")
        << fixture("todo_alarme_data.ics")
        << QList<Entry>{entry(QDate(2027, 1, 15), QTime(0, 0), QStringLiteral("Renovar o passaporte")),
                        entry(QDate(2027, 1, 20), QTime(9, 0), QStringLiteral("Pagar a luz"))}
        << QStringList{QStringLiteral("linha 15: parâmetro ilegível: «TRIGGER;VALUE=DATE:20270114»; ignorada")};
    QTest::newRow("ORGANIZER malformado")
        << fixture("organizer.ics")
        << QList<Entry>{entry(QDate(2027, 2, 5), QTime(19, 0), QStringLiteral("Reunião do condomínio"))}
        << QStringList{QStringLiteral("linha 9: parâmetro ilegível: «ORGANIZER;CN=Silva; Maria:mailto:maria@example.com»; ignorada")};
    QTest::newRow("DTSTART ilegível: o evento fica de fora, o resto entra")
        << calendar({"BEGIN:VEVENT", "SUMMARY:x", "DTSTART:2026XX01T100000Z", "END:VEVENT",
                     "BEGIN:VEVENT", "SUMMARY:bom", "DTSTART:20261201T100000Z", "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 1), QTime(7, 0), QStringLiteral("bom"))}
        << QStringList{QStringLiteral("linha 6: valor ilegível: «DTSTART:2026XX01T100000Z»; ignorada"),
                       QStringLiteral("linha 4 («x»): sem DTSTART; ignorado")};
    // 30 February has the right shape but no such day exists, so the whole event is dropped with a
    // note.
    QTest::newRow("data inexistente")
        << calendar({"BEGIN:VEVENT", "SUMMARY:x", "DTSTART:20260230T100000Z", "END:VEVENT"})
        << QList<Entry>{}
        << QStringList{QStringLiteral("linha 4 («x»): data ou hora inexistente: «DTSTART:20260230T100000Z»; ignorado")};
    // A line without a colon is skipped, and the DESCRIPTION alone gives the text; 10:00Z becomes
    // 07:00.
    QTest::newRow("linha sem dois-pontos")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY x", "DESCRIPTION:resto", "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 1), QTime(7, 0), QStringLiteral("resto"))}
        << QStringList{QStringLiteral("linha 6: linha ilegível: «SUMMARY x»; ignorada")};
    QTest::newRow("regra ilegível num segundo evento")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:bom", "END:VEVENT",
                     "BEGIN:VEVENT", "DTSTART:20261202T100000Z", "SUMMARY:sem regra", "RRULE:FREQ=AS-VEZES", "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 1), QTime(7, 0), QStringLiteral("bom")),
                        entry(QDate(2026, 12, 2), QTime(7, 0), QStringLiteral("sem regra"))}
        << QStringList{QStringLiteral("linha 11: valor ilegível: «RRULE:FREQ=AS-VEZES»; ignorada")};
    // The reminder takes the alarm's moment rather than the event's start, in each alarm shape the
    // row name lists.
    QTest::newRow("alarmes: 15 minutos, um dia, o mais cedo de dois, hora marcada, antes do fim")
        << fixture("alarmes.ics")
        << QList<Entry>{entry(QDate(2027, 1, 10), QTime(9, 45), QStringLiteral("Dentista")),
                        entry(QDate(2027, 1, 19), QTime(0, 0), QStringLiteral("Aniversário da Ana"), 5),
                        entry(QDate(2027, 1, 14), QTime(13, 0), QStringLiteral("Voo para Recife")),
                        entry(QDate(2027, 1, 17), QTime(20, 0), QStringLiteral("Prova")),
                        entry(QDate(2027, 1, 19), QTime(10, 30), QStringLiteral("Plantão"))}
        << QStringList{};
    // Zone names written in the style shown to users are mapped to real zones, and an unknown name
    // is read as UTC+00:00 with a note.
    QTest::newRow("fusos pelo nome que o Outlook mostra")
        << fixture("outlook_fusos.ics")
        << QList<Entry>{entry(QDate(2027, 1, 15), QTime(11, 0), QStringLiteral("Call with New York")),
                        entry(QDate(2027, 7, 10), QTime(10, 0), QStringLiteral("Besprechung in Berlin")),
                        entry(QDate(2027, 3, 10), QTime(9, 0), QStringLiteral("Reunião em Brasília")),
                        entry(QDate(2027, 1, 15), QTime(9, 0), QStringLiteral("Old Outlook in London"))}
        << QStringList{QStringLiteral("linha 24 («Old Outlook in London»): fuso horário «(GMT) Greenwich Mean Time : "
                                      "Dublin, Edinburgh, Lisbon, London» desconhecido; horário tomado como UTC+00:00")};
    // Both a missing text and an empty SUMMARY become the fixed text «(sem texto)».
    QTest::newRow("sem SUMMARY nem DESCRIPTION; SUMMARY vazio")
        << fixture("sem_texto.ics")
        << QList<Entry>{entry(QDate(2027, 1, 10), QTime(10, 0), QStringLiteral("(sem texto)")),
                        entry(QDate(2027, 1, 11), QTime(10, 0), QStringLiteral("(sem texto)"))}
        << QStringList{};
    // Length is counted in characters, with each emoji as one: 1022 plus 2 emoji is 1024, and the
    // cut to 1023 keeps one whole emoji instead of half of a UTF-16 surrogate pair.
    QTest::newRow("emoji conta um caractere")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261218T183000Z", "SUMMARY:" + (QString(1022, u'x') + QStringLiteral("😀😀")).toUtf8(),
                     "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30), QString(1022, u'x') + QStringLiteral("😀"))}
        << QStringList{QStringLiteral("texto de 1024 caracteres cortado em 1023")};
    // A TZID that is neither known nor defined in the file keeps its wall-clock time, so 18:30
    // stays 18:30, and a note is added.
    QTest::newRow("fuso desconhecido")
        << calendar({"BEGIN:VEVENT", "DTSTART;TZID=Fuso Inventado:20261218T183000", "SUMMARY:x", "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(18, 30), QStringLiteral("x"))}
        << QStringList{QStringLiteral("linha 4 («x»): fuso horário «Fuso Inventado» desconhecido; horário tomado como local")};
}

// Compares every entry, the number of notes, and each note by the substring expected at its
// position.
void TestICalendar::realWorld()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<Entry>, expected);
    QFETCH(QStringList, notes);
    auto result = readCalendar(file, kSaoPaulo);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    for (Entry &e : result.entries)
        e.uid.clear(); // kept: see rulesAndUidsRead
    QCOMPARE(result.entries, expected);
    QCOMPARE(result.notes.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i)
        QVERIFY2(result.notes[i].contains(notes[i]), qPrintable(result.notes[i]));
}

// The error column is a prefix of the expected error; an empty one means the file must read
// without error.
void TestICalendar::broken_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("vazio") << QByteArray() << QStringLiteral("o arquivo está vazio");
    QTest::newRow("não é iCalendar") << QByteArray("Data;Hora;Texto\r\n25/12/2026;18:00;Ceia\r\n")
                                     << QStringLiteral("linha 1: o arquivo não começa com BEGIN:VCALENDAR");
    // Cutting utc.ics just before its SUMMARY leaves an event open at end of file; the error must
    // name both the last line and the line that opened the event.
    QByteArray cortado = fixture("utc.ics");
    cortado.truncate(cortado.indexOf("SUMMARY:Dentista"));
    QTest::newRow("cortado no meio") << cortado
                                     << QStringLiteral("linha 18: o arquivo termina sem END:VEVENT (aberto na linha 8)");
    // Properties with empty values are accepted, so this row expects entries and no error.
    QTest::newRow("campos vazios valem")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:x", "LOCATION:", "DESCRIPTION:", "END:VEVENT"})
        << QString();
    QTest::newRow("END trocado")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "END:VTODO"})
        << QStringLiteral("linha 6: END:VTODO onde se esperava END:VEVENT (aberto na linha 4)");
    QTest::newRow("cortado antes do END:VCALENDAR")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:bom", "END:VEVENT"}).replace("END:VCALENDAR\r\n", "")
        << QStringLiteral("linha 7: o arquivo termina sem END:VCALENDAR (aberto na linha 1)");
    // A byte that is not valid UTF-8 fails the whole file with its line number, rather than being
    // dropped or replaced.
    QTest::newRow("UTF-8 inválido")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:Reuni\xe3o", "END:VEVENT"})
        << QStringLiteral("linha 6: o texto não está em UTF-8");
    // Nesting as deep as this exhausts the stack of every walk of the component tree.
    QList<QByteArray> aninhados(58000, "BEGIN:VEVENT");
    aninhados += QList<QByteArray>(58000, "END:VEVENT");
    QTest::newRow("58.000 eventos aninhados")
        << calendar(aninhados) << QStringLiteral("linha 20: componentes aninhados em mais de 16 níveis: «BEGIN:VEVENT»");
    // One VEVENT plus 15 nested X-NIVEL is exactly 16 levels, the deepest accepted, which shows
    // that VCALENDAR does not count toward the limit.
    QList<QByteArray> fundo{"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:fundo"};
    fundo += QList<QByteArray>(15, "BEGIN:X-NIVEL");
    fundo += QList<QByteArray>(15, "END:X-NIVEL");
    fundo.append("END:VEVENT");
    QTest::newRow("16 níveis valem") << calendar(fundo) << QString();
}

// A file-level error must leave no entries at all, and a clean file must give some, so a fatal
// error never yields a partial list.
void TestICalendar::broken()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    const auto result = readCalendar(file, kSaoPaulo);
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    QCOMPARE(result.entries.isEmpty(), !error.isEmpty());
}

// Without keepPast, past one-offs are dropped and counted, and series move to their next
// occurrence: the weekly Feira moves to Monday 21/12. The three dropped are the two one-offs of
// 2020 and 2021 and the COUNT=3 series of 2025, which ended in March 2025. An event at 00:00 on
// the import day stays, even though it is earlier than noon.
void TestICalendar::pastEvents_data()
{
    QTest::addColumn<bool>("keepPast");
    QTest::addColumn<QList<Entry>>("expected");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("passados de fora, séries na próxima ocorrência")
        << false
        << QList<Entry>{entry(QDate(2026, 12, 17), QTime(0, 0), QStringLiteral("Dia de hoje")),
                        entry(QDate(2027, 1, 1), QTime(0, 0), QStringLiteral("Confraternização Universal")),
                        entry(QDate(2027, 9, 7), QTime(0, 0), QStringLiteral("Independência do Brasil"), 5),
                        entry(QDate(2026, 12, 21), QTime(9, 0), QStringLiteral("Feira"), 3)}
        << QStringList{QStringLiteral("3 evento(s) já passado(s) deixado(s) de fora (--passados os importa)")};
    // Keeping the past brings every event back as it is, except that the yearly series from 1992
    // starts in 1999, the first year allowed.
    QTest::newRow("--passados: todos, a série de 1992 em 1999")
        << true
        << QList<Entry>{entry(QDate(2020, 1, 1), QTime(0, 0), QStringLiteral("Confraternização Universal")),
                        entry(QDate(2021, 4, 21), QTime(0, 0), QStringLiteral("Tiradentes")),
                        entry(QDate(2026, 12, 17), QTime(0, 0), QStringLiteral("Dia de hoje")),
                        entry(QDate(2027, 1, 1), QTime(0, 0), QStringLiteral("Confraternização Universal")),
                        entry(QDate(1999, 9, 7), QTime(0, 0), QStringLiteral("Independência do Brasil"), 5),
                        entry(QDate(2026, 11, 2), QTime(9, 0), QStringLiteral("Feira"), 3),
                        entry(QDate(2025, 1, 5), QTime(9, 0), QStringLiteral("Parcelas"), 6, QStringLiteral("FREQ=MONTHLY;COUNT=3"))}
        << QStringList{}; // the rule with COUNT is kept
}

// A calendar of holidays and series, imported on 17/12/2026 at noon.
void TestICalendar::pastEvents()
{
    // Import time is fixed at noon São Paulo time on 17/12/2026, so which events count as past
    // never depends on the clock.
    QFETCH(bool, keepPast);
    QFETCH(QList<Entry>, expected);
    QFETCH(QStringList, notes);
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), kSaoPaulo);
    auto result = readCalendar(fixture("passados.ics"), kSaoPaulo, {now, keepPast});
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    for (Entry &e : result.entries)
        e.uid.clear(); // kept: see rulesAndUidsRead
    QCOMPARE(result.entries, expected);
    // past counts the events left out, so it is 0 whenever they are kept.
    QCOMPARE(result.past, keepPast ? 0 : 3);
    QCOMPARE(result.notes.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i)
        QVERIFY2(result.notes[i].contains(notes[i]), qPrintable(result.notes[i]));
}

// A file written here is a backup: its past reminders, pending, come back as they were,
// and so does an empty text.
void TestICalendar::backupKeepsPastReminders()
{
    // The 2020 one-off, a yearly series from 1999 and a weekly entry from the day before import
    // are all past at the import time used below. The empty text must come back empty, not as
    // «(sem texto)».
    const QList<Entry> stored{entry(QDate(2020, 1, 1), QTime(0, 0), QStringLiteral("pendente de 2020")),
                              entry(QDate(1999, 3, 1), QTime(8, 0), QStringLiteral("anual desde 1999"), 5),
                              entry(QDate(2026, 12, 16), QTime(8, 0), QString(), 3)};
    const QByteArray text = writeCalendar(stored, kSaoPaulo, kStamp);
    auto back = readCalendar(text, kSaoPaulo, {QDateTime(QDate(2026, 12, 17), QTime(12, 0), kSaoPaulo), false});
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    // Not even the note about past events may appear for a backup.
    QCOMPARE(back.notes, QStringList{});
    for (Entry &e : back.entries)
        e.uid.clear(); // these have none: the old form "lembrete-<Codigo>@avisora" comes back
    QCOMPARE(back.entries, stored);
}

// What --importa keeps of a rule, and names what it cannot keep.
void TestICalendar::rulesAndUidsRead_data()
{
    // Each row adds the given lines after a fixed UID, DTSTAMP, DTSTART and SUMMARY, then checks
    // the code, the stored rule and the single note.
    QTest::addColumn<QList<QByteArray>>("linhas"); // the event's lines after DTSTART
    QTest::addColumn<QByteArray>("inicio");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("aviso"); // a piece of the one note, or empty: none
    using L = QList<QByteArray>;
    // DTSTART in São Paulo local time, so UTC values in the rules convert at -3.
    const QByteArray sp = "DTSTART;TZID=America/Sao_Paulo:";
    QTest::newRow("enésimo dia da semana") << L{"RRULE:FREQ=MONTHLY;BYDAY=2TU"} << sp + "20270112T083000" << 6
                                           << "FREQ=MONTHLY;BYDAY=2TU" << "";
    // BYMONTHDAY=-1 from a day 31 is exactly what code 4 is written as, so it reads back as plain
    // monthly with no rule. From 28 February, in a later row, it stays a custom rule.
    QTest::newRow("último dia do mês, de um dia 31: mensal")
        << L{"RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"} << sp + "20270131T083000" << 4 << "" << "";
    QTest::newRow("dia 30 ou o último: mensal") << L{"RRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1"}
                                                << sp + "20270130T083000" << 4 << "" << "";
    QTest::newRow("29 de fevereiro ou o último: anual") << L{"RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"}
                                                        << sp + "20280229T083000" << 5 << "" << "";
    QTest::newRow("último dia do mês, de outro dia") << L{"RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"} << sp + "20270228T083000"
                                                     << 6 << "FREQ=MONTHLY;BYMONTHDAY=-1" << "";
    // The stored rule reorders the parts: BYDAY comes before BYMONTH even though the file gives
    // them the other way.
    QTest::newRow("BYMONTH e BYSETPOS") << L{"RRULE:FREQ=YEARLY;BYMONTH=3,9;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1"}
                                        << sp + "20270301T083000" << 6
                                        << "FREQ=YEARLY;BYDAY=MO,TU,WE,TH,FR;BYMONTH=3,9;BYSETPOS=1" << "";
    // 02:59:59Z on 1 July is 23:59:59 on 30 June at UTC-3.
    QTest::newRow("UNTIL em UTC vira hora local") << L{"RRULE:FREQ=WEEKLY;UNTIL=20270701T025959Z"}
                                                  << sp + "20270104T083000" << 6 << "FREQ=WEEKLY;UNTIL=20270630T235959" << "";
    // Exclusions are converted like UNTIL, 11:30Z to 08:30, and stored after the rule behind a
    // newline.
    QTest::newRow("EXDATE em UTC vira hora local")
        << L{"RRULE:FREQ=DAILY;COUNT=10", "EXDATE:20270103T113000Z,20270105T113000Z"} << sp + "20270101T083000" << 6
        << "FREQ=DAILY;COUNT=10\nEXDATE:20270103T083000,20270105T083000" << "";
    // A date-only exclusion takes DTSTART's time, 08:30.
    QTest::newRow("EXDATE de um dia") << L{"RRULE:FREQ=WEEKLY", "EXDATE;VALUE=DATE:20270111"} << sp + "20270104T083000"
                                      << 6 << "FREQ=WEEKLY\nEXDATE:20270111T083000" << "";
    // RDATE cannot be kept; what remains is a plain weekly rule, so the code is 3, with a note.
    QTest::newRow("RDATE não fica") << L{"RRULE:FREQ=WEEKLY", "RDATE:20270106T113000Z"} << sp + "20270104T083000" << 3 << ""
                                    << "datas avulsas (RDATE) não importadas";
    // An hourly rule limited to Mondays is unsupported, so the event is kept without repetition
    // (code 1) and named in the note.
    QTest::newRow("de hora em hora às segundas") << L{"RRULE:FREQ=HOURLY;BYDAY=MO"} << sp + "20270104T083000" << 1 << ""
                                                 << "repetição FREQ=HOURLY;BYDAY=MO não suportada";
    QTest::newRow("a cada 5 minutos fica") << L{"RRULE:FREQ=MINUTELY;INTERVAL=5"} << sp + "20270104T083000" << 6
                                           << "FREQ=MINUTELY;INTERVAL=5" << "";
    // With two rules neither is kept, and the note mentions that there were others.
    QTest::newRow("duas regras") << L{"RRULE:FREQ=WEEKLY", "RRULE:FREQ=MONTHLY"} << sp + "20270104T083000" << 1 << ""
                                 << "(e outras)";
}

// The UID written by another program must come back exactly as it is.
void TestICalendar::rulesAndUidsRead()
{
    QFETCH(QList<QByteArray>, linhas);
    QFETCH(QByteArray, inicio);
    QFETCH(int, codigo);
    QFETCH(QString, regra);
    QFETCH(QString, aviso);
    QList<QByteArray> event{"BEGIN:VEVENT", "UID:a1b2c3@outro.pc", "DTSTAMP:20261201T120000Z", inicio, "SUMMARY:x"};
    event << linhas << "END:VEVENT";
    const auto result = readCalendar(calendar(event), kSaoPaulo);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.entries.size(), 1);
    const Entry &e = result.entries.first();
    QCOMPARE(e.uid, QStringLiteral("a1b2c3@outro.pc"));
    QCOMPARE(e.repeticao, codigo);
    QCOMPARE(e.regra, regra);
    if (aviso.isEmpty()) {
        QVERIFY2(result.notes.isEmpty(), qPrintable(result.notes.join(u'\n')));
    } else {
        QCOMPARE(result.notes.size(), 1);
        QVERIFY2(result.notes.first().contains(aviso), qPrintable(result.notes.first()));
    }
}

// --exporta: the exact month-end forms of the plain codes, from the anchor's day; a
// rule as stored, its UNTIL in UTC and its COUNT from the stored occurrence; the UID.
void TestICalendar::exactRulesWritten_data()
{
    // The anchor lambda sets ancora, the date a series started from, when it differs from the
    // stored occurrence.
    QTest::addColumn<Entry>("lembrete");
    QTest::addColumn<QStringList>("linhas");
    auto with = [](Entry e, const QString &ancora) {
        e.ancora = ancora;
        return e;
    };
    const QTime t(8, 0);
    // Day 31 becomes the last day of each month, day 30 becomes the last of 28, 29 or 30, and day
    // 29 the last of 28 or 29, so in short months the series still falls on the month's last day.
    QTest::newRow("mensal do 31") << entry(QDate(2027, 1, 31), t, QStringLiteral("x"), 4)
                                  << QStringList{"RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"};
    QTest::newRow("mensal do 30") << entry(QDate(2027, 1, 30), t, QStringLiteral("x"), 4)
                                  << QStringList{"RRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1"};
    QTest::newRow("mensal do 29") << entry(QDate(2027, 1, 29), t, QStringLiteral("x"), 4)
                                  << QStringList{"RRULE:FREQ=MONTHLY;BYMONTHDAY=28,29;BYSETPOS=-1"};
    QTest::newRow("mensal do 15") << entry(QDate(2027, 1, 15), t, QStringLiteral("x"), 4) << QStringList{"RRULE:FREQ=MONTHLY\r\n"};
    // DTSTART is the stored occurrence, 28 February, but the rule form comes from the anchor's day
    // 31.
    QTest::newRow("mensal em 28/02, âncora no 31")
        << with(entry(QDate(2027, 2, 28), t, QStringLiteral("x"), 4), QStringLiteral("2027-01-31T08:00:00"))
        << QStringList{"DTSTART;TZID=America/Sao_Paulo:20270228T080000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"};
    QTest::newRow("anual de 29 de fevereiro") << entry(QDate(2028, 2, 29), t, QStringLiteral("x"), 5)
                                              << QStringList{"RRULE:FREQ=YEARLY;BYMONTHDAY=28,29;BYMONTH=2;BYSETPOS=-1"}; // libical's order of the parts
    // A date-only UNTIL means the end of that local day, 23:59:59 on 30 June, which is 02:59:59Z
    // on 1 July; it is written right after FREQ.
    QTest::newRow("personalizada até um dia") << entry(QDate(2027, 1, 4), t, QStringLiteral("x"), 6,
                                                       QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630"))
                                              << QStringList{"RRULE:FREQ=WEEKLY;UNTIL=20270701T025959Z;INTERVAL=2;BYDAY=MO,WE"};
    // Each exclusion is written as its own EXDATE line in the local zone.
    QTest::newRow("personalizada com exclusões")
        << entry(QDate(2027, 1, 4), t, QStringLiteral("x"), 6, QStringLiteral("FREQ=DAILY\nEXDATE:20270105T080000,20270107T080000"))
        << QStringList{"RRULE:FREQ=DAILY", "EXDATE;TZID=America/Sao_Paulo:20270105T080000",
                       "EXDATE;TZID=America/Sao_Paulo:20270107T080000"};
    // From the anchor on 1 January, COUNT=5 covers 1 to 5 January; the stored occurrence is the
    // 3rd, so 3 are left and the rule is written with COUNT=3.
    QTest::newRow("COUNT do que resta")
        << with(entry(QDate(2027, 1, 3), t, QStringLiteral("x"), 6, QStringLiteral("FREQ=DAILY;COUNT=5")),
                QStringLiteral("2027-01-01T08:00:00"))
        << QStringList{"RRULE:FREQ=DAILY;COUNT=3"};
    // A set uid is written as the UID in place of the lembrete-7@avisora form.
    Entry comUid = entry(QDate(2027, 1, 4), t, QStringLiteral("x"), 1);
    comUid.uid = QStringLiteral("6f1c2a90-3b7d-4e55-9a0e-2d4c8b7f1e03");
    QTest::newRow("UID do lembrete") << comUid << QStringList{"UID:6f1c2a90-3b7d-4e55-9a0e-2d4c8b7f1e03"};
}

// Every expected line must appear whole and end in CRLF after unfolding. A repeating entry gets
// exactly one RRULE outside the VTIMEZONE, and a non-repeating one gets none.
void TestICalendar::exactRulesWritten()
{
    QFETCH(Entry, lembrete);
    QFETCH(QStringList, linhas);
    lembrete.codigo = 7;
    QString text = QString::fromUtf8(writeCalendar({lembrete}, kSaoPaulo, kStamp));
    text.replace(QStringLiteral("\r\n "), QString());
    for (const QString &l : linhas)
        QVERIFY2(text.contains(l.contains(QLatin1String("\r\n")) ? l : l + QStringLiteral("\r\n")), qPrintable(l + u'\n' + text));
    QCOMPARE(text.mid(text.indexOf(QStringLiteral("END:VTIMEZONE"))).count(QStringLiteral("RRULE")),
             lembrete.repeticao == 1 ? 0 : 1);
}

namespace {

// Avisora's own steps ("&Excluir" again and again) from a stored reminder.
QStringList ownSteps(const Entry &e, int n)
{
    // The first date is the stored occurrence itself. Each step feeds back both the new time and
    // the new anchor, and a step marked remove ends the series early, so fewer than n dates can
    // come back.
    QStringList out;
    QDateTime at(e.data, e.hora);
    QString anchor = e.ancora;
    out << at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    while (out.size() < n) {
        const avisora::RepetitionStep step = avisora::stepRepetition(e.repeticao, e.regra, anchor, at);
        if (step.remove)
            break;
        at = step.next;
        anchor = step.anchor;
        out << at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return out;
}

} // namespace

// The first 50 occurrences of each reminder: Avisora's steps, the steps of what
// libical reads back of the exported file, and python3-icalendar's expansion (with
// dateutil) of the same file are the same dates.
void TestICalendar::sameOccurrencesEverywhere()
{
#ifdef _WIN32
    // The Python reader runs only on the machine doing the build, so this comparison is skipped in
    // Windows builds.
    QSKIP("the Python reader runs on the build machine, not under Wine");
#endif
    const QTime t(8, 30);
    auto with = [](Entry e, const QString &ancora) {
        e.ancora = ancora;
        return e;
    };
    // The reminders cover month-end forms, the anchor case, nth and last weekdays, exclusions with
    // UNTIL, a COUNT counted from the anchor and an hourly rule. The COUNT=20 series anchored on 1
    // January gives at most 18 dates from the 3rd, fewer than n, which the check for more than 5
    // still allows.
    const QList<Entry> lembretes = {
        entry(QDate(2027, 1, 31), t, QStringLiteral("mensal do 31"), 4),
        with(entry(QDate(2027, 2, 28), t, QStringLiteral("mensal em fevereiro, âncora no 31"), 4),
             QStringLiteral("2027-01-31T08:30:00")),
        entry(QDate(2027, 1, 30), t, QStringLiteral("mensal do 30"), 4),
        entry(QDate(2027, 1, 29), t, QStringLiteral("mensal do 29"), 4),
        entry(QDate(2028, 2, 29), t, QStringLiteral("29 de fevereiro"), 5),
        entry(QDate(2027, 1, 4), t, QStringLiteral("semanal"), 3),
        entry(QDate(2027, 1, 12), t, QStringLiteral("segunda terça"), 6, QStringLiteral("FREQ=MONTHLY;BYDAY=2TU")),
        entry(QDate(2027, 1, 29), t, QStringLiteral("última sexta"), 6, QStringLiteral("FREQ=MONTHLY;BYDAY=-1FR")),
        entry(QDate(2027, 1, 29), t, QStringLiteral("último dia útil"), 6,
              QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1")),
        entry(QDate(2027, 1, 4), t, QStringLiteral("2 semanas, até junho, com exclusão"), 6,
              QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630\nEXDATE:20270118T083000")),
        with(entry(QDate(2027, 1, 3), t, QStringLiteral("COUNT do que resta"), 6, QStringLiteral("FREQ=DAILY;COUNT=20")),
             QStringLiteral("2027-01-01T08:30:00")),
        entry(QDate(2027, 3, 5), t, QStringLiteral("março e setembro"), 6, QStringLiteral("FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=5")),
        entry(QDate(2027, 1, 1), t, QStringLiteral("a cada 7 horas"), 6, QStringLiteral("FREQ=HOURLY;INTERVAL=7")),
    };
    const int n = 50;
    const QByteArray text = writeCalendar(lembretes, kSaoPaulo, kStamp);

    // The temporary directory and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("regras.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QProcess python;
    // Debian's own Python, where python3-icalendar is installed.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(AVISORA_EXPAND_ICS), path, QString::number(n)});
    // Sixty seconds before giving up; a Python that does not finish fails the test instead of
    // hanging it.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QStringList theirs = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    const auto back = readCalendar(text, kSaoPaulo);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QVERIFY2(back.notes.isEmpty(), qPrintable(back.notes.join(u'\n')));
    // Entries are matched by index, so the reader must return them in the order they were written.
    QCOMPARE(back.entries.size(), lembretes.size());
    for (int i = 0; i < lembretes.size(); ++i) {
        const QStringList ours = ownSteps(lembretes[i], n);
        // Fewer than 6 dates would mean a series ended early in Avisora's own steps, and the
        // comparisons below would still agree.
        QVERIFY2(ours.size() > 5, qPrintable(lembretes[i].texto));
        // Stepping what libical read back must give exactly the dates that stepping the original
        // gives.
        QCOMPARE(ownSteps(back.entries[i], n), ours);
        const int end = theirs.indexOf(QStringLiteral("--"));
        QVERIFY(end >= 0);
        // Each block from the Python expansion is compared, then dropped, so the next reminder is
        // compared with the next block.
        QCOMPARE(theirs.mid(0, end), ours);
        theirs = theirs.mid(end + 1);
    }
}

// Runs the tests with a QCoreApplication and no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestICalendar)
#include "tst_icalendar.moc"
