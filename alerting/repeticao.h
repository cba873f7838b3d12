// The repetition step: the next occurrence of a repeating reminder.
//
// A reminder window's "&Excluir" on a repeating reminder moves its stored Data once,
// by its stored repetition code (1 "Sem repetição", 2 "Diária", 3 "Semanal",
// 4 "Mensal", 5 "Anual"). The step starts from the stored date, not from today, so
// the next date may still lie in the past.
//
// Worked examples (dates as day/month/year):
//   code 2, 12/3/2024            -> 13/3/2024   (one day)
//   code 3, 28/12/2024           -> 4/1/2025    (seven days)
//   code 4, 15/12/2024           -> 15/1/2025   (same day, next month; after December, January)
//   code 4, 31/1/2023            -> 28/2/2023   (February lacks the 31st: its last day)
//   code 4, 31/1/2024            -> 29/2/2024   (leap year)
//   code 4, 31/3/2024            -> 30/4/2024   (the 31st into a 30-day month)
//   code 5, 28/2/2023            -> 28/2/2024
//   code 5, 29/2/2024            -> 28/2/2025   (the next year has no 29 February)
//   code 1, 0 or 6               -> unchanged   (no repetition, or a code out of range)
// Case study: a month step that lands on a day the target month lacks gives that
// month's last day; it never spills into the month after (31/1 never gives 3/3).
// The step is taken from the stored date alone, so 31/1 -> 29/2 -> 29/3: the day lost
// in February is not recovered in March.
#pragma once

#include "platform/core/datetime.h"

namespace avisora {

enum CodigoRepeticao : int {
    SemRepeticao = 1,
    Diaria = 2,
    Semanal = 3,
    Mensal = 4,
    Anual = 5,
    Personalizada = 6, // the reminder's own rule (Rule column): reminders/recurrence.h
};

// The stored Repeticao as a code: itself when it is 1..6, otherwise 0 (no code), so a
// value past the 32-bit range (4294967298) never passes for a small one.
int CodigoArmazenado(qlonglong armazenado);

// The date of the occurrence after data (a whole day) for a stored repetition
// code; data itself for code 1 and for every code outside 2..5.
TDateTime ProximaOcorrencia(TDateTime data, int codigo);

} // namespace avisora
