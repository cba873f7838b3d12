// The rows delivered beside the programs.
#include "data/delivered_rows.h"

#include "data/feriados_tabela.h"

namespace avisora::data {

// Builds the five repetition rows anew on each call, with codes 1 to 5 in the order listed.
QList<RepeticaoRow> repeticoes()
{
    return {
        {QStringLiteral("Sem repetição"), 1},
        {QStringLiteral("Diária"), 2},
        {QStringLiteral("Semanal"), 3},
        {QStringLiteral("Mensal"), 4},
        {QStringLiteral("Anual"), 5},
    };
}

QList<FeriadoRow> feriados()
{
    // The generated table is turned into rows only on the first call; every later call returns
    // those same rows.
    static const QList<FeriadoRow> rows = [] {
        QList<FeriadoRow> list;
        list.reserve(detail::kFeriadosGeradosCount);
        for (int i = 0; i < detail::kFeriadosGeradosCount; ++i) {
            const detail::FeriadoGerado &g = detail::kFeriadosGerados[i];
            // Each generated year, month and day becomes a QDate, and the UTF-8 events, still
            // joined with "#", become a QString.
            list.append({QDate(g.ano, g.mes, g.dia), g.feriado, QString::fromUtf8(g.evento)});
        }
        return list;
    }();
    return rows;
}

} // namespace avisora::data
