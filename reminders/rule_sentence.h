// A repetition rule read back as a Portuguese sentence, for the windows and the lists.
//
//   FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630T235959 -> "A cada 2 semanas, às segundas e quartas, até 30/06/2027"
//   FREQ=MONTHLY;BYDAY=2TU                                   -> "Todo mês, na segunda terça"
//   FREQ=MONTHLY;BYDAY=-1FR;COUNT=6                          -> "Todo mês, na última sexta, 6 vezes"
//   FREQ=MONTHLY;BYMONTHDAY=-1                               -> "Todo mês, no último dia"
//   FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR                         -> "Toda semana, de segunda a sexta"
//   FREQ=DAILY;INTERVAL=3                                    -> "A cada 3 dias"
//   FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=5                     -> "Todo ano, em março e setembro, no dia 5"
//
// Parts the sentence does not say (BYSETPOS beyond the last weekday of the month,
// BYYEARDAY, BYWEEKNO, BYHOUR, BYMINUTE) are shown as the rule's own text in
// parentheses after it, so the sentence never claims less than the rule does.
#pragma once

#include <QString>

namespace avisora {

// The sentence of rule (an RRULE value); empty when libical does not read it.
QString ruleSentence(const QString &rrule);

} // namespace avisora
