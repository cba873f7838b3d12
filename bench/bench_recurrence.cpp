// One step of a repetition rule (the next occurrence after a date) at dates from 1999
// to 2050: the time of a step must not grow with the distance from the rule's anchor.
//
//   bench_recurrence [passos]   (default 200 steps a rule and year)
//
// For each rule: the mean and the worst time of one step from a date of each year
// 1999..2050 (goal for the rule every 5 minutes from 1999: 1 ms at any date), and the
// worst year. A rule with COUNT is walked from its anchor, bounded by its COUNT.
#include "bench/bench_util.h"
#include "reminders/recurrence.h"

#include <QElapsedTimer>

using namespace avisora;
using namespace avisora::bench;

namespace {

struct Caso {
    const char *nome;
    QString regra;
    QDateTime ancora;
};

} // namespace

int main(int argc, char **argv)
{
    const int passos = argc > 1 ? std::atoi(argv[1]) : 200;
    const QDateTime de1999(QDate(1999, 1, 1), QTime(0, 0));
    const QList<Caso> casos = {
        {"passo_5_minutos", QStringLiteral("FREQ=MINUTELY;INTERVAL=5"), de1999},
        {"passo_7_horas", QStringLiteral("FREQ=HOURLY;INTERVAL=7"), de1999},
        {"passo_diario", ruleOfCode(2, de1999.date()), de1999},
        {"passo_2_semanas_seg_qua", QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE"), QDateTime(QDate(1999, 1, 4), QTime(8, 0))},
        {"passo_segunda_terca", QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"), QDateTime(QDate(1999, 1, 12), QTime(8, 0))},
        {"passo_mensal_31", ruleOfCode(4, QDate(1999, 1, 31)), QDateTime(QDate(1999, 1, 31), QTime(8, 0))},
        {"passo_anual_29_fev", ruleOfCode(5, QDate(2000, 2, 29)), QDateTime(QDate(2000, 2, 29), QTime(8, 0))},
        {"passo_ultimo_dia_util", QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"),
         QDateTime(QDate(1999, 1, 29), QTime(8, 0))},
        {"passo_count_1000", QStringLiteral("FREQ=DAILY;COUNT=1000"), de1999},
    };
    for (const Caso &c : casos) {
        const StoredRule regra{c.regra, {}};
        double soma = 0, pior = 0;
        int piorAno = 0, n = 0;
        for (int ano = 1999; ano <= 2050; ++ano) {
            const QDateTime depois(QDate(ano, 6, 17), QTime(13, 7));
            QElapsedTimer t;
            t.start();
            QDateTime proxima;
            for (int i = 0; i < passos; ++i)
                proxima = nextOccurrence(regra, c.ancora, depois.addSecs(i * 60));
            const double ms = double(t.nsecsElapsed()) / 1e6 / passos;
            if (!proxima.isValid() && !c.regra.contains(QLatin1String("COUNT"))) {
                std::fprintf(stderr, "%s: nenhuma ocorrência depois de %s\n", c.nome, qPrintable(depois.toString()));
                return 1;
            }
            soma += ms;
            ++n;
            if (ms > pior) {
                pior = ms;
                piorAno = ano;
            }
        }
        figura(c.nome, soma / n, "ms", QStringLiteral("média de um passo, 1999..2050"));
        figura((std::string(c.nome) + "_pior").c_str(), pior, "ms",
               QStringLiteral("o pior ano (%1)%2").arg(piorAno).arg(c.nome == std::string("passo_5_minutos") ? QStringLiteral("; meta 1 ms") : QString()));
    }
    return 0;
}
