// The command line: good and bad arguments, listings, export and import on a real alias.
#include "commandline/commandline.h"
#include "platform/core/datetime.h"
#include "platform/core/single_instance.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "tests/support/core/fake_clock.h"
#include "tests/support/core/test_alias.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>
#include <csignal>
#include <thread>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace avisora;
using avisora::test::TestAlias;

namespace {

// The exit code and the text written to each stream by one command-line run.
struct Saida {
    int codigo;
    QString out, err;
};

// Runs the command line inside this process, with both streams writing into strings, so no program
// has to be started.
Saida roda(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int codigo = cli::run(args, o, e);
    // The streams may still hold buffered text; without the flushes the returned strings could
    // lack the last lines written.
    o.flush();
    e.flush();
    return {codigo, out, err};
}

// Every reminder as "date time repetition text", by Codigo.
QStringList linhas(const TestAlias &alias)
{
    // Rows come in the order alias.reminders() gives, and the hour is always written as two digits
    // with a colon, matching the entries of kGuardados.
    QStringList out;
    for (const auto &r : alias.reminders())
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(r.data.toString(Qt::ISODate), r.hora.toString(QStringLiteral("HH:mm")), r.repeticao.toString(),
                        r.lembrete);
    return out;
}

// The rows guarda stores, in the same order: Codigo 1 to 3. arguments() compares every alias
// against this list plus the rows a command adds, so it must change together with guarda.
const QStringList kGuardados{
    QStringLiteral("2026-12-15 10:00 1 Reunião com a equipe\r\nna sala 2"),
    QStringLiteral("2026-12-24 20:00 5 Ceia de Natal"),
    QStringLiteral("2026-12-01 08:00 4 Pagar o ALUGUEL"),
};

// Stores three reminders out of date order (15th, 24th, 1st), so a listing sorted by date differs
// from Codigo order. The first text spans two lines, and the third is in capitals for the
// searches.
void guarda(const TestAlias &alias)
{
    alias.addReminder({2026, 12, 15}, {10, 0}, QStringLiteral("Reunião com a equipe\r\nna sala 2"), 1);
    alias.addReminder({2026, 12, 24}, {20, 0}, QStringLiteral("Ceia de Natal"), 5);
    alias.addReminder({2026, 12, 1}, {8, 0}, QStringLiteral("Pagar o ALUGUEL"), 4);
}

// Any failure to create or fully write the file stops the whole test run with qFatal instead of
// leaving a partial calendar behind.
QString escreve(const QTemporaryDir &dir, const char *nome, const QByteArray &conteudo)
{
    const QString caminho = dir.filePath(QString::fromLatin1(nome));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        qFatal("cannot write %s", nome);
    return caminho;
}

// Wraps each event's lines in BEGIN:VEVENT and END:VEVENT inside one calendar. Every line ends in
// "\r\n", which matters where a test counts file lines, such as "linha 12" in
// brokenFileAddsNothing.
QByteArray calendario(const QList<QByteArray> &eventos)
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//PT\r\n";
    for (const QByteArray &e : eventos)
        out += "BEGIN:VEVENT\r\n" + e + "END:VEVENT\r\n";
    return out + "END:VCALENDAR\r\n";
}

// With no regra the event has no RRULE line, so it is a single occurrence.
QByteArray evento(const char *inicio, const char *resumo, const char *regra = nullptr)
{
    QByteArray e = QByteArray("DTSTART:") + inicio + "\r\nSUMMARY:" + resumo + "\r\n";
    if (regra)
        e += QByteArray("RRULE:") + regra + "\r\n";
    return e;
}

// A fixture of many reminders: more than a page of the listing's reads, several at
// one day and time (Codigo orders them), texts with accents, case, punctuation and
// more than one line.
void guardaMuitos(const TestAlias &alias)
{
    const QStringList textos{
        QStringLiteral("Reunião da família"), QStringLiteral("FAMILIA reunida\r\nno sítio"),
        QStringLiteral("Pagar o aluguel, a água e a luz"), QStringLiteral("Ceia de Natal"),
        QStringLiteral("natalino: amigo secreto"), QStringLiteral("e-mail para o João"),
        QStringLiteral("Consulta (dentista) às 9h"), QStringLiteral("Ação de graças"),
        QStringLiteral("Dizer \"olá\" OR NOT AND ao vovô"), QStringLiteral("Preço: R$ 50,00 (à vista)*"),
        QStringLiteral("Reunia\u0303o em fami\u0301lia"), // decomposed, as some programs write it
        QStringLiteral("natal, natal; NATAL!"),
    };
    // Row i falls on 10 December plus i % 11 days, at 8 + i % 4 hours and minute 0 or 30, with
    // repetition 1 + i % 5. For i = 13 that is 12/12/2026 09:30, repetition 4, text "FAMILIA
    // reunida\r\nno sítio 13". The number appended to every text keeps all 150 texts different.
    for (int i = 0; i < 150; ++i)
        alias.addReminder(QDate(2026, 12, 10).addDays(i % 11), QTime(8 + i % 4, (i % 2) * 30),
                          textos.at(i % textos.size()) + QStringLiteral(" %1").arg(i), 1 + i % 5);
}

// The listing as it has always been: every row read, those of the filter kept (the
// search: the folded text holds the folded words), sorted by date, time and Codigo.
QString listagemDeReferencia(const TestAlias &alias, const QStringList &args, const QDateTime &agora)
{
    const QStringList rotulos{QStringLiteral("Sem repetição"), QStringLiteral("Diária"), QStringLiteral("Semanal"),
                              QStringLiteral("Mensal"), QStringLiteral("Anual")};
    // An option that is absent, or whose next argument does not parse as d/M/yyyy, gives an
    // invalid QDate, which the filter below treats as no bound.
    const auto opcao = [&args](const char *nome) {
        const int i = args.indexOf(QLatin1String(nome));
        return i >= 0 ? QDate::fromString(args.value(i + 1), QStringLiteral("d/M/yyyy")) : QDate();
    };
    const QDate de = opcao("--de"), ate = opcao("--ate");
    const bool futuros = args.contains(QStringLiteral("--futuros"));
    // Only a first argument of --procura makes a search term; it is folded the same way as each
    // stored text before the comparison.
    const QString termo = args.first() == u"--procura" ? cli::folded(args.at(1)) : QString();
    QList<test::Reminder> todos = alias.reminders();
    // Ties on date and hour are ordered by Codigo, which guardaMuitos produces many times over.
    std::stable_sort(todos.begin(), todos.end(), [](const test::Reminder &a, const test::Reminder &b) {
        return std::tie(a.data, a.hora, a.codigo) < std::tie(b.data, b.hora, b.codigo);
    });
    QString out;
    for (const test::Reminder &r : todos) {
        // A row is kept only if it passes every given bound. With --futuros, a reminder earlier
        // than agora is left out, even one from earlier that same day.
        if ((de.isValid() && r.data < de) || (ate.isValid() && r.data > ate)
            || (futuros && QDateTime(r.data, r.hora) < agora)
            || (!termo.isEmpty() && !cli::folded(r.lembrete).contains(termo)))
            continue;
        // Codes outside 1 to 5 take the first label. Padding to 13 characters, the length of "Sem
        // repetição", lines up the text column. Only the part before the first "\r\n" is printed.
        out += QStringLiteral("%1 %2  %3  %4\n")
                   .arg(r.data.toString(QStringLiteral("dd/MM/yyyy")), r.hora.toString(QStringLiteral("HH:mm")),
                        rotulos.value(r.repeticao.toInt() - 1, rotulos.first()).leftJustified(13), r.lembrete.section(QStringLiteral("\r\n"), 0, 0));
    }
    return out;
}

