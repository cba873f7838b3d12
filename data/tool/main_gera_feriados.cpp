// gera_feriados: turns data/feriados.txt into the holiday table compiled into avisora_data.
//
//   gera_feriados <feriados.txt> <feriados.tsv> <feriados_tabela.cpp>
//
// Writes every day from 1 January 1999 to 31 December 2050 that has at least one
// event, in date order: the TSV (Dia, Feriado, Evento) for people and the installer's
// eyes, and the same rows as a C++ array for the library. Any fault in the source
// (unknown rule, bad date, overlapping year ranges that repeat a name on one day)
// ends the program with "file:line: message" and a non-zero exit, so the build stops.
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

constexpr int kPrimeiroAno = 1999;
constexpr int kUltimoAno = 2050;

// Easter Sunday of a Gregorian year (the anonymous Gregorian computus, also known
// as Meeus/Jones/Butcher): 2000 → 23 April, 2008 → 23 March, 2038 → 25 April.
QDate pascoa(int ano)
{
    const int a = ano % 19;
    const int b = ano / 100;
    const int c = ano % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int mes = (h + l - 7 * m + 114) / 31;
    const int dia = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(ano, mes, dia);
}

struct Regra {
    enum class Tipo { Fixo, Pascoa, DiaDaSemana } tipo = Tipo::Fixo;
    int dia = 0;       // Fixo: day of month
    int mes = 0;       // Fixo, DiaDaSemana: month
    int deslocamento = 0; // Pascoa: days from Easter Sunday
    int diaDaSemana = 0;  // DiaDaSemana: Qt::DayOfWeek (1 Monday .. 7 Sunday)
    int ordem = 0;        // DiaDaSemana: 1st .. 4th of the month
    bool feriado = false;
    int desde = kPrimeiroAno;
    int ate = kUltimoAno;
    QString nome;
    int linha = 0;

    // The day of this rule in a year, or nothing when the rule has none that year.
    std::optional<QDate> diaNoAno(int ano) const
    {
        if (ano < desde || ano > ate)
            return std::nullopt;
        switch (tipo) {
        case Tipo::Fixo:
            if (!QDate::isValid(ano, mes, dia))
                return std::nullopt; // 29-02 outside leap years
            return QDate(ano, mes, dia);
        case Tipo::Pascoa:
            return pascoa(ano).addDays(deslocamento);
        case Tipo::DiaDaSemana: {
            const QDate primeiro(ano, mes, 1);
            const int ate1 = (diaDaSemana - primeiro.dayOfWeek() + 7) % 7;
            return primeiro.addDays(ate1 + 7 * (ordem - 1));
        }
        }
        return std::nullopt;
    }
};

struct Falha {
    QString mensagem;
};

int diaDaSemana(const QString &nome)
{
    static const QStringList nomes{"seg", "ter", "qua", "qui", "sex", "sab", "dom"};
    return nomes.indexOf(nome) + 1; // 0 when unknown
}

Regra interpreta(const QString &texto, int linha)
{
    static const QRegularExpression fixo(QStringLiteral("^(\\d\\d)-(\\d\\d)$"));
    static const QRegularExpression movel(QStringLiteral("^pascoa([+-]\\d{1,3})$"));
    static const QRegularExpression semana(QStringLiteral("^([1-4])([a-z]{3})-(\\d\\d)$"));
    static const QRegularExpression anos(QStringLiteral("^(\\d{4})?\\.\\.(\\d{4})?$"));

    QStringList campos = texto.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (campos.size() < 3)
        throw Falha{QStringLiteral("esperado QUANDO TIPO [ANOS] NOME")};

    Regra regra;
    regra.linha = linha;
    const QString quando = campos.takeFirst();
    if (const auto m = fixo.match(quando); m.hasMatch()) {
        regra.tipo = Regra::Tipo::Fixo;
        regra.dia = m.captured(1).toInt();
        regra.mes = m.captured(2).toInt();
        if (!QDate::isValid(2000, regra.mes, regra.dia))
            throw Falha{QStringLiteral("dia inexistente: %1").arg(quando)};
    } else if (const auto m = movel.match(quando); m.hasMatch()) {
        regra.tipo = Regra::Tipo::Pascoa;
        regra.deslocamento = m.captured(1).toInt();
    } else if (const auto m = semana.match(quando); m.hasMatch()) {
        regra.tipo = Regra::Tipo::DiaDaSemana;
        regra.ordem = m.captured(1).toInt();
        regra.diaDaSemana = diaDaSemana(m.captured(2));
        regra.mes = m.captured(3).toInt();
        if (regra.diaDaSemana == 0 || regra.mes < 1 || regra.mes > 12)
            throw Falha{QStringLiteral("dia da semana do mês inválido: %1").arg(quando)};
    } else {
        throw Falha{QStringLiteral("QUANDO desconhecido: %1").arg(quando)};
    }

    const QString tipo = campos.takeFirst();
    if (tipo == QLatin1String("F"))
        regra.feriado = true;
    else if (tipo != QLatin1String("C"))
        throw Falha{QStringLiteral("TIPO deve ser F ou C: %1").arg(tipo)};

    if (const auto m = anos.match(campos.first()); m.hasMatch()) {
        campos.removeFirst();
        if (!m.captured(1).isEmpty())
            regra.desde = m.captured(1).toInt();
        if (!m.captured(2).isEmpty())
            regra.ate = m.captured(2).toInt();
        if (regra.desde > regra.ate || regra.desde < kPrimeiroAno || regra.ate > kUltimoAno)
            throw Falha{QStringLiteral("anos fora de %1..%2 ou invertidos").arg(kPrimeiroAno).arg(kUltimoAno)};
    }

    regra.nome = campos.join(QLatin1Char(' '));
    if (regra.nome.isEmpty())
        throw Falha{QStringLiteral("falta o NOME")};
    if (regra.nome.contains(QLatin1Char('#')))
        throw Falha{QStringLiteral("o NOME não pode conter \"#\"")};
    return regra;
}

