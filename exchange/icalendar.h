// Reminders to and from iCalendar (RFC 5545) text, through libical.
//
// Writing: one VEVENT per reminder. DTSTART is the reminder's wall time in the local
// zone, with TZID the zone's IANA name and that zone's VTIMEZONE in the calendar (a
// zone libical does not know is written as UTC instead). SUMMARY is the text's first
// line, DESCRIPTION the whole text; codes 2..5 get RRULE FREQ=DAILY, WEEKLY, MONTHLY,
// YEARLY; a VALARM with ACTION:DISPLAY fires at the start; UID "lembrete-<Codigo>@avisora".
//
// Reading: VEVENT (DTSTART) and VTODO (DUE). A start in UTC or with a TZID (from the
// file's VTIMEZONE, else libical's own zones) is converted to the local zone; a
// floating start is taken as local; a date without a time is 00:00 of that day;
// seconds are dropped. The plain FREQs with interval 1 map to codes 2..5 (a BYDAY,
// BYMONTHDAY or BYMONTH that only repeats the start's own day or month is the plain
// rule too); any other rule is read without repetition and noted. Starts outside
// 01/01/1999 00:00..31/12/2050 23:59 are skipped and noted. Text: SUMMARY and DESCRIPTION
// as the file writes them (libical trims the spaces at the ends of values and folded
// lines, so they are read from the file's own lines), so a text goes out and comes
// back byte for byte; DESCRIPTION when it begins with SUMMARY (the shape written here)
// or its first line trimmed is SUMMARY trimmed, else SUMMARY, a line break and
// DESCRIPTION; line breaks become CR LF; a text over 1023 characters is cut and noted.
//
// A file that is not iCalendar, is cut short, or holds a line libical cannot read
// (its X-LIC-ERROR) is refused as a whole: no reminders, and an error naming the line.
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

    bool operator==(const Entry &) const = default;
};

inline constexpr int kMaxTexto = 1023;

// The calendar text of entries; stamp is the DTSTAMP of every event.
QByteArray writeCalendar(const QList<Entry> &entries, const QTimeZone &local, const QDateTime &stamp);

struct ReadResult {
    QList<Entry> entries; // in the file's order, codigo 0
    QStringList notes;    // one line each: what was skipped, cut or read without repetition
    QString error;        // set when the file was refused; entries and notes are then empty
};

ReadResult readCalendar(const QByteArray &text, const QTimeZone &local);

} // namespace avisora::ical