// A listing of `linhas` rows whose row after the last (in the listing's order) cannot be
// read: a listing that reaches it ends with the database's error.
void guardaAteUmaLinhaIlegivel(const TestAlias &alias, int linhas)
{
    // The recursive query makes rows 1 to linhas. Integer division i / 7 puts seven rows on each
    // day: i = 1 to 6 fall on 2027-01-01, and i = 7 to 13 on 2027-01-02. Every text is "lembrete "
    // followed by i, so closedPipeEndsTheListing can look for "lembrete 1" as the first line.
    alias.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                              "insert into lembretes (Data, Hora, Lembrete, Repeticao) "
                              "select date('2027-01-01', '+' || (i / 7) || ' days'), '08:00:00.000', "
                              "'lembrete ' || i, 1 from n"),
               {linhas});
    // A Data of 'zzzz' is no date. Inserted last, it is the row closedPipeEndsTheListing expects a
    // full listing to meet after all the others, ending with the database's error.
    alias.exec(QStringLiteral("insert into lembretes (Data, Hora, Lembrete) values ('zzzz', '08:00:00.000', 'lembrete ilegível')"));
}

} // namespace

// Each test makes its own TestAlias, so no test sees another's rows.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void listingsAsBefore_data();
    void listingsAsBefore();
    void searchedWordsBeginWords_data();
    void searchedWordsBeginWords();
    void searchFollowsEveryWriter();
    void searchInAnUpgraded20Database();
    void closedPipeEndsTheListing_data();
    void closedPipeEndsTheListing();
    void unwritableOutputIsAnError();
    void storedValuesListedAsTheWindowsReadThem_data();
    void storedValuesListedAsTheWindowsReadThem();
    void importCapsWhatItReads_data();
    void importCapsWhatItReads();
    void missingDatabase_data();
    void missingDatabase();
    void exportThenImportIntoEmptyDatabase();
    void restoreIsByteForByte();
    void importTwiceAddsNothing();
    void brokenFileAddsNothing();
    void unreadableLineIsSkippedAndNamed();
    void pastEventsLeftOutUnlessAsked();
    void refusedRowRollsTheWholeImportBack();
    void realProgramWithoutWindowOrGuard();
    void systemErrorsInPortuguese_data();
    void systemErrorsInPortuguese();
};

