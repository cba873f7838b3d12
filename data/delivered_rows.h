// The rows delivered beside the programs: repetition labels and the holiday calendar.
//
// The holiday calendar (every day from 1 January 1999 to 31 December 2050 with a
// Brazilian national holiday or a commemoration) is generated at build time from the
// readable source in this folder and compiled in.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace avisora::data {

struct RepeticaoRow {
    QString repeticao; // label
    int codigo;        // 1..5
};

struct FeriadoRow {
    QDate dia;
    bool feriado;      // a national public holiday
    QString evento;    // the day's commemorations joined with "#"
};

QList<RepeticaoRow> repeticoes();
QList<FeriadoRow> feriados();

} // namespace avisora::data
