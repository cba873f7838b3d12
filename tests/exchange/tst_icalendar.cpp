// iCalendar text: round trips, files of the shapes other calendars write, broken files.
#include "exchange/icalendar.h"

#include <QFile>
#include <QTest>

using avisora::ical::Entry;
using avisora::ical::readCalendar;
using avisora::ical::writeCalendar;

Q_DECLARE_METATYPE(QList<Entry>)

namespace {

const QTimeZone kSaoPaulo("America/Sao_Paulo");
const QDateTime kStamp(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(AVISORA_FIXTURES "/%1").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s is missing", name);
    return file.readAll();
}

Entry entry(QDate data, QTime hora, const QString &texto, int repeticao = 1)
{
    return {data, hora, texto, repeticao, 0};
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
template <>
char *toString(const Entry &e)
{
    return qstrdup(QStringLiteral("%1 %2 rep %3 \"%4\"")
                       .arg(e.data.toString(Qt::ISODate), e.hora.toString(QStringLiteral("HH:mm")))
                       .arg(e.repeticao)
                       .arg(e.texto.left(60))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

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
};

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
    QString longo;
    while (longo.size() < 1023)
        longo += QStringLiteral("ação, ");
    longo.truncate(1023);
    QTest::newRow("1023 caracteres") << entry(d, t, longo, 1);
    QTest::newRow("primeiro minuto") << entry(QDate(1999, 1, 1), QTime(0, 0), QStringLiteral("início"), 1);
    QTest::newRow("último minuto") << entry(QDate(2050, 12, 31), QTime(23, 59), QStringLiteral("fim"), 1);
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
    QString dobras;
    while (dobras.size() < 600)
        dobras += QStringLiteral("palavra ");
    QTest::newRow("linha longa que se dobra em espaços") << entry(d, t, dobras, 1);
    QTest::newRow("emoji e acentos na dobra")
        << entry(d, t, QString(70, u'a') + QStringLiteral("😀é 😀 ") + QString(70, u'b'), 1);
}

void TestICalendar::roundTrip()
{
    QFETCH(Entry, original);
    Entry stored = original;
    stored.codigo = 42;
    const QByteArray text = writeCalendar({stored}, kSaoPaulo, kStamp);
    const auto back = readCalendar(text, kSaoPaulo);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QVERIFY2(back.notes.isEmpty(), qPrintable(back.notes.join(u'\n')));
    QCOMPARE(back.entries.size(), 1);
    QCOMPARE(back.entries.first(), original);
}

void TestICalendar::writtenShape()
{
    const QByteArray text = writeCalendar({{QDate(2026, 12, 25), QTime(18, 0), QStringLiteral("Ceia\r\nlevar vinho"), 3, 7},
                                           {QDate(2026, 12, 31), QTime(23, 0), QStringLiteral("Réveillon"), 1, 8}},
                                          kSaoPaulo, kStamp);
    QString unfolded = QString::fromUtf8(text);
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
    QCOMPARE(unfolded.mid(unfolded.indexOf(QStringLiteral("END:VTIMEZONE"))).count(QStringLiteral("RRULE")), 1);
}

// A zone libical has no data for is written in UTC, and still reads back the same.
void TestICalendar::zoneLibicalLacks()
{
    const QTimeZone fixed = QTimeZone(-3 * 3600);
    const Entry e = entry(QDate(2026, 12, 25), QTime(18, 0), QStringLiteral("Ceia"), 5);
    const QByteArray text = writeCalendar({e}, fixed, kStamp);
    QVERIFY(text.contains("DTSTART:20261225T210000Z"));
    QVERIFY(!text.contains("VTIMEZONE"));
    const auto back = readCalendar(text, fixed);
    QCOMPARE(back.entries, QList<Entry>{e});
}

void TestICalendar::realWorld_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<Entry>>("expected");
    QTest::addColumn<QStringList>("notes"); // a piece of each note, in order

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
    QTest::newRow("flutuante, dia inteiro, fora de 1999 a 2050")
        << fixture("floating.ics")
        << QList<Entry>{entry(QDate(2026, 12, 24), QTime(20, 0), QStringLiteral("Ceia")),
                        entry(QDate(2026, 12, 25), QTime(0, 0), QStringLiteral("Natal"), 5)}
        << QStringList{QStringLiteral("linha 18 («Antes de 1999»): 31/12/1998 23:59 fora de 1999 a 2050; ignorado"),
                       QStringLiteral("linha 24 («Depois de 2050»): 01/01/2051 00:00 fora de 1999 a 2050; ignorado")};
    QTest::newRow("VTODO com DUE; sem DUE; VJOURNAL")
        << fixture("vtodo.ics")
        << QList<Entry>{entry(QDate(2026, 12, 20), QTime(14, 0), QStringLiteral("Pagar o aluguel"))}
        << QStringList{QStringLiteral("linha 11 («Sem prazo»): sem DUE; ignorado")};
    QTest::newRow("regras de repetição")
        << fixture("rrule.ics")
        << QList<Entry>{entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Aula")),
                        entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Remédio")),
                        entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Parcela")),
                        entry(QDate(2026, 12, 8), QTime(9, 0), QStringLiteral("Feira"), 3),
                        entry(QDate(2026, 12, 7), QTime(9, 0), QStringLiteral("Até o fim do ano"))}
        << QStringList{QStringLiteral("linha 4 («Aula»): repetição FREQ=WEEKLY;BYDAY=MO,WE não suportada; importado sem repetição"),
                       QStringLiteral("«Remédio»): repetição FREQ=DAILY;INTERVAL=2 não suportada"),
                       QStringLiteral("«Parcela»): repetição FREQ=MONTHLY;COUNT=3 não suportada"),
                       QStringLiteral("«Até o fim do ano»): repetição FREQ=DAILY;UNTIL=20261231T235959Z não suportada")};
    QTest::newRow("linhas dobradas, escapes, UTF-8 partido na dobra")
        << fixture("folded.ics")
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30),
                              QStringLiteral("Confraternização da firma\r\nLevar: vinho, queijo; pão.\r\n"
                                             "Confirmar com a Ana até sexta."))}
        << QStringList{};
    QString longo(1100, u'x');
    QTest::newRow("texto longo demais")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261218T183000Z", "SUMMARY:" + longo.toUtf8(), "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30), QString(1023, u'x'))}
        << QStringList{QStringLiteral("texto de 1100 caracteres cortado em 1023")};
    QTest::newRow("SUMMARY sem o espaço do fim da primeira linha")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261218T183000Z", "SUMMARY:Dentista", "DESCRIPTION:Dentista \\nàs 15h",
                     "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30), QStringLiteral("Dentista \r\nàs 15h"))}
        << QStringList{};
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
    QTest::newRow("data inexistente")
        << calendar({"BEGIN:VEVENT", "SUMMARY:x", "DTSTART:20260230T100000Z", "END:VEVENT"})
        << QList<Entry>{}
        << QStringList{QStringLiteral("linha 4 («x»): data ou hora inexistente: «DTSTART:20260230T100000Z»; ignorado")};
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
    QTest::newRow("alarmes: 15 minutos, um dia, o mais cedo de dois, hora marcada, antes do fim")
        << fixture("alarmes.ics")
        << QList<Entry>{entry(QDate(2027, 1, 10), QTime(9, 45), QStringLiteral("Dentista")),
                        entry(QDate(2027, 1, 19), QTime(0, 0), QStringLiteral("Aniversário da Ana"), 5),
                        entry(QDate(2027, 1, 14), QTime(13, 0), QStringLiteral("Voo para Recife")),
                        entry(QDate(2027, 1, 17), QTime(20, 0), QStringLiteral("Prova")),
                        entry(QDate(2027, 1, 19), QTime(10, 30), QStringLiteral("Plantão"))}
        << QStringList{};
    QTest::newRow("fusos pelo nome que o Outlook mostra")
        << fixture("outlook_fusos.ics")
        << QList<Entry>{entry(QDate(2027, 1, 15), QTime(11, 0), QStringLiteral("Call with New York")),
                        entry(QDate(2027, 7, 10), QTime(10, 0), QStringLiteral("Besprechung in Berlin")),
                        entry(QDate(2027, 3, 10), QTime(9, 0), QStringLiteral("Reunião em Brasília")),
                        entry(QDate(2027, 1, 15), QTime(9, 0), QStringLiteral("Old Outlook in London"))}
        << QStringList{QStringLiteral("linha 24 («Old Outlook in London»): fuso horário «(GMT) Greenwich Mean Time : "
                                      "Dublin, Edinburgh, Lisbon, London» desconhecido; horário tomado como UTC+00:00")};
    QTest::newRow("sem SUMMARY nem DESCRIPTION; SUMMARY vazio")
        << fixture("sem_texto.ics")
        << QList<Entry>{entry(QDate(2027, 1, 10), QTime(10, 0), QStringLiteral("(sem texto)")),
                        entry(QDate(2027, 1, 11), QTime(10, 0), QStringLiteral("(sem texto)"))}
        << QStringList{};
    QTest::newRow("emoji conta um caractere")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261218T183000Z", "SUMMARY:" + (QString(1022, u'x') + QStringLiteral("😀😀")).toUtf8(),
                     "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(15, 30), QString(1022, u'x') + QStringLiteral("😀"))}
        << QStringList{QStringLiteral("texto de 1024 caracteres cortado em 1023")};
    QTest::newRow("fuso desconhecido")
        << calendar({"BEGIN:VEVENT", "DTSTART;TZID=Fuso Inventado:20261218T183000", "SUMMARY:x", "END:VEVENT"})
        << QList<Entry>{entry(QDate(2026, 12, 18), QTime(18, 30), QStringLiteral("x"))}
        << QStringList{QStringLiteral("linha 4 («x»): fuso horário «Fuso Inventado» desconhecido; horário tomado como local")};
}

