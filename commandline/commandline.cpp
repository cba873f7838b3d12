// avisora's command line.
#include "commandline/commandline.h"

#include "exchange/icalendar.h"
#include "platform/console.h"
#include "platform/core/characters.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "reminders/recurrence.h"
#include "reminders/rule_sentence.h"
#include "store/alias_setup.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "store/text_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace avisora::cli {

namespace {

const QStringList kRotulos = {QStringLiteral("Sem repetição"), QStringLiteral("Diária"), QStringLiteral("Semanal"),
                              QStringLiteral("Mensal"), QStringLiteral("Anual")};
// The words --repeticao takes, folded, in the order of the codes 1..5.
const QStringList kPalavras = {QStringLiteral("nenhuma"), QStringLiteral("diaria"), QStringLiteral("semanal"),
                               QStringLiteral("mensal"), QStringLiteral("anual")};

// libical holds a parsed file as a tree about twenty times its size: a larger file
// (some 45,000 events) is refused rather than let exhaust the memory.
constexpr qint64 kMaiorArquivo = 16 * 1024 * 1024;

// Listings write their first line at once and then this many lines at a time.
constexpr int kLinhasPorEscrita = 64;

const QDate kPrimeiroDia(1999, 1, 1);
const QDate kUltimoDia(2050, 12, 31);

// A mistake in what the user asked: exit code 1, the message on one line.
struct BadInputError : Error {
    BadInputError(const QString &why, bool arguments) : Error(why), inArguments(arguments) {}
    bool inArguments; // a mistake in the arguments: the error points to --ajuda
};

QString ajuda()
{
    return QStringLiteral(
        "Uso: avisora [minimize]\n"
        "     avisora --ajuda\n"
        "     avisora --novo \"DD/MM/AAAA HH:MM\" \"TEXTO\" [--repeticao nenhuma|diaria|semanal|mensal|anual]\n"
        "                  [--regra \"FREQ=MONTHLY;BYDAY=2TU\"]\n"
        "     avisora --lista [--de DD/MM/AAAA] [--ate DD/MM/AAAA] [--futuros]\n"
        "     avisora --procura TEXTO [--de DD/MM/AAAA] [--ate DD/MM/AAAA] [--futuros]\n"
        "     avisora --exporta ARQUIVO.ics\n"
        "     avisora --importa ARQUIVO.ics [--passados]\n"
        "\n"
        "Sem argumentos, o Avisora fica residente na área de notificação e abre cada lembrete\n"
        "na sua hora; \"minimize\" o inicia só na área de notificação. Os comandos abaixo usam o\n"
        "mesmo banco de dados, também enquanto o Avisora está aberto, e não abrem janelas:\n"
        "\n"
        "  --novo      grava um lembrete (datas de 1999 a 2050, texto de até 1023 caracteres);\n"
        "              o Avisora residente o abre na verificação do minuto em que vencer\n"
        "  --lista     mostra os lembretes, um por linha (data, hora, repetição, primeira linha\n"
        "              do texto), do mais antigo ao mais novo; --de e --ate limitam os dias,\n"
        "              --futuros deixa só os que ainda vão vencer\n"
        "  --procura   como --lista, só os lembretes cujo texto contém TEXTO (sem distinguir\n"
        "              maiúsculas nem acentos; cada palavra começa uma palavra do texto, e a\n"
        "              última pode vir pela metade: \"nat\" acha \"Ceia de Natal\")\n"
        "  --exporta   grava todos os lembretes num arquivo iCalendar (.ics), para cópia de\n"
        "              segurança ou para outra agenda\n"
        "  --importa   acrescenta os eventos e tarefas de um arquivo iCalendar; lembretes iguais\n"
        "              (data, hora e texto) aos já gravados não são repetidos; eventos que já\n"
        "              passaram ficam de fora, a não ser com --passados (uma cópia feita com\n"
        "              --exporta volta inteira)\n"
        "  --sincroniza [--servidor URL] [--usuario NOME] [--calendario URL-OU-NOME] [--senha-stdin]\n"
        "              sincroniza os lembretes com um servidor de calendários (CalDAV); com\n"
        "              --servidor, guarda antes a configuração (a senha lida da entrada vai ao\n"
        "              cofre de senhas do sistema); código 3: servidor inacessível\n"
        "  --parar-sincronia  deixa de sincronizar; os lembretes ficam como estão\n"
        "\n"
        "avisora -h, --help e ajuda também mostram este texto.\n"
        "\n"
        "Códigos de saída: 0 feito, 1 erro nos argumentos ou no arquivo, 2 falha do banco de dados.\n");
}

// Why a file could not be read or written, in Portuguese: a folder where a file was
// named, else the system's own reason (which comes in English whatever the system's
// language) in Portuguese, else the file or its folder missing, else the system's text.
QString motivo(const QString &caminho, const QString &sistema, bool gravando)
{
    const QFileInfo info(caminho);
    if (info.isDir())
        return QStringLiteral("é uma pasta, não um arquivo");
    static const struct {
        const char *sistema;
        const char *motivo; // null: the path is missing, said below
    } kMotivos[] = {
        {"Permission denied", "sem permissão de acesso"},
        {"Access is denied", "sem permissão de acesso"},
        {"Operation not permitted", "operação não permitida"},
        {"Read-only file system", "o disco só permite leitura"},
        {"write protected", "o disco está protegido contra gravação"},
        {"No space left on device", "não há espaço livre no disco"},
        {"not enough space on the disk", "não há espaço livre no disco"},
        {"Disk quota exceeded", "a cota de disco se esgotou"},
        {"Is a directory", "é uma pasta, não um arquivo"},
        {"refers to a directory", "é uma pasta, não um arquivo"},
        {"Not a directory", "uma parte do caminho não é uma pasta"},
        {"File name too long", "o nome é longo demais"},
        {"Input/output error", "erro de leitura ou gravação no disco"},
        {"Too many open files", "arquivos abertos demais"},
        {"being used by another process", "o arquivo está em uso por outro programa"},
        {"No such file or directory", nullptr},
        {"cannot find the", nullptr},
    };
    for (const auto &m : kMotivos) {
        if (!sistema.contains(QLatin1String(m.sistema), Qt::CaseInsensitive))
            continue;
        if (m.motivo)
            return QString::fromUtf8(m.motivo);
        break;
    }
    if (gravando && !info.dir().exists())
        return QStringLiteral("a pasta %1 não existe").arg(QDir::toNativeSeparators(info.dir().path()));
    if (!gravando && !info.exists())
        return QStringLiteral("o arquivo não existe");
    return sistema;
}

// The sync commands run in a program of their own beside this one, so that avisora
// never maps Qt Network or the secret store: its output, input and exit code are the
// command's.
int sincronizacao(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
#ifdef _WIN32
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/avisora_sincroniza.exe");
#else
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/avisora_sincroniza");
#endif
    if (!QFile::exists(program)) {
        err << QStringLiteral("avisora: a sincronização não faz parte desta instalação (falta %1)\n").arg(program);
        return 1;
    }
    out.flush();
    err.flush();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(program, arguments);
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        err << QStringLiteral("avisora: a sincronização terminou com erro (%1)\n").arg(p.errorString());
        return 1;
    }
    return p.exitCode();
}