void TestCommandLine::arguments_data()
{
    // One row per command line; arguments() checks exit code, output, error line and the rows
    // stored.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("out"); // the whole output, or (starting with "~") a piece of it
    QTest::addColumn<QString>("err"); // a piece of the error line; empty: no error
    QTest::addColumn<QStringList>("acrescentados"); // rows stored after the three already there

    // The leading "~" makes every help row a check that the output holds this usage line, not a
    // check of the whole output.
    const QString ajuda = QStringLiteral("~avisora --novo \"DD/MM/AAAA HH:MM\" \"TEXTO\"");
    QTest::newRow("--ajuda") << QStringList{"--ajuda"} << 0 << ajuda << QString() << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << ajuda << QString() << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << 0 << ajuda << QString() << QStringList{};
    QTest::newRow("ajuda") << QStringList{"ajuda"} << 0 << ajuda << QString() << QStringList{};

    // Three reminders are already stored, so the new one gets code 4.
    QTest::newRow("novo")
        << QStringList{"--novo", "25/12/2026 18:00", "Ceia de Natal"} << 0
        << QStringLiteral("Gravado (código 4): 25/12/2026 18:00  Sem repetição  Ceia de Natal\n") << QString()
        << QStringList{"2026-12-25 18:00 1 Ceia de Natal"};
    // The date and time come in without leading zeros and are echoed with them, and the weekly
    // label is padded to the same 13-character column as "Sem repetição".
    QTest::newRow("novo semanal, sem zeros à esquerda")
        << QStringList{"--novo", "5/1/2027 8:05", "Feira", "--repeticao", "semanal"} << 0
        << QStringLiteral("Gravado (código 4): 05/01/2027 08:05  Semanal        Feira\n") << QString()
        << QStringList{"2027-01-05 08:05 3 Feira"};
    // An option may come before the positional arguments, and a value with an accent and a capital
    // letter is still taken as daily (code 2).
    QTest::newRow("novo --repeticao=Diária antes do texto")
        << QStringList{"--novo", "--repeticao=Diária", "01/01/1999 00:00", "Remédio"} << 0 << QStringLiteral("~Diária")
        << QString() << QStringList{"1999-01-01 00:00 2 Remédio"};
    // A "\n" given on the command line is stored as "\r\n", and only the first line is echoed
    // back.
    QTest::newRow("novo com linhas")
        << QStringList{"--novo", "31/12/2050 23:59", "Fim\nsegunda linha"} << 0
        << QStringLiteral("~31/12/2050 23:59  Sem repetição  Fim\n") << QString()
        << QStringList{"2050-12-31 23:59 1 Fim\r\nsegunda linha"};
    // 1023 characters is the largest text accepted. Each "á" is one character.
    QTest::newRow("novo 1023 caracteres") << QStringList{"--novo", "25/12/2026 18:00", QString(1023, u'á')} << 0
                                          << QStringLiteral("~Gravado") << QString()
                                          << QStringList{"2026-12-25 18:00 1 " + QString(1023, u'á')};
    QTest::newRow("novo 1024 caracteres") << QStringList{"--novo", "25/12/2026 18:00", QString(1024, u'a')} << 1
                                          << QString() << QStringLiteral("o texto tem 1024 caracteres; o limite é 1023")
                                          << QStringList{};
    // 1021 letters, a line break and one more letter make 1023 as typed. The break is stored as
    // "\r\n" and counts two, so the text counts 1024 and is refused.
    QTest::newRow("novo 1023 com quebras que contam dois")
        << QStringList{"--novo", "25/12/2026 18:00", QString(1021, u'a') + "\nb"} << 1 << QString()
        << QStringLiteral("o texto tem 1024 caracteres") << QStringList{};
    const QString emoji = QStringLiteral("😀");
    // Each emoji takes two UTF-16 units in a QString, yet counts as one character, so 1023 of them
    // are accepted and 1024 are refused.
    QTest::newRow("novo 1023 emojis, um caractere cada") << QStringList{"--novo", "25/12/2026 18:00", emoji.repeated(1023)}
                                                        << 0 << QStringLiteral("~Gravado") << QString()
                                                        << QStringList{"2026-12-25 18:00 1 " + emoji.repeated(1023)};
    QTest::newRow("novo 1024 emojis") << QStringList{"--novo", "25/12/2026 18:00", emoji.repeated(1024)} << 1
                                      << QString() << QStringLiteral("o texto tem 1024 caracteres; o limite é 1023")
                                      << QStringList{};
    // 01/12/2026 is the first Tuesday of its month, so the first occurrence of "the second
    // Tuesday" is 08/12/2026. The date stored is that occurrence, with code 6.
    QTest::newRow("novo --regra: começa na primeira ocorrência")
        << QStringList{"--novo", "01/12/2026 08:00", "Condomínio", "--regra", "FREQ=MONTHLY;BYDAY=2TU"} << 0
        << QStringLiteral("Gravado (código 4): 08/12/2026 08:00  Todo mês, na segunda terça  Condomínio\n") << QString()
        << QStringList{"2026-12-08 08:00 6 Condomínio"};
    QTest::newRow("novo --regra inválida") << QStringList{"--novo", "01/12/2026 08:00", "x", "--regra", "FREQ=SEMPRE"}
                                           << 1 << QString()
                                           << QStringLiteral("a regra de repetição \"FREQ=SEMPRE\" não é válida")
                                           << QStringList{};
    QTest::newRow("novo --regra e --repeticao")
        << QStringList{"--novo", "01/12/2026 08:00", "x", "--regra", "FREQ=DAILY", "--repeticao", "diaria"} << 1
        << QString() << QStringLiteral("use --repeticao ou --regra, não os dois") << QStringList{};
    // The rule ends on 30/11/2026, before the given start, so it has no occurrence at all.
    QTest::newRow("novo --regra que acabou") << QStringList{"--novo", "01/12/2026 08:00", "x", "--regra", "FREQ=DAILY;UNTIL=20261130"}
                                             << 1 << QString() << QStringLiteral("não tem ocorrência a partir de 01/12/2026 08:00")
                                             << QStringList{};
    QTest::newRow("novo 31 de fevereiro") << QStringList{"--novo", "31/02/2026 18:00", "x"} << 1 << QString()
                                          << QStringLiteral("a data 31/02/2026 não existe") << QStringList{};
    QTest::newRow("novo 24:00") << QStringList{"--novo", "25/12/2026 24:00", "x"} << 1 << QString()
                                << QStringLiteral("a hora 24:00 não existe") << QStringList{};
    // The accepted years are 1999 to 2050; both this row and the next fall just outside that
    // range.
    QTest::newRow("novo 2051") << QStringList{"--novo", "01/01/2051 00:00", "x"} << 1 << QString()
                               << QStringLiteral("fora de 1999 a 2050") << QStringList{};
    QTest::newRow("novo 1998") << QStringList{"--novo", "31/12/1998 23:59", "x"} << 1 << QString()
                               << QStringLiteral("fora de 1999 a 2050") << QStringList{};
    QTest::newRow("novo data ISO") << QStringList{"--novo", "2026-12-25 18:00", "x"} << 1 << QString()
                                   << QStringLiteral("não é uma data e hora \"DD/MM/AAAA HH:MM\"") << QStringList{};
    QTest::newRow("novo sem hora") << QStringList{"--novo", "25/12/2026", "x"} << 1 << QString()
                                   << QStringLiteral("não é uma data e hora") << QStringList{};
    QTest::newRow("novo texto vazio") << QStringList{"--novo", "25/12/2026 18:00", " \n "} << 1 << QString()
                                      << QStringLiteral("o texto do lembrete está vazio") << QStringList{};
    QTest::newRow("novo sem texto") << QStringList{"--novo", "25/12/2026 18:00"} << 1 << QString()
                                    << QStringLiteral("--novo precisa de \"DD/MM/AAAA HH:MM\" e do texto")
                                    << QStringList{};
    QTest::newRow("novo argumento a mais") << QStringList{"--novo", "25/12/2026 18:00", "a", "b"} << 1 << QString()
                                           << QStringLiteral("argumento a mais para --novo: \"b\"") << QStringList{};
    QTest::newRow("novo repetição desconhecida")
        << QStringList{"--novo", "25/12/2026 18:00", "x", "--repeticao", "quinzenal"} << 1 << QString()
        << QStringLiteral("repetição \"quinzenal\" desconhecida") << QStringList{};
    QTest::newRow("novo --repeticao sem valor") << QStringList{"--novo", "25/12/2026 18:00", "x", "--repeticao"} << 1
                                                << QString() << QStringLiteral("--repeticao precisa de um valor")
                                                << QStringList{};
    QTest::newRow("novo opção desconhecida") << QStringList{"--novo", "25/12/2026 18:00", "x", "--cor", "azul"} << 1
                                             << QString() << QStringLiteral("--cor não é uma opção de --novo")
                                             << QStringList{};

    QTest::newRow("lista, do mais antigo ao mais novo")
        << QStringList{"--lista"} << 0
        << QStringLiteral("01/12/2026 08:00  Mensal         Pagar o ALUGUEL\n"
                          "15/12/2026 10:00  Sem repetição  Reunião com a equipe\n"
                          "24/12/2026 20:00  Anual          Ceia de Natal\n")
        << QString() << QStringList{};
    QTest::newRow("lista --de --ate")
        << QStringList{"--lista", "--de", "2/12/2026", "--ate", "24/12/2026"} << 0
        << QStringLiteral("15/12/2026 10:00  Sem repetição  Reunião com a equipe\n"
                          "24/12/2026 20:00  Anual          Ceia de Natal\n")
        << QString() << QStringList{};
    // The clock is set to 15/12/2026 10:29:50, so the 10:00 reminder of that same day is already
    // past and is not listed.
    QTest::newRow("lista --futuros (agora 15/12/2026 10:29:50)")
        << QStringList{"--lista", "--futuros"} << 0 << QStringLiteral("24/12/2026 20:00  Anual          Ceia de Natal\n")
        << QString() << QStringList{};
    // A listing that finds nothing prints nothing and still exits with 0.
    QTest::newRow("lista de um dia sem lembretes") << QStringList{"--lista", "--de", "16/12/2026", "--ate", "16/12/2026"}
                                                   << 0 << QString() << QString() << QStringList{};
    QTest::newRow("lista --de depois de --ate")
        << QStringList{"--lista", "--de", "24/12/2026", "--ate", "01/12/2026"} << 1 << QString()
        << QStringLiteral("--de 24/12/2026 vem depois de --ate 01/12/2026") << QStringList{};
    QTest::newRow("lista --de inválido") << QStringList{"--lista", "--de", "32/12/2026"} << 1 << QString()
                                         << QStringLiteral("--de \"32/12/2026\" não é uma data DD/MM/AAAA")
                                         << QStringList{};
    QTest::newRow("lista com argumento") << QStringList{"--lista", "hoje"} << 1 << QString()
                                         << QStringLiteral("argumento a mais para --lista") << QStringList{};

    // Accents and case are folded on both sides, so "REUNIAO" finds "Reunião".
    QTest::newRow("procura sem acento nem maiúsculas")
        << QStringList{"--procura", "REUNIAO"} << 0
        << QStringLiteral("15/12/2026 10:00  Sem repetição  Reunião com a equipe\n") << QString() << QStringList{};
    // The match is on the text's second line ("na sala 2"), but the listing prints only the first
    // line.
    QTest::newRow("procura na segunda linha do texto") << QStringList{"--procura", "Sala"} << 0
                                                       << QStringLiteral("~Reunião com a equipe\n") << QString()
                                                       << QStringList{};
    // The term does match "Pagar o ALUGUEL", but that reminder is on 01/12, before the clock, so
    // --futuros leaves it out.
    QTest::newRow("procura com acento no termo") << QStringList{"--procura", "alúguel", "--futuros"} << 0 << QString()
                                                 << QString() << QStringList{};
    QTest::newRow("procura aluguel") << QStringList{"--procura", "alúguel"} << 0
                                     << QStringLiteral("01/12/2026 08:00  Mensal         Pagar o ALUGUEL\n")
                                     << QString() << QStringList{};
    QTest::newRow("procura sem texto") << QStringList{"--procura"} << 1 << QString()
                                       << QStringLiteral("--procura precisa do texto a procurar") << QStringList{};

    QTest::newRow("comando desconhecido") << QStringList{"--apaga", "1"} << 1 << QString()
                                          << QStringLiteral("--apaga não é um comando do Avisora") << QStringList{};
    QTest::newRow("exporta sem arquivo") << QStringList{"--exporta"} << 1 << QString()
                                         << QStringLiteral("--exporta precisa do nome do arquivo .ics")
                                         << QStringList{};
    // A folder that is not there, inside the temporary folder of whatever machine runs this.
    const QString ausente = QDir(QDir::tempPath()).filePath(
        QStringLiteral("avisora-pasta-ausente-%1").arg(QCoreApplication::applicationPid()));
    // The error names the whole path given and then the folder as the cause.
    QTest::newRow("exporta para pasta inexistente")
        << QStringList{"--exporta", ausente + QStringLiteral("/copia.ics")} << 1 << QString()
        << QStringLiteral("não foi possível gravar %1/copia.ics: a pasta ").arg(ausente) << QStringList{};
    // The temporary folder itself is the path given, so the path exists but is not a file.
    QTest::newRow("exporta para uma pasta") << QStringList{"--exporta", QDir::tempPath()} << 1 << QString()
                                            << QStringLiteral(": é uma pasta, não um arquivo") << QStringList{};
    QTest::newRow("importa uma pasta") << QStringList{"--importa", QDir::tempPath()} << 1 << QString()
                                       << QStringLiteral(": é uma pasta, não um arquivo") << QStringList{};
    QTest::newRow("importa arquivo inexistente")
        << QStringList{"--importa", ausente + QStringLiteral("/agenda.ics")} << 1 << QString()
        << QStringLiteral("não foi possível ler %1/agenda.ics: o arquivo não existe").arg(ausente) << QStringList{};
}