void TestICalendar::realWorld()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<Entry>, expected);
    QFETCH(QStringList, notes);
    const auto result = readCalendar(file, kSaoPaulo);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.entries, expected);
    QCOMPARE(result.notes.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i)
        QVERIFY2(result.notes[i].contains(notes[i]), qPrintable(result.notes[i]));
}

void TestICalendar::broken_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("vazio") << QByteArray() << QStringLiteral("o arquivo está vazio");
    QTest::newRow("não é iCalendar") << QByteArray("Data;Hora;Texto\r\n25/12/2026;18:00;Ceia\r\n")
                                     << QStringLiteral("linha 1: o arquivo não começa com BEGIN:VCALENDAR");
    QByteArray cortado = fixture("utc.ics");
    cortado.truncate(cortado.indexOf("SUMMARY:Dentista"));
    QTest::newRow("cortado no meio") << cortado
                                     << QStringLiteral("linha 18: o arquivo termina sem END:VEVENT (aberto na linha 8)");
    QTest::newRow("campos vazios valem")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:x", "LOCATION:", "DESCRIPTION:", "END:VEVENT"})
        << QString();
    QTest::newRow("END trocado")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "END:VTODO"})
        << QStringLiteral("linha 6: END:VTODO onde se esperava END:VEVENT (aberto na linha 4)");
    QTest::newRow("cortado antes do END:VCALENDAR")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:bom", "END:VEVENT"}).replace("END:VCALENDAR\r\n", "")
        << QStringLiteral("linha 7: o arquivo termina sem END:VCALENDAR (aberto na linha 1)");
    QTest::newRow("UTF-8 inválido")
        << calendar({"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:Reuni\xe3o", "END:VEVENT"})
        << QStringLiteral("linha 6: o texto não está em UTF-8");
    // Nesting as deep as this exhausts the stack of every walk of the component tree.
    QList<QByteArray> aninhados(58000, "BEGIN:VEVENT");
    aninhados += QList<QByteArray>(58000, "END:VEVENT");
    QTest::newRow("58.000 eventos aninhados")
        << calendar(aninhados) << QStringLiteral("linha 20: componentes aninhados em mais de 16 níveis: «BEGIN:VEVENT»");
    QList<QByteArray> fundo{"BEGIN:VEVENT", "DTSTART:20261201T100000Z", "SUMMARY:fundo"};
    fundo += QList<QByteArray>(15, "BEGIN:X-NIVEL");
    fundo += QList<QByteArray>(15, "END:X-NIVEL");
    fundo.append("END:VEVENT");
    QTest::newRow("16 níveis valem") << calendar(fundo) << QString();
}