[[noreturn]] void mau(const QString &why)
{
    throw BadInputError(why, true);
}

[[noreturn]] void arquivoRuim(const QString &why)
{
    throw BadInputError(why, false);
}

// The options after the command: --name value, --name=value, or a flag.
class Opcoes {
public:
    Opcoes(const QString &comando, QStringList args, const QStringList &comValor, const QStringList &flags)
    {
        for (int i = 0; i < args.size(); ++i) {
            QString nome = args[i];
            std::optional<QString> valor;
            if (const int igual = nome.indexOf(u'='); nome.startsWith(QLatin1String("--")) && igual > 0) {
                valor = nome.mid(igual + 1);
                nome.truncate(igual);
            }
            if (comValor.contains(nome)) {
                if (!valor) {
                    if (i + 1 >= args.size())
                        mau(QStringLiteral("%1 precisa de um valor").arg(nome));
                    valor = args[++i];
                }
                if (m_valores.contains(nome))
                    mau(QStringLiteral("%1 repetida").arg(nome));
                m_valores.insert(nome, *valor);
            } else if (flags.contains(nome) && !valor) {
                m_flags << nome;
            } else if (nome.startsWith(QLatin1String("--"))) {
                mau(QStringLiteral("%1 não é uma opção de %2").arg(nome, comando));
            } else {
                m_posicionais << args[i];
            }
        }
    }