void TestCommandLine::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, acrescentados);

    // Every row starts from the same three reminders of guarda.
    TestAlias alias;
    guarda(alias);
    // The fixed clock is what makes the --futuros row choose the 24/12 reminder only.
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 29, 50)));
    ClockOverride guard(clock);

    const Saida s = roda(args);
    // When no error is expected, the error output must be empty; otherwise it must contain the
    // expected piece.
    QVERIFY2(err.isEmpty() ? s.err.isEmpty() : s.err.contains(err), qPrintable(s.err));
    // An error is exactly one line.
    QCOMPARE(s.err.count(u'\n'), err.isEmpty() ? 0 : 1);
    if (out.startsWith(u'~'))
        QVERIFY2(s.out.contains(out.mid(1)), qPrintable(s.out));
    else
        QCOMPARE(s.out, out);
    QCOMPARE(s.codigo, codigo);
    // Rows that were already stored stay unchanged, and any rows added come after them in Codigo
    // order.
    QCOMPARE(linhas(alias), kGuardados + acrescentados);
    // All four rows, the added one included, are stored with exibindo = 0, so a new reminder is
    // not stored as one on show.
    if (!acrescentados.isEmpty())
        QCOMPARE(alias.scalar(QStringLiteral("select count(*) from lembretes where exibindo = 0")).toInt(), 4);
}

void TestCommandLine::listingsAsBefore_data()
{
    // Each row's output is compared with listagemDeReferencia, which reads every row; the search
    // rows cover word starts, word order, punctuation, quotes, words like OR and NOT, and texts
    // stored in decomposed form.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("lista toda") << QStringList{"--lista"};
    QTest::newRow("lista --de --ate") << QStringList{"--lista", "--de", "12/12/2026", "--ate", "14/12/2026"};
    QTest::newRow("lista --futuros") << QStringList{"--lista", "--futuros"};
    QTest::newRow("procura sem acentos, em maiúsculas") << QStringList{"--procura", "FAMILIA"};
    QTest::newRow("procura com acentos") << QStringList{"--procura", "ação"};
    QTest::newRow("procura duas palavras") << QStringList{"--procura", "ceia de"};
    QTest::newRow("procura começo de palavra") << QStringList{"--procura", "natal"};
    QTest::newRow("procura com pontuação") << QStringList{"--procura", "e-mail"};
    QTest::newRow("procura na segunda linha") << QStringList{"--procura", "sitio"};
    QTest::newRow("procura --futuros --ate") << QStringList{"--procura", "aluguel", "--futuros", "--ate", "18/12/2026"};
    QTest::newRow("procura o que não há") << QStringList{"--procura", "aniversário"};
    QTest::newRow("procura o começo de uma palavra") << QStringList{"--procura", "reuni"};
    QTest::newRow("procura três palavras em ordem") << QStringList{"--procura", "ceia de natal"};
    QTest::newRow("procura palavras fora de ordem") << QStringList{"--procura", "natal de ceia"};
    QTest::newRow("procura palavra e número") << QStringList{"--procura", "natal 1"};
    QTest::newRow("procura palavra repetida, separada no texto") << QStringList{"--procura", "natal natal"};
    QTest::newRow("procura com pontuação entre as palavras") << QStringList{"--procura", "natal, natal;"};
    QTest::newRow("procura com espaço antes") << QStringList{"--procura", " natal"};
    QTest::newRow("procura só pontuação") << QStringList{"--procura", "("};
    QTest::newRow("procura vírgula e espaço") << QStringList{"--procura", ", "};
    QTest::newRow("procura entre aspas") << QStringList{"--procura", "\"olá\""};
    QTest::newRow("procura palavras que a busca leria como operadores") << QStringList{"--procura", "or not and"};
    QTest::newRow("procura asterisco e parênteses") << QStringList{"--procura", "vista)*"};
    QTest::newRow("procura dois pontos e cifrão") << QStringList{"--procura", "preço: r$"};
    QTest::newRow("procura número com vírgula") << QStringList{"--procura", "50,0"};
    QTest::newRow("procura texto gravado decomposto") << QStringList{"--procura", "reuniao em familia"};
    QTest::newRow("procura decomposta no termo") << QStringList{"--procura", "reunia\u0303o"};
}

// The listings give what they always gave (same rows, order and lines), over more
// reminders than one read of the database brings.
void TestCommandLine::listingsAsBefore()
{
    QFETCH(QStringList, args);
    TestAlias alias;
    guardaMuitos(alias);
    // At 09:29:50 on 15/12/2026, --futuros leaves out the rows of the 10th to the 14th and those
    // of 15/12 at 08:00 and 08:30.
    const QDateTime agora(QDate(2026, 12, 15), QTime(9, 29, 50));
    FakeClock clock(agora);
    ClockOverride guard(clock);
    const QString esperado = listagemDeReferencia(alias, args, agora);
    // The whole listing must hold all 150 rows, so the reference itself is checked against
    // guardaMuitos.
    if (args.first() == u"--lista" && args.size() == 1)
        QCOMPARE(esperado.count(u'\n'), 150);
    const Saida s = roda(args);
    QCOMPARE(s.err, QString());
    QCOMPARE(s.codigo, 0);
    QCOMPARE(s.out, esperado);
}

void TestCommandLine::searchedWordsBeginWords_data()
{
    QTest::addColumn<QString>("termo");
    QTest::addColumn<QStringList>("achados");
    QTest::newRow("o começo de uma palavra") << QStringLiteral("NAT") << QStringList{"Ceia de Natal", "natalino"};
    QTest::newRow("a palavra inteira") << QStringLiteral("natal") << QStringList{"Ceia de Natal", "natalino"};
    QTest::newRow("o fim de uma palavra não") << QStringLiteral("atal") << QStringList{};
    QTest::newRow("o meio de uma palavra não") << QStringLiteral("euni") << QStringList{};
    QTest::newRow("a frase começando no meio de uma palavra não") << QStringLiteral("eia de natal") << QStringList{};
    QTest::newRow("só a última palavra pela metade") << QStringLiteral("ceia de nat") << QStringList{"Ceia de Natal"};
    QTest::newRow("uma palavra do meio pela metade não") << QStringLiteral("cei de natal") << QStringList{};
}

// The words of a search begin words of the text: a whole word, or its start for the
// last of them ("nat" finds "Natal"), never its end or middle ("atal"), as a search in
// an index of words goes.
void TestCommandLine::searchedWordsBeginWords()
{
    QFETCH(QString, termo);
    QFETCH(QStringList, achados);
    TestAlias alias;
    alias.addReminder({2026, 12, 24}, {20, 0}, QStringLiteral("Ceia de Natal"));
    alias.addReminder({2026, 12, 25}, {9, 0}, QStringLiteral("natalino"));
    alias.addReminder({2026, 12, 26}, {9, 0}, QStringLiteral("Reunião"));
    const Saida s = roda({"--procura", termo});
    QCOMPARE(s.err, QString());
    QCOMPARE(s.codigo, 0);
    QStringList textos;
    for (const QString &linha : s.out.split(u'\n', Qt::SkipEmptyParts))
        textos << linha.mid(QStringLiteral("24/12/2026 20:00  Sem repetição  ").size());
    QCOMPARE(textos, achados);
}

