// Reminders to and from iCalendar (RFC 5545) text, through libical.
//
// Writing: one VEVENT per reminder. DTSTART is the reminder's wall time in the local
// zone, with TZID the zone's IANA name and that zone's VTIMEZONE in the calendar (a
// zone libical does not know is written as UTC instead). SUMMARY is the text's first
// line, DESCRIPTION the whole text; codes 2..5 get their exact rule (FREQ=DAILY, WEEKLY,
// and for the months and years the month-end forms of reminders/recurrence.h, from the
// anchor's day), code 6 its own rule as stored, with its UNTIL in UTC, a COUNT that
// counts from the stored occurrence, and its EXDATEs in the local zone; a VALARM with
// ACTION:DISPLAY fires at the start; UID the reminder's stable random one (the old
// "lembrete-<Codigo>@avisora" for a reminder without one).
//
// Reading: VEVENT (DTSTART) and VTODO (DUE). A start in UTC or with a TZID (from the
// file's VTIMEZONE, else libical's own zones, else a Windows zone ID or the display name
// Outlook writes, platform/core/windows_zones.h, else the offset such a name shows) is
// converted to the local zone; a floating start is taken as local; a date without a
// time is 00:00 of that day; seconds are dropped. The reminder comes in at the earliest
// of the component's alarms (TRIGGER before or after the start, RELATED=END, or at a
// set time), else at the start. The plain FREQs with interval 1 map to codes 2..5 (a
// BYDAY, BYMONTHDAY or BYMONTH that only repeats the start's own day or month is the
// plain rule too, and so is the month-end form of the start's day); any other rule that
// libical can step is kept as code 6 with the rule (its UNTIL and the EXDATEs made
// local wall times), a plain rule with EXDATEs too; what cannot be kept (a second
// RRULE, RDATE, SECONDLY, hourly or minutely rules narrowed by BYxxx) is noted, and
// the event read without it. The UID is kept.
//
// Past and range: given the moment of the import, an event wholly in the past (its end
// before now) is left out and counted; a repeating series comes in at its first
// occurrence that has not wholly passed (found with libical's rule iterator), and a
// series that has ended counts as past. keepPast keeps them, a series that began
// before 1999 then coming in at its first occurrence from 1999 on. A file written here
// (its PRODID) is a backup and comes in as it is. Reminders outside 01/01/1999
// 00:00..31/12/2050 23:59 are skipped and noted.
//
// Text: SUMMARY and DESCRIPTION as the file writes them (libical trims the spaces at
// the ends of values and folded lines, so they are read from the file's own lines), so
// a text goes out and comes back byte for byte; DESCRIPTION when it begins with SUMMARY
// (the shape written here) or its first line trimmed is SUMMARY trimmed, else SUMMARY,
// a line break and DESCRIPTION; line breaks become CR LF; an event with neither gets
// "(sem texto)"; a text over 1023 characters (code points: an emoji is one) is cut and
// noted.
//
// Lenience: a line libical cannot read (its X-LIC-ERROR: an RDATE with a plain date, a
// TRIGGER holding a date, a malformed ORGANIZER parameter) is left out and noted, once,
// with its line, and the rest is read. Only a file that is not iCalendar (no
// BEGIN:VCALENDAR first, not UTF-8, blocks crossed) or is cut short is refused as a
// whole: no reminders, and an error naming the line.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

namespace avisora::ical {

// One reminder as the calendar sees it: local date and whole-minute time, the text
// with CR LF line breaks, the repetition code 1..5, the Codigo (0 when not stored).
struct Entry {
    QDate data;
    QTime hora;
    QString texto;
    int repeticao = 1;
    qlonglong codigo = 0;
    QString uid;     // the reminder's stable UID; empty: none
    QString regra;   // code 6: the rule as the Rule column holds it (reminders/recurrence.h)
    QString ancora;  // the Anchor column ("2027-01-31T08:30:00"); empty: the start itself

    bool operator==(const Entry &) const = default;
};

inline constexpr int kMaxTexto = 1023;
// The text of an event that has neither SUMMARY nor DESCRIPTION.
inline const QString kSemTexto = QStringLiteral("(sem texto)");

// The calendar text of entries; stamp is the DTSTAMP of every event.
QByteArray writeCalendar(const QList<Entry> &entries, const QTimeZone &local, const QDateTime &stamp);

struct ReadResult {
    QList<Entry> entries; // in the file's order, codigo 0
    QStringList notes;    // one line each: what was skipped, cut or read without repetition
    int past = 0;         // events left out for being wholly in the past (also a note)
    QString error;        // set when the file was refused; entries and notes are then empty
};

struct ReadOptions {
    QDateTime now;         // the moment of the import; invalid: no event counts as past
    bool keepPast = false; // events wholly in the past come in too
};

ReadResult readCalendar(const QByteArray &text, const QTimeZone &local, const ReadOptions &options = {});

} // namespace avisora::ical