    std::optional<QString> valor(const QString &nome) const
    {
        return m_valores.contains(nome) ? std::optional<QString>(m_valores.value(nome)) : std::nullopt;
    }
    bool flag(const QString &nome) const { return m_flags.contains(nome); }
    const QStringList &posicionais() const { return m_posicionais; }

private:
    QHash<QString, QString> m_valores;
    QStringList m_flags;
    QStringList m_posicionais;
};

// quais: what is missing with its preposition ("do texto a procurar").
void exigePosicionais(const Opcoes &o, const QString &comando, int quantos, const QString &quais)
{
    if (o.posicionais().size() < quantos)
        mau(QStringLiteral("%1 precisa %2").arg(comando, quais));
    if (o.posicionais().size() > quantos)
        mau(QStringLiteral("argumento a mais para %1: \"%2\"").arg(comando, o.posicionais().at(quantos)));
}

QDate lerDia(const QString &texto, const QString &oque)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const auto m = forma.match(texto.trimmed());
    const QDate dia = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()) : QDate();
    if (!dia.isValid())
        mau(QStringLiteral("%1 \"%2\" não é uma data DD/MM/AAAA").arg(oque, texto));
    if (dia < kPrimeiroDia || dia > kUltimoDia)
        mau(QStringLiteral("%1 %2 fora de 1999 a 2050").arg(oque, texto));
    return dia;
}

QDateTime lerMomento(const QString &texto)
{
    static const QRegularExpression forma(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s+(\\d{1,2}):(\\d{2})$"));
    const auto m = forma.match(texto.trimmed());
    if (!m.hasMatch())
        mau(QStringLiteral("\"%1\" não é uma data e hora \"DD/MM/AAAA HH:MM\"").arg(texto));
    const QDate dia(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!dia.isValid())
        mau(QStringLiteral("a data %1 não existe").arg(texto.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0)));
    const QTime hora(m.captured(4).toInt(), m.captured(5).toInt());
    if (!hora.isValid())
        mau(QStringLiteral("a hora %1:%2 não existe").arg(m.captured(4), m.captured(5)));
    if (dia < kPrimeiroDia || dia > kUltimoDia)
        mau(QStringLiteral("a data %1 está fora de 1999 a 2050").arg(dia.toString(QStringLiteral("dd/MM/yyyy"))));
    return QDateTime(dia, hora);
}

int lerRepeticao(const QString &texto)
{
    const int i = kPalavras.indexOf(folded(texto.trimmed()));
    if (i < 0)
        mau(QStringLiteral("repetição \"%1\" desconhecida; use nenhuma, diaria, semanal, mensal ou anual").arg(texto));
    return i + 1;
}

QString rotulo(int codigo)
{
    return codigo >= 1 && codigo <= 5 ? kRotulos[codigo - 1] : kRotulos[0];
}

// A stored text as a terminal line: every control character (C0, DEL, C1) written as
// \xHH, so that a text from an imported file cannot clear or retitle the terminal.
QString visivel(const QString &texto)
{
    QString out;
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0').toUpper();
        else
            out += c;
    }
    return out;
}

// The repetition as a list shows it: the label, or the rule's sentence for code 6.
QString repeticaoDe(const ical::Entry &e)
{
    if (e.repeticao == 6) {
        const QString frase = ruleSentence(parseStoredRule(e.regra).rrule);
        return frase.isEmpty() ? QStringLiteral("Personalizada") : frase;
    }
    return rotulo(e.repeticao);
}

QString linhaDe(const ical::Entry &e)
{
    static const QRegularExpression fimDeLinha(QStringLiteral("\r\n|\r|\n")); // compiled once, not once a line
    return QStringLiteral("%1 %2  %3  %4")
        .arg(e.data.toString(QStringLiteral("dd/MM/yyyy")), e.hora.toString(QStringLiteral("HH:mm")),
             repeticaoDe(e).leftJustified(13), visivel(e.texto.section(fimDeLinha, 0, 0)));
}