// Whoever writes the texts, a search finds them as they are now: the windows' cursor
// (a text edited, a reminder deleted, a mark set), the data module's cursor the
// converter writes with, another program's plain SQL, --novo and --importa. The index
// agrees with the table after all of it.
void TestCommandLine::searchFollowsEveryWriter()
{
    TestAlias alias;
    guardaMuitos(alias);
    const QDateTime agora(QDate(2026, 12, 15), QTime(9, 29, 50));
    FakeClock clock(agora);
    ClockOverride guard(clock);

    // The Table cursor edits the first row's text, deletes the second row, and then sets Exibindo
    // on the row it lands on after the delete.
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.first();
    t.edit();
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("Renovar o passaporte\r\nna Polícia Federal"));
    t.post();
    t.next();
    const qlonglong apagado = t.asInteger(QStringLiteral("Codigo"));
    t.remove();
    t.edit();
    t.setAsBoolean(QStringLiteral("Exibindo"), true);
    t.post();
    t.close();
    // The deleted Codigo must be gone from the table itself, not only from what the cursor shows.
    QVERIFY(!alias.reminder(apagado));

    // The cursor the converter writes with inserts a row of its own, with a date and a time given
    // as separate fields.
    auto conversor = TDataModule1::newLembretesCursor();
    conversor->open();
    conversor->insert();
    conversor->setAsDateTime(QStringLiteral("Data"), FromQDate({2026, 12, 30}));
    conversor->setAsDateTime(QStringLiteral("Hora"), EncodeTime(7, 0));
    conversor->setAsString(QStringLiteral("Lembrete"), QStringLiteral("Passaporte: buscar na Federal"));
    conversor->setAsInteger(QStringLiteral("Repeticao"), 1);
    conversor->post();
    conversor->close();

    // Plain SQL changes one text, sets another to null, and deletes a row, all without the
    // program's own code.
    alias.exec(QStringLiteral("update lembretes set lembrete = 'Ceia de Natal na casa da avó' where codigo = 7"));
    alias.exec(QStringLiteral("update lembretes set lembrete = null where codigo = 8"));
    alias.exec(QStringLiteral("delete from lembretes where codigo = 4"));
    // Both --novo and --importa must succeed before the searches run, since "familia" and "pronto"
    // are looked for in what they wrote.
    QCOMPARE(roda({"--novo", "31/12/2026 23:00", "Réveillon na praia com a família"}).codigo, 0);
    QTemporaryDir dir;
    QCOMPARE(roda({"--importa", escreve(dir, "agenda.ics", calendario({evento("20261231T120000Z", "Passaporte pronto")}))})
                 .codigo,
             0);

    for (const char *termo : {"passaporte", "federal", "ceia de natal", "familia", "avo", "consulta", "pronto"}) {
        const QStringList args{QStringLiteral("--procura"), QString::fromUtf8(termo)};
        const QString esperado = listagemDeReferencia(alias, args, agora);
        // An empty reference would make the comparison pass without proving anything, so each term
        // must find at least one row.
        QVERIFY2(!esperado.isEmpty(), termo);
        QCOMPARE(roda(args).out, esperado);
    }
    // This is SQLite FTS5's integrity-check command; with rank 1 it also compares the index with
    // the table it indexes, after every writer above has run.
    alias.exec(QStringLiteral("insert into lembretes_busca (lembretes_busca, rank) values ('integrity-check', 1)"));
}

// A database of Avisora 2.0 (before the index) is upgraded as it opens, its index made
// from the rows already there: the search finds them as reading every text did.
void TestCommandLine::searchInAnUpgraded20Database()
{
    TestAlias alias;
    // The connection and the database state are closed and reset before the file is replaced, so
    // the next command opens the copied 2.0 file afresh.
    alias.closeConnection();
    Database::reset();
    QFile::remove(alias.databasePath());
    QVERIFY(QFile::copy(QStringLiteral(AVISORA_DB_20), alias.databasePath()));
    // The copied file can keep the read-only permissions of its source; owner read and write let
    // the opening command upgrade it.
    QFile::setPermissions(alias.databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    // No clock is set here: agora only feeds the reference listing, which uses it only for
    // --futuros, and no search here passes that option.
    const QDateTime agora(QDate(2026, 12, 15), QTime(9, 29, 50));
    for (const char *termo : {"natal", "PAVE", "julia", "reuni", "remedio", "sem repetição", "aniversário da"}) {
        const QStringList args{QStringLiteral("--procura"), QString::fromUtf8(termo)};
        const Saida s = roda(args);
        QCOMPARE(s.err, QString());
        QCOMPARE(s.out, listagemDeReferencia(alias, args, agora));
        // Each term finds exactly one reminder in that database.
        QCOMPARE(s.out.count(u'\n'), 1);
    }
}

void TestCommandLine::closedPipeEndsTheListing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("lista") << QStringList{"--lista"};
    QTest::newRow("lista --futuros") << QStringList{"--lista", "--futuros"};
    QTest::newRow("procura") << QStringList{"--procura", "lembrete"};
}

// `avisora --lista | head -1`: once the reader of the output is gone the listing ends,
// with exit code 0 and nothing on the error output. It stops where it was: the
// unreadable row after 20,000 others is never reached (reaching it would end with the
// database's error, exit code 2).
void TestCommandLine::closedPipeEndsTheListing()
{
    QFETCH(QStringList, args);
    TestAlias alias;
    // 20,000 readable rows come before the unreadable one, enough that a full listing cannot end
    // before the reader has gone.
    guardaAteUmaLinhaIlegivel(alias, 20000);
    QProcess p, leitor;
    // The listing's standard output becomes the reader's standard input through a pipe.
    p.setStandardOutputProcess(&leitor);
    leitor.start(QStringLiteral(AVISORA_UMA_LINHA), QStringList{});
    p.start(QStringLiteral(AVISORA_PROGRAM), args);
    QVERIFY(leitor.waitForFinished(60000));
    const QByteArray primeira = leitor.readAllStandardOutput();
    // The first row in the listing's order is i = 1 of guardaAteUmaLinhaIlegivel, on 01/01/2027 at
    // 08:00.
    QVERIFY2(primeira.startsWith("01/01/2027 08:00  Sem repetição  lembrete 1\n"), primeira.constData());
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // A closed reader must not show up as an error message, nor as a nonzero exit code in the next
    // check.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    QCOMPARE(p.exitCode(), 0);

    // Read to the end, the same listing meets the unreadable row.
    QProcess todo;
    // With no pipe, QProcess keeps reading the listing to its end, so the unreadable row is
    // reached.
    todo.start(QStringLiteral(AVISORA_PROGRAM), args);
    QVERIFY(todo.waitForFinished(120000));
    QCOMPARE(todo.exitCode(), 2);
    // All 20,000 readable rows are printed before the error stops the listing.
    QVERIFY(todo.readAllStandardOutput().count('\n') >= 20000);
}