void TestICalendar::broken()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    const auto result = readCalendar(file, kSaoPaulo);
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    QCOMPARE(result.entries.isEmpty(), !error.isEmpty());
}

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
    QTest::newRow("--passados: todos, a série de 1992 em 1999")
        << true
        << QList<Entry>{entry(QDate(2020, 1, 1), QTime(0, 0), QStringLiteral("Confraternização Universal")),
                        entry(QDate(2021, 4, 21), QTime(0, 0), QStringLiteral("Tiradentes")),
                        entry(QDate(2026, 12, 17), QTime(0, 0), QStringLiteral("Dia de hoje")),
                        entry(QDate(2027, 1, 1), QTime(0, 0), QStringLiteral("Confraternização Universal")),
                        entry(QDate(1999, 9, 7), QTime(0, 0), QStringLiteral("Independência do Brasil"), 5),
                        entry(QDate(2026, 11, 2), QTime(9, 0), QStringLiteral("Feira"), 3),
                        entry(QDate(2025, 1, 5), QTime(9, 0), QStringLiteral("Parcelas"))}
        << QStringList{QStringLiteral("repetição FREQ=MONTHLY;COUNT=3 não suportada; importado sem repetição")};
}

// A calendar of holidays and series, imported on 17/12/2026 at noon.
void TestICalendar::pastEvents()
{
    QFETCH(bool, keepPast);
    QFETCH(QList<Entry>, expected);
    QFETCH(QStringList, notes);
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), kSaoPaulo);
    const auto result = readCalendar(fixture("passados.ics"), kSaoPaulo, {now, keepPast});
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.entries, expected);
    QCOMPARE(result.past, keepPast ? 0 : 3);
    QCOMPARE(result.notes.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i)
        QVERIFY2(result.notes[i].contains(notes[i]), qPrintable(result.notes[i]));
}

// A file written here is a backup: its past reminders, pending, come back as they were,
// and so does an empty text.
void TestICalendar::backupKeepsPastReminders()
{
    const QList<Entry> stored{entry(QDate(2020, 1, 1), QTime(0, 0), QStringLiteral("pendente de 2020")),
                              entry(QDate(1999, 3, 1), QTime(8, 0), QStringLiteral("anual desde 1999"), 5),
                              entry(QDate(2026, 12, 16), QTime(8, 0), QString(), 3)};
    const QByteArray text = writeCalendar(stored, kSaoPaulo, kStamp);
    const auto back = readCalendar(text, kSaoPaulo, {QDateTime(QDate(2026, 12, 17), QTime(12, 0), kSaoPaulo), false});
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.notes, QStringList{});
    QCOMPARE(back.entries, stored);
}

QTEST_GUILESS_MAIN(TestICalendar)
#include "tst_icalendar.moc"