// The stored Repeticao read as the due check reads it: only a whole number 1..6 is a
// code; a 2.7, a 4294967298 (which a cast to int makes 2) or a text is no repetition,
// so the listing and the export show what the reminder window does.
int codigoArmazenado(const QVariant &valor)
{
    if (valor.typeId() != QMetaType::LongLong)
        return 0;
    const qlonglong codigo = valor.toLongLong();
    return codigo >= 1 && codigo <= 6 ? int(codigo) : 0;
}

ical::Entry entradaDe(const DataSet &q)
{
    return {ToQDate(q.asDateTime(QStringLiteral("Data"))), ToQTime(q.asDateTime(QStringLiteral("Hora"))),
            q.asString(QStringLiteral("Lembrete")), codigoArmazenado(q.value(QStringLiteral("Repeticao"))),
            q.asInteger(QStringLiteral("Codigo")), q.asString(QStringLiteral("Uid")), q.asString(QStringLiteral("Rule")),
            q.asString(QStringLiteral("Anchor"))};
}

struct Filtro {
    std::optional<QDate> de, ate;
    bool futuros = false;
    QString frase; // the full-text index's query (store/text_index.h); empty: every text
};

// Walks the reminders in the filter's days, oldest first, handing each to `each` as
// its row is read (a forward-only query holds a few dozen rows, however many there are,
// and the snapshot of the file taken at the start); `each` returns false to stop.
void percorre(const Filtro &f, const std::function<bool(const ical::Entry &)> &each)
{
    // With words to look for, the index of the texts gives the rows that may hold them
    // (it is read first: a rare word is a few rows to sort, whatever the table holds).
    QStringList sql{f.frase.isEmpty()
                        ? QStringLiteral("select * from lembretes where 1 = 1")
                        : QStringLiteral("select lembretes.* from %1 cross join lembretes on lembretes.Codigo = %1.rowid "
                                         "where %1 match :frase")
                              .arg(QLatin1String(kTextIndexTable))};
    if (f.de)
        sql << QStringLiteral("and data >= :de");
    if (f.ate)
        sql << QStringLiteral("and data <= :ate");
    if (f.futuros)
        sql << QStringLiteral("and ((data > :dnow) or ((hora >= :hnow) and (data = :dnow)))");
    sql << QStringLiteral("order by data ascending, hora ascending, codigo ascending");
    Query q;
    q.setSql(sql);
    if (!f.frase.isEmpty())
        q.setParam(QStringLiteral("frase"), Query::ParamType::String, f.frase);
    if (f.de)
        q.setParam(QStringLiteral("de"), Query::ParamType::Date, FromQDate(*f.de));
    if (f.ate)
        q.setParam(QStringLiteral("ate"), Query::ParamType::Date, FromQDate(*f.ate));
    if (f.futuros) {
        const TDateTime agora = Now();
        q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, DateOf(agora));
        q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, TimeOf(agora));
    }
    q.setFetchOnDemand(true);
    q.setForwardOnly(true);
    q.open();
    for (q.first(); !q.eof(); q.next())
        if (!each(entradaDe(q)))
            break;
    q.close();
}

Filtro lerFiltro(const Opcoes &o)
{
    Filtro f;
    if (auto de = o.valor(QStringLiteral("--de")))
        f.de = lerDia(*de, QStringLiteral("--de"));
    if (auto ate = o.valor(QStringLiteral("--ate")))
        f.ate = lerDia(*ate, QStringLiteral("--ate"));
    if (f.de && f.ate && *f.de > *f.ate)
        mau(QStringLiteral("--de %1 vem depois de --ate %2")
                .arg(f.de->toString(QStringLiteral("dd/MM/yyyy")), f.ate->toString(QStringLiteral("dd/MM/yyyy"))));
    f.futuros = o.flag(QStringLiteral("--futuros"));
    return f;
}

const QStringList kOpcoesDeFiltro{QStringLiteral("--de"), QStringLiteral("--ate")};

// Stores a new reminder; returns its Codigo.
qlonglong grava(Table &t, const ical::Entry &e)
{
    t.insert();
    t.setAsDateTime(QStringLiteral("Data"), FromQDate(e.data));
    t.setAsDateTime(QStringLiteral("Hora"), FromQTime(e.hora));
    t.setAsString(QStringLiteral("Lembrete"), e.texto);
    t.setAsInteger(QStringLiteral("Repeticao"), e.repeticao);
    t.setAsBoolean(QStringLiteral("Exibindo"), false);
    if (!e.uid.isEmpty())
        t.setAsString(QStringLiteral("Uid"), e.uid); // else the database gives a new one
    if (e.repeticao == 6)
        t.setAsString(QStringLiteral("Rule"), e.regra);
    t.post();
    return t.asInteger(QStringLiteral("Codigo"));
}

