// What a reminder window does to its stored row, without a widget: the transfer
// ("&OK", and every other move of the reminder to a chosen date and time), the delete
// or repetition step ("&Excluir"), and the on-screen mark.
//
// Every step finds the row by the window's key (Data, Hora, Codigo) on a cursor of its
// own; the key follows every Data and Hora written, so the close step finds the row
// again. A failed step closes the cursor, cancels a refused post, keeps the old key and
// raises the engine's error; nothing is half written.
//
// The delete-or-step decision of Exclusao (item = code of the drop-down's item, 0 for
// none; stored = the stored code as the due check read it):
//   item 1 "Sem repetição"                    -> the row is deleted
//   stored 2..6, any other item (or none)     -> Data (and Hora) move to the stored
//                                                rule's next occurrence after them
//   stored 1 or no repetition, item 2..6      -> the same by the item (the user named
//                                                a repetition and confirmed; 6: by the
//                                                rule chosen with it, none: nothing moves)
//   stored no repetition, no item             -> nothing moves
// A step takes the rule of the code (6: the row's Rule) from the row's Anchor, and
// writes the Anchor beside the new date (reminders/recurrence.h, stepRepetition): a
// monthly reminder of the 31st goes 28/02, 31/03, 30/04. A rule past its end (COUNT,
// UNTIL) deletes the row, as "Sem repetição" does. A transfer with no item chosen
// keeps a stored 6. A transfer of code 6 with a rule chosen in the window "Repetição
// personalizada" writes that rule and clears the Anchor (the new Data and Hora are the
// rule's start); without one it keeps the stored rule.
//
// The cursor is open only inside a step, and the controls bound to it (the window's
// hidden memo) are held back meanwhile: they see it closed before and after, not its
// open, find, edit, post and close, each of which would have them read the row's text
// again (the due check opens 500 windows, each marking its reminder).
//
// A mark that cannot be cleared (database locked, disk full) is kept in a process-wide
// list and cleared by the next due check that can write (LimpaMarcasPendentes), so the
// reminder is not kept off the screen until the next start.
#pragma once

#include "platform/core/datetime.h"

#include <QSet>
#include <QString>
#include <optional>
#include <variant>

namespace avisora {

class Table;

struct ChaveLembrete {
    TDateTime data = 0; // whole day
    TDateTime hora = 0; // time of day
    int codigo = 0;
};

// The reminder moved to data and hora, with repeticao (0 for no item) and texto.
struct Transferencia {
    TDateTime data = 0;
    TDateTime hora = 0;
    int repeticao = 0;
    QString texto;
    std::optional<QString> regra; // code 6: the Rule column chosen; unset keeps the stored one
};

// Delete, or move Data to the next occurrence (see the table above).
struct Exclusao {
    int item = 0;       // code of the drop-down's item, 0 for none
    int armazenado = 0; // stored code
    QString regra;      // item 6: the Rule column chosen with it (for a stored code that is no repetition)
};

using PassoLembrete = std::variant<Transferencia, Exclusao>;

// Runs passo on the row with chave through cursor (a cursor on the reminder table in
// the order of the index "lembretes"). false when no row has the key: nothing written.
// chave takes the new Data and Hora when they were written.
bool AplicaPasso(Table &cursor, ChaveLembrete &chave, const PassoLembrete &passo);

// Exibindo := exibindo on the row with chave; a missing row is left alone, except that
// a clear then goes by Codigo alone (the date or time was changed elsewhere while the
// window was open). A clear that fails is remembered for LimpaMarcasPendentes before
// the error is raised.
void MarcaExibindo(Table &cursor, const ChaveLembrete &chave, bool exibindo);

// The Rule column of the row with chave; empty when there is no such row.
QString RegraArmazenada(Table &cursor, const ChaveLembrete &chave);

// Clears the marks that earlier clears could not write; those that fail again stay
// remembered and the first error is raised. A reminder in naTela (a window shows it
// again) is dropped from the list: its window's close step clears its mark.
void LimpaMarcasPendentes(const QSet<int> &naTela);
bool HaMarcasPendentes();

} // namespace avisora