// An output that cannot be written (a full disk) is a failure, never a success.
void TestCommandLine::unwritableOutputIsAnError()
{
    // /dev/full is a Linux device whose every write fails with "no space left on device".
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    TestAlias alias;
    guarda(alias);
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(AVISORA_PROGRAM), {"--lista"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    // The message is a single line with this prefix, followed by the system's reason.
    QVERIFY2(erro.startsWith(QStringLiteral("avisora: a saída não pôde ser gravada: ")) && erro.count(u'\n') == 1,
             qPrintable(erro));
    // Exit code 1, not 0, and not the code 2 a database error gives.
    QCOMPARE(p.exitCode(), 1);
}

void TestCommandLine::storedValuesListedAsTheWindowsReadThem_data()
{
    QTest::addColumn<QVariant>("repeticao");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<bool>("regra"); // the export writes a daily or weekly RRULE
    // 2.7 is not a whole number, so it reads as no repetition.
    QTest::newRow("código 2.7: nenhum") << QVariant(2.7) << "a" << "15/12/2026 10:00  Sem repetição  a" << false;
    // 4294967298 is 2^32 + 2; its lower 32 bits alone would read as 2, daily, but the stored code
    // must be taken as no repetition.
    QTest::newRow("código 4294967298: nenhum") << QVariant(4294967298LL) << "b" << "15/12/2026 10:00  Sem repetição  b" << false;
    QTest::newRow("código 3: semanal") << QVariant(3) << "c" << "15/12/2026 10:00  Semanal        c" << true;
    // ESC, BEL, DEL and U+0085 come out as \xNN text. The part after "\r\n" is not listed, as only
    // the first line is.
    QTest::newRow("controles de terminal escapados")
        << QVariant(1) << "\x1b]0;outro título\x07\x1b[2J\x7f\u0085fim\r\nsegunda"
        << "15/12/2026 10:00  Sem repetição  \\x1B]0;outro título\\x07\\x1B[2J\\x7F\\x85fim" << false;
}

// A code the reminder window takes for no repetition is no repetition in the listing
// and in the export too (a round trip would make it a real one); a stored control
// character reaches the terminal as text, never as a command to it.
void TestCommandLine::storedValuesListedAsTheWindowsReadThem()
{
    QFETCH(QVariant, repeticao);
    QFETCH(QString, texto);
    QFETCH(QString, linha);
    QFETCH(bool, regra);
    TestAlias alias;
    alias.addReminder({2026, 12, 15}, {10, 0}, texto, repeticao);
    for (const char *comando : {"--lista", "--procura"}) {
        // The search for "fim" runs for every row, but its output is only checked when the text
        // holds "fim", which only the control-character row does.
        const Saida s = comando == QByteArray("--lista") ? roda({comando}) : roda({comando, "fim"});
        if (comando == QByteArray("--procura") && !texto.contains(QStringLiteral("fim")))
            continue;
        QCOMPARE(s.codigo, 0);
        QCOMPARE(s.out, linha + QLatin1Char('\n'));
    }
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("c.ics"));
    QCOMPARE(roda({"--exporta", arquivo}).codigo, 0);
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // (The time zone's own rules are yearly.)
    const QByteArray ics = f.readAll();
    // Only a daily or weekly RRULE counts, since the yearly rules of the time zone appear in the
    // file whatever the reminder's code.
    QCOMPARE(ics.contains("RRULE:FREQ=DAILY") || ics.contains("RRULE:FREQ=WEEKLY"), regra);
}

void TestCommandLine::importCapsWhatItReads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("/dev/zero (never ends, size 0)") << "zero";
    QTest::newRow("17 MiB through a pipe (size 0)") << "pipe";
}

// The 16 MiB cap holds for what size() says nothing true about.
void TestCommandLine::importCapsWhatItReads()
{
#ifdef _WIN32
    QSKIP("no /dev/zero nor mkfifo on Windows");
#else
    QFETCH(QString, kind);
    TestAlias alias;
    // The count before the import; a refused import must leave it unchanged.
    const int antes = alias.count();
    // The import stops reading midway: the writer's end then gets EPIPE, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    QString arquivo = QStringLiteral("/dev/zero");
    std::thread escritor;
    if (kind == QLatin1String("pipe")) {
        arquivo = alias.folder() + QStringLiteral("/agenda.ics");
        // A named pipe reports size 0, so only counting the bytes actually read can catch that it
        // holds more than 16 MiB.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {arquivo}), 0);
        escritor = std::thread([arquivo] {
            // Opening a FIFO for writing blocks until the import opens it for reading. If the open
            // fails, the thread just returns.
            QFile f(arquivo);
            if (!f.open(QIODevice::WriteOnly))
                return;
            QByteArray evento = "BEGIN:VEVENT\r\nDTSTART:20261201T100000Z\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
            f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//PT\r\n");
            // The writer goes on until 17 MiB are written or a write fails, which happens once the
            // import stops reading.
            for (qint64 escrito = 0; escrito < 17 * 1024 * 1024 && f.write(evento) > 0; escrito += evento.size()) {
            }
            f.write("END:VCALENDAR\r\n");
        });
    }
    const Saida s = roda({"--importa", arquivo});
    // The thread is joined only in the pipe case; for /dev/zero no thread was started.
    if (escritor.joinable())
        escritor.join();
    QCOMPARE(s.codigo, 1);
    QVERIFY2(s.err.contains(QStringLiteral("mais de 16 MiB")), qPrintable(s.err));
    // Nothing read before the cap is stored.
    QCOMPARE(alias.count(), antes);
#endif
}

void TestCommandLine::missingDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("no file") << "none" << "não existe";
    QTest::newRow("0 bytes") << "empty" << "arquivo vazio";
    QTest::newRow("a database without tables") << "tableless" << "arquivo vazio";
}

// A missing alias, and an empty one (which setting up treats as missing), are never
// made into a database by a command: the file stays as it was.
void TestCommandLine::missingDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    TestAlias alias;
    const QString db = alias.databasePath();
    // The connection is closed first so the file can be removed or replaced under it.
    alias.closeConnection();
    // The WAL and shared-memory files go too, or a database could still be found next to a missing
    // or empty main file.
    for (const char *sufixo : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(sufixo));
    if (kind == QLatin1String("empty")) {
        QFile f(db);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("tableless")) {
        // Makes a real SQLite file in WAL mode that holds no tables.
        Connection(db, Connection::OpenMode::Create, QStringLiteral("teste")).scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    // The bytes as they are before the commands, or empty if there is no file.
    const QByteArray before = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The three commands are a write, a read and an export; each must refuse with exit code 2 and
    // an error that names the alias, the cause and avisora_instala.
    for (const QStringList &args : {QStringList{"--novo", "25/12/2026 18:00", "x"}, QStringList{"--lista"},
                                    QStringList{"--exporta", alias.folder() + "/c.ics"}}) {
        const Saida s = roda(args);
        QCOMPARE(s.codigo, 2);
        QVERIFY2(s.err.startsWith(QStringLiteral("avisora: O alias")) && s.err.contains(says)
                     && s.err.contains(QStringLiteral("avisora_instala")),
                 qPrintable(s.err));
        QVERIFY(s.out.isEmpty());
    }
    // With no file at the start, no file may exist at the end.
    QCOMPARE(QFile::exists(db), kind != QLatin1String("none"));
    if (kind != QLatin1String("none")) {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An existing file must be byte for byte as before.
        QCOMPARE(f.readAll(), before);
    }
    // A refused export leaves no .ics behind.
    QVERIFY(!QFile::exists(alias.folder() + "/c.ics"));
}

void TestCommandLine::exportThenImportIntoEmptyDatabase()
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("copia.ics"));
    QStringList antes;
    {
        TestAlias alias;
        guarda(alias);
        // Comma, semicolon, backslash and line breaks are the characters iCalendar TEXT values
        // escape, and a blank line sits between two lines of text.
        alias.addReminder({2027, 3, 1}, {7, 30}, QStringLiteral("Vírgula, ponto; barra \\ e\r\n\r\nlinhas"), 2);
        alias.addReminder({2027, 3, 2}, {7, 30}, QStringLiteral("Semanal"), 3);
        // A text at the 1023-character limit has to survive the round trip whole.
        alias.addReminder({2027, 3, 2}, {7, 30}, QString(1023, u'ç'), 1);
        antes = linhas(alias);
        const Saida s = roda({"--exporta", arquivo});
        QCOMPARE(s.err, QString());
        // Six reminders: the three of guarda and the three added here.
        QCOMPARE(s.out, QStringLiteral("6 lembrete(s) exportado(s) para %1\n").arg(arquivo));
        QCOMPARE(s.codigo, 0);
    }
    TestAlias vazio;
    const Saida s = roda({"--importa", arquivo});
    QCOMPARE(s.err, QString());
    QCOMPARE(s.out, QStringLiteral("6 lembrete(s) importado(s) de %1\n").arg(arquivo));
    QCOMPARE(s.codigo, 0);
    // Exported oldest first, so the Codigos differ; the reminders are the same.
    QStringList depois = linhas(vazio);
    // The rows are sorted as whole strings, so only the sets of rows are compared, whatever their
    // Codigos.
    std::sort(antes.begin(), antes.end());
    std::sort(depois.begin(), depois.end());
    QCOMPARE(depois, antes);
}