int novo(const QStringList &args, QTextStream &out)
{
    const Opcoes o(QStringLiteral("--novo"), args, {QStringLiteral("--repeticao"), QStringLiteral("--regra")}, {});
    exigePosicionais(o, QStringLiteral("--novo"), 2, QStringLiteral("de \"DD/MM/AAAA HH:MM\" e do texto"));
    const QDateTime quando = lerMomento(o.posicionais().at(0));
    QString texto = o.posicionais().at(1);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    texto.replace(u'\n', QStringLiteral("\r\n"));
    if (texto.trimmed().isEmpty())
        mau(QStringLiteral("o texto do lembrete está vazio"));
    if (characterCount(texto) > ical::kMaxTexto)
        mau(QStringLiteral("o texto tem %1 caracteres; o limite é %2").arg(characterCount(texto)).arg(ical::kMaxTexto));
    const auto rep = o.valor(QStringLiteral("--repeticao"));
    ical::Entry e{quando.date(), quando.time(), texto, rep ? lerRepeticao(*rep) : 1, 0, {}, {}, {}};
    if (const auto regra = o.valor(QStringLiteral("--regra"))) {
        if (rep)
            mau(QStringLiteral("use --repeticao ou --regra, não os dois"));
        const QString problema = ruleProblem(*regra);
        if (!problema.isEmpty())
            mau(problema);
        // The reminder starts at the rule's first occurrence from the moment given.
        const QDateTime primeira = firstOccurrenceFrom(*regra, quando);
        if (!primeira.isValid())
            mau(QStringLiteral("a regra \"%1\" não tem ocorrência a partir de %2")
                    .arg(*regra, quando.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        if (primeira.date() > kUltimoDia)
            mau(QStringLiteral("a primeira ocorrência da regra, %1, está fora de 1999 a 2050")
                    .arg(primeira.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        e.data = primeira.date();
        e.hora = primeira.time();
        e.repeticao = 6;
        e.regra = storedRuleText({regra->trimmed(), {}});
    }

    auto t = TDataModule1::newLembretesCursor();
    t->open();
    const qlonglong codigo = grava(*t, e);
    t->close();
    out << QStringLiteral("Gravado (código %1): ").arg(codigo) << linhaDe(e) << '\n';
    return Done;
}

int lista(const QString &comando, const QStringList &args, QTextStream &out)
{
    const bool procura = comando == u"--procura";
    const Opcoes o(comando, args, kOpcoesDeFiltro, {QStringLiteral("--futuros")});
    exigePosicionais(o, comando, procura ? 1 : 0, QStringLiteral("do texto a procurar"));
    const QString termo = procura ? folded(o.posicionais().at(0)) : QString();
    if (procura && termo.trimmed().isEmpty())
        mau(QStringLiteral("--procura precisa de um texto"));
    Filtro f = lerFiltro(o);
    // The index finds the texts where the words stand in their order, each beginning a
    // word; of those, the ones whose folded text holds the folded words as typed
    // (spaces and punctuation included) are listed. Words of only punctuation have no
    // word for the index: every text is read.
    if (procura)
        f.frase = textIndexPhrase(o.posicionais().at(0));
    int linhas = 0;
    percorre(f, [&](const ical::Entry &e) {
        if (procura && !folded(e.texto).contains(termo))
            return true;
        out << linhaDe(e) << '\n';
        // The first line at once (`| head -1`, a terminal), then every page or so. A
        // write that fails (the reader of a pipe is gone) ends the listing: the rest
        // would go nowhere.
        if (++linhas % kLinhasPorEscrita == 1)
            out.flush();
        return out.status() == QTextStream::Ok;
    });
    return Done;
}

int exporta(const QStringList &args, QTextStream &out)
{
    const Opcoes o(QStringLiteral("--exporta"), args, {}, {});
    exigePosicionais(o, QStringLiteral("--exporta"), 1, QStringLiteral("do nome do arquivo .ics"));
    const QString caminho = o.posicionais().at(0);
    QList<ical::Entry> todos;
    percorre({}, [&todos](const ical::Entry &e) {
        todos << e;
        return true;
    });
    const QByteArray texto = ical::writeCalendar(todos, QTimeZone::systemTimeZone(), Clock::current().now().toUTC());
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(texto) != texto.size() || !arquivo.commit())
        arquivoRuim(QStringLiteral("não foi possível gravar %1: %2").arg(caminho, motivo(caminho, arquivo.errorString(), true)));
    out << QStringLiteral("%1 lembrete(s) exportado(s) para %2").arg(todos.size()).arg(caminho) << '\n';
    return Done;
}

int importa(const QStringList &args, QTextStream &out)
{
    const Opcoes o(QStringLiteral("--importa"), args, {}, {QStringLiteral("--passados")});
    exigePosicionais(o, QStringLiteral("--importa"), 1, QStringLiteral("do nome do arquivo .ics"));
    const QString caminho = o.posicionais().at(0);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        arquivoRuim(QStringLiteral("não foi possível ler %1: %2").arg(caminho, motivo(caminho, arquivo.errorString(), false)));
    const auto grandeDemais = [&] {
        arquivoRuim(QStringLiteral("%1 tem mais de %2 MiB; divida-o em arquivos menores").arg(caminho).arg(kMaiorArquivo >> 20));
    };
    if (!arquivo.isSequential() && arquivo.size() > kMaiorArquivo)
        grandeDemais();
    // The cap counts what is read: a pipe, a device or a file growing meanwhile say
    // nothing true through size() (0 for /dev/zero and for <(cat agenda.ics)).
    QByteArray texto;
    char bloco[64 * 1024];
    for (;;) {
        const qint64 n = arquivo.read(bloco, sizeof bloco);
        if (n < 0)
            arquivoRuim(QStringLiteral("não foi possível ler %1: %2").arg(caminho, motivo(caminho, arquivo.errorString(), false)));
        if (n == 0)
            break;
        if (texto.size() + n > kMaiorArquivo)
            grandeDemais();
        texto.append(bloco, n);
    }
    const ical::ReadResult lido = ical::readCalendar(
        texto, QTimeZone::systemTimeZone(), {Clock::current().now(), o.flag(QStringLiteral("--passados"))});
    if (!lido.error.isEmpty())
        arquivoRuim(QStringLiteral("%1: %2; nada foi importado").arg(caminho, lido.error));

    int novos = 0, repetidos = 0;
    Database::inTransaction([&] {
        // A reminder stored before, or added by this file a moment ago, found by the
        // index on date and time: no table is read whole.
        Query igual;
        igual.setSql(QStringLiteral("select codigo from lembretes where data = :d and hora = :h and lembrete = :t"));
        auto existe = [&igual](const ical::Entry &e) {
            igual.setParam(QStringLiteral("d"), Query::ParamType::Date, FromQDate(e.data));
            igual.setParam(QStringLiteral("h"), Query::ParamType::Time, FromQTime(e.hora));
            igual.setParam(QStringLiteral("t"), Query::ParamType::String, e.texto);
            igual.open();
            const bool achou = !igual.isEmpty();
            igual.close();
            return achou;
        };
        // The same UID is the same reminder (a file exported here, or by another PC).
        Query mesmoUid;
        mesmoUid.setSql(QStringLiteral("select codigo from lembretes where uid = :u"));
        auto uidExiste = [&mesmoUid](const ical::Entry &e) {
            if (e.uid.isEmpty())
                return false;
            mesmoUid.setParam(QStringLiteral("u"), Query::ParamType::String, e.uid);
            mesmoUid.open();
            const bool achou = !mesmoUid.isEmpty();
            mesmoUid.close();
            return achou;
        };
        auto t = TDataModule1::newLembretesCursor();
        t->open();
        for (const ical::Entry &e : lido.entries) {
            if (uidExiste(e) || existe(e)) {
                ++repetidos;
                continue;
            }
            grava(*t, e);
            ++novos;
        }
        t->close();
    });
    for (const QString &nota : lido.notes)
        out << QStringLiteral("aviso: ") << nota << '\n';
    out << QStringLiteral("%1 lembrete(s) importado(s) de %2").arg(novos).arg(caminho);
    if (repetidos > 0)
        out << QStringLiteral("; %1 já existia(m) e não foi(ram) repetido(s)").arg(repetidos);
    out << '\n';
    return Done;
}

// The process's standard output as a device that tells a reader gone (the other end
// of a pipe closed: `| head`) from a write that failed (a full disk). Every write goes
// straight to the C library's stdout, so on Windows its line ends become "\r\n" there.
class SaidaPadrao : public QIODevice {
public:
    SaidaPadrao() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    bool leitorSaiu() const { return m_leitorSaiu; }
    QString falha() const { return m_falha; } // empty: none (or only the reader gone)

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (m_leitorSaiu || !m_falha.isEmpty())
            return -1;
        errno = 0;
        if (std::fwrite(data, 1, size_t(len), stdout) == size_t(len) && std::fflush(stdout) == 0)
            return len;
        if (errno == EPIPE)
            m_leitorSaiu = true;
        else
            m_falha = errno ? qt_error_string(errno) : QStringLiteral("erro de escrita");
        return -1;
    }

private:
    bool m_leitorSaiu = false;
    QString m_falha;
};

} // namespace

QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

bool wanted(int argc, char **argv)
{
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    return first.startsWith("--") || first == "-h" || first == "ajuda";
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const QString comando = arguments.value(0);
    const QStringList resto = arguments.mid(1);
    try {
        if (comando == u"--ajuda" || comando == u"--help" || comando == u"-h" || comando == u"ajuda") {
            if (!resto.isEmpty())
                mau(QStringLiteral("%1 não leva argumentos").arg(comando));
            out << ajuda();
            return Done;
        }
        if (comando == u"--novo")
            return novo(resto, out);
        if (comando == u"--lista" || comando == u"--procura")
            return lista(comando, resto, out);
        if (comando == u"--exporta")
            return exporta(resto, out);
        if (comando == u"--importa")
            return importa(resto, out);
        if (comando == u"--sincroniza" || comando == u"--parar-sincronia")
            return sincronizacao(arguments, out, err);
        mau(QStringLiteral("%1 não é um comando do Avisora").arg(comando));
    } catch (const BadInputError &e) {
        err << QStringLiteral("avisora: ") << e.message();
        if (e.inArguments)
            err << QStringLiteral(" (veja avisora --ajuda)");
        err << '\n';
        return BadInput;
    } catch (const std::exception &e) {
        err << QStringLiteral("avisora: ") << QString::fromUtf8(e.what()).simplified() << '\n';
        return DatabaseFailure;
    }
}

int runProgram(int argc, char **argv)
{
    attachParentConsole();
#ifndef _WIN32
    // A reader that goes away (`avisora --lista | head -1`) is seen as a failed write,
    // which ends the listing with exit code 0, instead of a signal that kills the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("avisora")); // the data folder
    SaidaPadrao saida;
    // On Windows a console gets the characters themselves, whatever its code page
    // (platform/console.h); a file, a pipe or a terminal elsewhere gets UTF-8.
    const auto consoleOut = openConsole(stdout);
    const auto consoleErr = openConsole(stderr);
    QFile errFile;
    if (!consoleErr)
        errFile.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTextStream out(consoleOut ? consoleOut.get() : static_cast<QIODevice *>(&saida));
    QTextStream err(consoleErr ? consoleErr.get() : static_cast<QIODevice *>(&errFile));
    const QStringList arguments = app.arguments().mid(1);
    // A command run before avisora's first start (on Windows) makes the database
    // first, as avisora does; the help needs none.
    const QString comando = arguments.value(0);
    if (comando != u"--ajuda" && comando != u"--help") {
        const QString setupError = ensureAliasDatabaseAtStart();
        if (!setupError.isEmpty()) {
            err << QStringLiteral("avisora: ") << setupError << '\n';
            return DatabaseFailure;
        }
    }
    int rc = run(arguments, out, err);
    out.flush();
    if (!saida.falha().isEmpty()) {
        err << QStringLiteral("avisora: a saída não pôde ser gravada: %1").arg(saida.falha()) << '\n';
        if (rc == Done)
            rc = BadInput;
    }
    err.flush();
    return rc;
}

} // namespace avisora::cli
