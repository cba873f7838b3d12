// The repetition step (see the header for the worked examples).
#include "alerting/repeticao.h"

namespace avisora {

int CodigoArmazenado(qlonglong armazenado)
{
    return armazenado >= SemRepeticao && armazenado <= Personalizada ? int(armazenado) : 0;
}

TDateTime ProximaOcorrencia(TDateTime data, int codigo)
{
    const QDate dia = ToQDate(data);
    switch (codigo) {
    case Diaria:
        return FromQDate(dia.addDays(1));
    case Semanal:
        return FromQDate(dia.addDays(7));
    case Mensal:
        // QDate::addMonths and addYears keep the day where the target month has it
        // and otherwise take that month's last day.
        return FromQDate(dia.addMonths(1));
    case Anual:
        return FromQDate(dia.addYears(1));
    default:
        return data;
    }
}

} // namespace avisora