// A backup restored into the database it came from adds nothing, and into an empty one
// gives back every text as it was stored, spaces and line breaks included.
void TestCommandLine::restoreIsByteForByte()
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("copia.ics"));
    TestAlias alias;
    // Texts with trailing spaces, leading spaces, a final line break, only spaces, and an empty
    // first line.
    alias.addReminder({2027, 3, 1}, {7, 30}, QStringLiteral("Dentista \r\nàs 15h"), 1);
    alias.addReminder({2027, 3, 2}, {8, 0}, QStringLiteral("Digitado numa janela\r\n"), 3);
    alias.addReminder({2027, 3, 3}, {9, 0}, QStringLiteral("  recuo\r\nfim  \r\n  os dois  "), 1);
    alias.addReminder({2027, 3, 4}, {9, 0}, QStringLiteral("   "), 2);
    alias.addReminder({2027, 3, 5}, {9, 0}, QStringLiteral("\r\nsó a segunda linha "), 4);
    const QStringList antes = linhas(alias);
    QCOMPARE(roda({"--exporta", arquivo}).codigo, 0);

    Saida s = roda({"--importa", arquivo});
    QCOMPARE(s.err, QString());
    // Importing into the database the backup came from finds all five as already there and stores
    // none of them.
    QCOMPARE(s.out, QStringLiteral("0 lembrete(s) importado(s) de %1; 5 já existia(m) e não foi(ram) repetido(s)\n")
                        .arg(arquivo));
    QCOMPARE(linhas(alias), antes);

    TestAlias vazio;
    s = roda({"--importa", arquivo});
    QCOMPARE(s.err, QString());
    QCOMPARE(s.out, QStringLiteral("5 lembrete(s) importado(s) de %1\n").arg(arquivo));
    // Into an empty database the rows come out in the same order as before, without sorting,
    // because the reminders were stored on ascending dates.
    QCOMPARE(linhas(vazio), antes);
}

void TestCommandLine::importTwiceAddsNothing()
{
    TestAlias alias;
    // The clock is set before every event in the file, so none of them is left out as past.
    FakeClock clock(QDateTime(QDate(2026, 12, 1), QTime(12, 0)));
    ClockOverride guard(clock);
    guarda(alias);
    QTemporaryDir dir;
    // The expected rows show the local time three hours behind UTC: 23:00Z matches the 20:00
    // already stored, and 12:00Z comes in as 09:00. The two identical "Aula" events count as one,
    // the second as already there.
    const QString arquivo = escreve(dir, "agenda.ics",
                                    calendario({evento("20261224T230000Z", "Ceia de Natal"), // already stored (20:00)
                                                evento("20261207T120000Z", "Aula", "FREQ=WEEKLY;BYDAY=MO,WE"),
                                                evento("20261207T120000Z", "Aula", "FREQ=WEEKLY;BYDAY=MO,WE"),
                                                evento("20270101T120000Z", "Ano novo", "FREQ=YEARLY")}));
    Saida s = roda({"--importa", arquivo});
    QCOMPARE(s.codigo, 0);
    // The rule of "Aula" is kept (code 6, "Personalizada").
    QCOMPARE(s.out, QStringLiteral("2 lembrete(s) importado(s) de %1; 2 já existia(m) e não foi(ram) repetido(s)\n")
                        .arg(arquivo));
    const QStringList uma = linhas(alias);
    // "Aula" keeps its rule as code 6; the yearly event becomes code 5.
    QCOMPARE(uma, (kGuardados + QStringList{"2026-12-07 09:00 6 Aula", "2027-01-01 09:00 5 Ano novo"}));

    s = roda({"--importa", arquivo});
    QCOMPARE(s.codigo, 0);
    // endsWith rather than a full comparison, so any lines written before the summary do not
    // matter; all four events now count as already there.
    QVERIFY2(s.out.endsWith(QStringLiteral("0 lembrete(s) importado(s) de %1; 4 já existia(m) e não foi(ram) repetido(s)\n")
                                .arg(arquivo)),
             qPrintable(s.out));
    QCOMPARE(linhas(alias), uma);
}

void TestCommandLine::brokenFileAddsNothing()
{
    TestAlias alias;
    QTemporaryDir dir;
    // Removing END:VCALENDAR cuts the file after its twelfth line, END:VEVENT. That line is where
    // the error points, even though "bom" alone could be read.
    const QString arquivo = escreve(dir, "cortado.ics",
                                    calendario({evento("20261207T120000Z", "bom"),
                                                evento("20261207T120000Z", "ruim", "FREQ=AS-VEZES")})
                                        .replace("END:VCALENDAR\r\n", ""));
    const Saida s = roda({"--importa", arquivo});
    QCOMPARE(s.codigo, 1);
    QCOMPARE(s.err, QStringLiteral("avisora: %1: linha 12: o arquivo termina sem END:VCALENDAR (aberto na linha 1); "
                                   "nada foi importado\n")
                        .arg(arquivo));
    QVERIFY(s.out.isEmpty());
    // A cut file stores nothing, including events read before the cut.
    QCOMPARE(alias.count(), 0);

    QFile enorme(dir.filePath(QStringLiteral("enorme.ics")));
    // resize makes a 17 MiB file of zero bytes without writing it, so its size alone must trigger
    // the 16 MiB cap.
    QVERIFY(enorme.open(QIODevice::WriteOnly) && enorme.resize(17 * 1024 * 1024));
    enorme.close();
    const Saida grande = roda({"--importa", enorme.fileName()});
    QCOMPARE(grande.codigo, 1);
    QVERIFY2(grande.err.contains(QStringLiteral("tem mais de 16 MiB")), qPrintable(grande.err));
    QCOMPARE(alias.count(), 0);
}

// One line a reminder does not need, unreadable, is named; the rest of the file comes in.
void TestCommandLine::unreadableLineIsSkippedAndNamed()
{
    TestAlias alias;
    FakeClock clock(QDateTime(QDate(2026, 12, 1), QTime(12, 0)));
    ClockOverride guard(clock);
    QTemporaryDir dir;
    const QString arquivo = escreve(dir, "agenda.ics",
                                    calendario({evento("20261207T120000Z", "bom"),
                                                evento("20261208T120000Z", "regra ruim", "FREQ=AS-VEZES")}));
    const Saida s = roda({"--importa", arquivo});
    QCOMPARE(s.err, QString());
    QCOMPARE(s.out, QStringLiteral("aviso: linha 11: valor ilegível: «RRULE:FREQ=AS-VEZES»; ignorada\n"
                                   "2 lembrete(s) importado(s) de %1\n")
                        .arg(arquivo));
    QCOMPARE(s.codigo, 0);
    // The event with the unreadable rule still comes in, with no repetition (code 1).
    QCOMPARE(linhas(alias), (QStringList{"2026-12-07 09:00 1 bom", "2026-12-08 09:00 1 regra ruim"}));
}

