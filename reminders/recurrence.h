// A reminder's repetition as an RFC 5545 rule, stepped through libical.
//
// Every repetition is a rule (RRULE value text) over local wall times (floating: no
// zone, so a daily 08:30 stays 08:30 across a change of summer time) started at its
// anchor, the occurrence the user chose. The five codes are rules too (ruleOfCode):
// "Diária" FREQ=DAILY, "Semanal" FREQ=WEEKLY, and for "Mensal" and "Anual" the exact
// forms that land on the month's last day when the month lacks the anchor's day and
// come back to it after, so a step never drifts:
//
//   anchor 31/01  Mensal  FREQ=MONTHLY;BYMONTHDAY=-1                -> 28/02, 31/03, 30/04 ...
//   anchor 30/01  Mensal  FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1 -> 28/02 (29/02), 30/03 ...
//   anchor 29/01  Mensal  FREQ=MONTHLY;BYMONTHDAY=28,29;BYSETPOS=-1  -> 28/02 (29/02 in leap years), 29/03 ...
//   anchor 15/01  Mensal  FREQ=MONTHLY;BYMONTHDAY=15
//   anchor 29/02  Anual   FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1 -> 28/02/2025 ... 29/02/2028
//   anchor 10/06  Anual   FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=10
//
// The code 6 "Personalizada" takes its rule from the reminder's Rule column: the RRULE
// value, then optionally a line "EXDATE:" with the local wall times left out
// (yyyyMMddTHHmmss, comma separated). An UNTIL is a local wall time too
// (yyyyMMddTHHmmss, or a date yyyyMMdd: that whole day).
//
// Steps: the next occurrence strictly after a given wall time. Rules without COUNT
// jump straight to that time, so a step costs about the same at any date: minutely,
// hourly, daily and weekly rules start the iterator at the last point of the anchor's
// interval grid (anchor + k intervals) not after it, monthly and yearly ones through
// icalrecur_iterator_set_start. A rule with COUNT is walked from its anchor, since its
// end depends on every occurrence before (at most COUNT steps).
// Seconds are always 0: reminders have whole minutes.
//
// Wall times: the functions read the date and the time of day off the QDateTime
// values they get, whatever their spec, and give back values in Qt::UTC spec that
// stand for the local wall clock (a spec without summer time: 01:30 on the night the
// clocks go forward is still a time). Compare their date() and time().
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace avisora {

// A rule with its exclusions, as the Rule column holds it.
struct StoredRule {
    QString rrule;               // "FREQ=MONTHLY;BYDAY=2TU"
    QList<QDateTime> exdates;    // local wall times, whole minutes

    bool operator==(const StoredRule &) const = default;
};

StoredRule parseStoredRule(const QString &columnText);
QString storedRuleText(const StoredRule &rule); // the Rule column's text

// Why libical cannot step this rule, in Portuguese for the user ("a regra ... não é
// válida: ..."); empty when it can. Refused: text libical does not read, FREQ=SECONDLY
// and BYSECOND (reminders have whole minutes), hourly and minutely rules narrowed by
// BYxxx parts (libical restarts their expansion at every hour), an UNTIL in UTC (a stored rule's UNTIL
// is local time: the exchange converts).
QString ruleProblem(const QString &rrule);

// The exact rule of a repetition code 2..5 anchored on anchor (see above); empty for
// any other code.
QString ruleOfCode(int code, const QDate &anchor);

// The next occurrence strictly after `after` of rule started at anchor (both local
// wall times; seconds are dropped), leaving out the rule's EXDATEs; an invalid value
// when the rule has no occurrence after it (its COUNT or UNTIL reached) or cannot be
// stepped (ruleProblem).
QDateTime nextOccurrence(const StoredRule &rule, const QDateTime &anchor, const QDateTime &after);

// at is one of the rule's occurrences from anchor.
bool isOccurrence(const StoredRule &rule, const QDateTime &anchor, const QDateTime &at);

// The first occurrence of rrule at or after moment, at moment's time of day: moment
// itself when the rule's parts do not choose the days (FREQ=MONTHLY takes the start's
// own day), else the first day they choose ("FREQ=MONTHLY;BYDAY=2TU" from 01/12/2026
// 08:00 is 08/12/2026 08:00). COUNT is left aside; invalid past the UNTIL or for a
// rule that cannot be stepped. A new reminder with a rule starts there, so that its
// first date is one every calendar reads as an occurrence.
QDateTime firstOccurrenceFrom(const QString &rrule, const QDateTime &moment);

// The first n occurrences from anchor (the anchor first when it is one), by walking
// the iterator: the reference the steps are checked against.
QList<QDateTime> firstOccurrences(const StoredRule &rule, const QDateTime &anchor, int n);

} // namespace avisora

namespace avisora {

// "&Excluir" of a repeating reminder: its next occurrence after the stored one.
struct RepetitionStep {
    bool remove = false; // nothing after the stored occurrence (COUNT, UNTIL, no rule)
    QDateTime next;      // else the new Data and Hora (a wall time)
    QString anchor;      // the Anchor to store beside it (anchorText)
};

// The anchor as the Anchor column holds it ("2027-01-31T08:30:00"), and back (an
// invalid value for an empty or unreadable column).
QString anchorText(const QDateTime &anchor);
QDateTime anchorOf(const QString &column);

// code 2..5: the code's rule (ruleOfCode) on the anchor's day; 6 "Personalizada": the
// rule of ruleColumn (parseStoredRule); any other code: remove. The anchor is the
// Anchor column, or the stored date and time when it is empty or when the stored one
// is not an occurrence of the rule from it (the user moved the reminder: the day chosen
// now is the anchor). Worked examples, code 4 "Mensal":
//   stored 31/01/2027 08:30, no anchor         -> 28/02/2027 08:30, anchor 31/01/2027 08:30
//   stored 28/02/2027 08:30, anchor 31/01/2027 -> 31/03/2027 08:30 (the 31st again)
//   stored 15/03/2027 08:30, anchor 31/01/2027 -> 15/04/2027 08:30, anchor 15/03/2027 (moved)
RepetitionStep stepRepetition(int code, const QString &ruleColumn, const QString &anchorColumn, const QDateTime &stored);

} // namespace avisora
