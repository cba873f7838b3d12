// The alias database: its tables, indexes and delivered rows, made in one go.
//
// lembretes   Data date, Hora time (ISO text "2026-12-15", "08:30:00.000"), Codigo
//             integer primary key autoincrement, Lembrete text, Repeticao integer,
//             Exibindo boolean NOT NULL DEFAULT false; index lembretes_chave on
//             (Data DESC, Hora DESC, Codigo DESC), the program's index "lembretes".
// repeticoes  Repeticao text(15) primary key (the label), Codigo integer.
// feriados    Dia date primary key, Feriado boolean, Evento (the day's commemorations
//             joined with "#"); index feriados_chave on Dia, the program's "feriados".
//
// Data and Hora are NOT NULL: the cursor moves by their values, and a reminder without
// a day or a time could never fall due. Rows added without Exibindo read false and
// rows added without Repeticao read 1 ("Sem repetição").
#pragma once

#include "data/delivered_rows.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace avisora {

struct AliasRows {
    QList<data::RepeticaoRow> repeticoes;
    QList<data::FeriadoRow> feriados;
};

// The rows delivered beside the programs (data/).
inline AliasRows deliveredRows() { return {data::repeticoes(), data::feriados()}; }

// The statements that make the empty tables and their indexes as Avisora 2.0 made
// them (schema version 1); the later versions' steps (store/schema_versions.h) run
// after them. Kept as they were: a file made by 2.0 is what the upgrade starts from.
QStringList schemaStatements();

// Creates a complete alias database, at the program's schema version, at path (its folder is made when missing). The
// file is made under a temporary name beside it and renamed into place when complete,
// so a half-made database never stands at path. Raises EngineError when path already
// exists (it is never changed) or when anything fails; nothing is left behind then.
void createAliasDatabase(const QString &path, const AliasRows &rows);

} // namespace avisora