// Another program's past comes in only when asked for; a series comes in at its next
// occurrence either way.
void TestCommandLine::pastEventsLeftOutUnlessAsked()
{
    // On 17/12/2026, this year's 7 September is past, so the yearly series comes in at 07/09/2027.
    FakeClock clock(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
    ClockOverride guard(clock);
    QTemporaryDir dir;
    const QString arquivo = escreve(dir, "feriados.ics",
                                    calendario({evento("20200101T120000Z", "Confraternização de 2020"),
                                                evento("20210421T120000Z", "Tiradentes de 2021"),
                                                evento("19920907T120000Z", "Independência", "FREQ=YEARLY"),
                                                evento("20270101T120000Z", "Confraternização de 2027")}));
    {
        TestAlias alias;
        const Saida s = roda({"--importa", arquivo});
        QCOMPARE(s.err, QString());
        QCOMPARE(s.out, QStringLiteral("aviso: 2 evento(s) já passado(s) deixado(s) de fora (--passados os importa)\n"
                                       "2 lembrete(s) importado(s) de %1\n")
                            .arg(arquivo));
        // The two single events of 2020 and 2021 are left out, and the warning counts them.
        QCOMPARE(linhas(alias), (QStringList{"2027-09-07 09:00 5 Independência", "2027-01-01 09:00 1 Confraternização de 2027"}));
    }
    TestAlias alias;
    const Saida s = roda({"--importa", arquivo, "--passados"});
    QCOMPARE(s.err, QString());
    QCOMPARE(s.out, QStringLiteral("4 lembrete(s) importado(s) de %1\n").arg(arquivo));
    // With --passados, every event comes in at its own date, and the series starting in 1992 comes
    // in at 1999-09-07, the first occurrence inside the years 1999 to 2050.
    QCOMPARE(linhas(alias), (QStringList{"2020-01-01 09:00 1 Confraternização de 2020", "2021-04-21 09:00 1 Tiradentes de 2021",
                                         "1999-09-07 09:00 5 Independência", "2027-01-01 09:00 1 Confraternização de 2027"}));
}

// A row the database refuses halfway through the file takes every row of the file with it.
void TestCommandLine::refusedRowRollsTheWholeImportBack()
{
    TestAlias alias;
    FakeClock clock(QDateTime(QDate(2026, 12, 1), QTime(12, 0)));
    ClockOverride guard(clock);
    guarda(alias);
    // The trigger aborts only the insert of the text "recusado", the second of the file's three
    // events.
    alias.exec(QStringLiteral("create trigger recusa before insert on lembretes when new.lembrete = 'recusado' "
                              "begin select raise(abort, 'linha recusada pelo teste'); end"));
    QTemporaryDir dir;
    const QString arquivo = escreve(dir, "agenda.ics",
                                    calendario({evento("20261207T120000Z", "primeiro"),
                                                evento("20261208T120000Z", "recusado"),
                                                evento("20261209T120000Z", "terceiro")}));
    const Saida s = roda({"--importa", arquivo});
    // A refused row is a database error, so the exit code is 2.
    QCOMPARE(s.codigo, 2);
    QVERIFY2(s.err.contains(QStringLiteral("linha recusada pelo teste")), qPrintable(s.err));
    // "primeiro", stored before the refusal, is rolled back too; only guarda's three rows remain.
    QCOMPARE(linhas(alias), kGuardados);
    // The connection is usable afterwards: the next command stores.
    QCOMPARE(roda({"--novo", "25/12/2026 18:00", "depois"}).codigo, 0);
    // Three from guarda and the one stored by the command after the refusal.
    QCOMPARE(alias.count(), 4);
}

// The real program: no display, the resident instance's guard held by someone else, and
// still the command runs, stores and prints.
void TestCommandLine::realProgramWithoutWindowOrGuard()
{
    TestAlias alias;
    // A private runtime folder with owner-only rights, as XDG_RUNTIME_DIR must be, so the guard
    // taken here and the program's own guard are looked up in the same place.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The variable is set in this process, so the system environment copied below passes it on to
    // every program started.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Takes the guard a resident instance would hold; the commands must run anyway.
    QVERIFY(SingleInstance::acquire(QStringLiteral("Avisora99"))); // as a running avisora holds it

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // With no DISPLAY or WAYLAND_DISPLAY and the xcb platform forced, any attempt to open a window
    // or a GUI connection fails, so the commands show they need none.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); // a window would need a display
    auto programa = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(AVISORA_PROGRAM), args);
        // A run that has not finished after 60 seconds is killed, and its partial output is still
        // returned.
        if (!p.waitForFinished(60000))
            p.kill();
        // Windows writes a text stream's line ends as "\r\n".
        const auto texto = [](const QByteArray &b) { return QString::fromUtf8(b).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
        return Saida{p.exitCode(), texto(p.readAllStandardOutput()), texto(p.readAllStandardError())};
    };
    Saida s = programa({"--novo", "25/12/2026 18:00", "Ceia de Natal", "--repeticao", "anual"});
    QCOMPARE(s.err, QString());
    // The alias starts empty, so the first reminder gets code 1.
    QCOMPARE(s.out, QStringLiteral("Gravado (código 1): 25/12/2026 18:00  Anual          Ceia de Natal\n"));
    QCOMPARE(s.codigo, 0);
    s = programa({"--lista"});
    QCOMPARE(s.out, QStringLiteral("25/12/2026 18:00  Anual          Ceia de Natal\n"));
    // A date with no time is refused with exit code 1 and a single error line, and the count stays
    // at 1.
    s = programa({"--novo", "25/12/2026", "x"});
    QCOMPARE(s.codigo, 1);
    QCOMPARE(s.err.count(u'\n'), 1);
    QCOMPARE(alias.count(), 1);
    // The help, asked for as people do, is printed; no resident program starts.
    for (const char *pedido : {"-h", "--help", "ajuda"}) {
        s = programa({QString::fromLatin1(pedido)});
        QVERIFY2(s.out.startsWith(QStringLiteral("Uso: avisora")), pedido);
        QCOMPARE(s.err, QString());
        QCOMPARE(s.codigo, 0);
    }
}

// The system's reasons, which it gives in English, reach the user in Portuguese: a
// read-only disk (a read-only mount of the program's own), a file the user may not read.
void TestCommandLine::systemErrorsInPortuguese_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("disco somente leitura") << QStringLiteral("ro");
    QTest::newRow("sem permissão") << QStringLiteral("permissao");
}

void TestCommandLine::systemErrorsInPortuguese()
{
#ifndef Q_OS_LINUX
    QSKIP("a read-only mount and another user are made with Linux's namespaces and setpriv");
#else
    QFETCH(QString, caso);
    TestAlias alias;
    QTemporaryDir dir;
    QProcess p;
    QString arquivo, esperado;
    // unshare -r -m makes a user and mount namespace where the shell mounts a read-only tmpfs over
    // the folder and then execs the program, passing it the folder, the program and the file as $1
    // to $3.
    if (caso == u"ro") {
        const QString ro = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(ro));
        arquivo = ro + QStringLiteral("/copia.ics");
        p.start(QStringLiteral("unshare"), {"-rm", "sh", "-c", "mount -t tmpfs -o ro tmpfs \"$1\" && exec \"$2\" --exporta \"$3\"",
                                            "sh", ro, QStringLiteral(AVISORA_PROGRAM), arquivo});
        esperado = QStringLiteral("avisora: não foi possível gravar %1: o disco só permite leitura\n").arg(arquivo);
    } else {
        arquivo = escreve(dir, "agenda.ics", calendario({evento("20270101T120000Z", "x")}));
        // Write-only for the owner, so the user running the test cannot read it.
        QFile::setPermissions(arquivo, QFile::WriteOwner);
        // UID and GID 65534 is the usual nobody; running as nobody, the program cannot read the
        // file.
        if (::geteuid() == 0) // root reads any file: the command runs as nobody
            p.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                QStringLiteral(AVISORA_PROGRAM), "--importa", arquivo});
        else
            p.start(QStringLiteral(AVISORA_PROGRAM), {"--importa", arquivo});
        esperado = QStringLiteral("avisora: não foi possível ler %1: sem permissão de acesso\n").arg(arquivo);
    }
    QVERIFY2(p.waitForFinished(60000), qPrintable(p.errorString()));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // An error from unshare itself means the system does not allow user namespaces, not that the
    // program's message is wrong.
    if (caso == u"ro" && err.startsWith(QStringLiteral("unshare:")))
        QSKIP(qPrintable(QStringLiteral("no user namespace here: ") + err));
    // The English reason from the system must reach the user as the Portuguese text, in one line.
    QCOMPARE(err, esperado);
    QCOMPARE(p.exitCode(), 1);
    // Neither failure stores a reminder.
    QCOMPARE(alias.count(), 0);
#endif
}

// Runs with a QCoreApplication only, since cli::run is called with text streams and the GUI tests
// start the program as a separate process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