struct Dia {
    bool feriado = false;
    QStringList eventos;
};

// A C string literal that any compiler reads the same: bytes outside printable
// ASCII as three-digit octal escapes (an octal escape never swallows the next character).
QByteArray literal(const QString &texto)
{
    QByteArray saida("\"");
    for (const char c : texto.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\') {
            saida += '\\';
            saida += c;
        } else if (b >= 0x20 && b < 0x7f) {
            saida += c;
        } else {
            saida += '\\';
            saida += char('0' + (b >> 6));
            saida += char('0' + ((b >> 3) & 7));
            saida += char('0' + (b & 7));
        }
    }
    saida += '"';
    return saida;
}

bool grava(const QString &caminho, const QByteArray &conteudo)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit()) {
        std::fprintf(stderr, "gera_feriados: %s: %s\n", qPrintable(caminho), qPrintable(arquivo.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "uso: gera_feriados <feriados.txt> <feriados.tsv> <feriados_tabela.cpp>\n");
        return 2;
    }
    const QString origem = args.at(1);

    QFile arquivo(origem);
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "gera_feriados: %s: %s\n", qPrintable(origem), qPrintable(arquivo.errorString()));
        return 1;
    }

    QList<Regra> regras;
    int linha = 0;
    while (!arquivo.atEnd()) {
        ++linha;
        const QString texto = QString::fromUtf8(arquivo.readLine()).trimmed();
        if (texto.isEmpty() || texto.startsWith(QLatin1Char('#')))
            continue;
        try {
            regras.append(interpreta(texto, linha));
        } catch (const Falha &falha) {
            std::fprintf(stderr, "%s:%d: %s\n", qPrintable(origem), linha, qPrintable(falha.mensagem));
            return 1;
        }
    }
    if (arquivo.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "gera_feriados: %s: %s\n", qPrintable(origem), qPrintable(arquivo.errorString()));
        return 1;
    }

    QMap<QDate, Dia> dias;
    for (int ano = kPrimeiroAno; ano <= kUltimoAno; ++ano) {
        for (const Regra &regra : std::as_const(regras)) {
            const std::optional<QDate> data = regra.diaNoAno(ano);
            if (!data)
                continue;
            if (data->year() != ano) {
                std::fprintf(stderr, "%s:%d: a regra cai fora do ano %d\n", qPrintable(origem), regra.linha, ano);
                return 1;
            }
            Dia &dia = dias[*data];
            if (dia.eventos.contains(regra.nome)) {
                std::fprintf(stderr, "%s:%d: \"%s\" repetido em %s\n", qPrintable(origem), regra.linha,
                             qPrintable(regra.nome), qPrintable(data->toString(Qt::ISODate)));
                return 1;
            }
            dia.eventos.append(regra.nome);
            dia.feriado = dia.feriado || regra.feriado;
        }
    }

    QByteArray tsv("Dia\tFeriado\tEvento\n");
    QByteArray cpp("// Generated by gera_feriados from data/feriados.txt; do not edit.\n"
                   "#include \"data/feriados_tabela.h\"\n\n"
                   "namespace avisora::data::detail {\n\n"
                   "const FeriadoGerado kFeriadosGerados[] = {\n");
    for (auto it = dias.cbegin(); it != dias.cend(); ++it) {
        const QString evento = it->eventos.join(QLatin1Char('#'));
        tsv += it.key().toString(Qt::ISODate).toUtf8() + '\t' + (it->feriado ? "1" : "0") + '\t' + evento.toUtf8() + '\n';
        cpp += QStringLiteral("    {%1, %2, %3, %4, ")
                   .arg(it.key().year())
                   .arg(it.key().month())
                   .arg(it.key().day())
                   .arg(it->feriado ? QStringLiteral("true") : QStringLiteral("false"))
                   .toUtf8()
            + literal(evento) + "},\n";
    }
    cpp += "};\n\n"
           "const int kFeriadosGeradosCount = int(sizeof kFeriadosGerados / sizeof kFeriadosGerados[0]);\n\n"
           "} // namespace avisora::data::detail\n";

    return grava(args.at(2), tsv) && grava(args.at(3), cpp) ? 0 : 1;
}
