// A reminder as one VEVENT resource of a calendar collection, and back.
//
// Writing a reminder that has no resource yet goes through the exchange's iCalendar
// writer (DTSTART local with TZID and the zone's VTIMEZONE, SUMMARY the text's first
// line, DESCRIPTION the whole text, the plain RRULE, a DISPLAY VALARM at the start),
// with the reminder's own UID. Writing over the server's text patches that text: only
// what the reminder changed is replaced, so every other property, component and
// alarm a program put there stays as it was:
// - the text: SUMMARY and DESCRIPTION, only when the text read differs;
// - the repetition: the RRULEs and EXDATEs, replaced by the ones the export writes for
//   the reminder (the month-end forms of codes 4 and 5 from the anchor's day, code 6's
//   own rule with its UNTIL in UTC, its COUNT from the stored occurrence and its
//   EXDATEs) whenever they differ from the server's; a rule the reminder cannot show
//   stays while the reminder keeps "Sem repetição";
// - the time: DTSTART moves by as much as the reminder moved, as does DTEND, so each
//   alarm keeps its offset from the start; the new start is local with TZID (and its
//   VTIMEZONE is added when the calendar lacks it).
// An event without any alarm gets a DISPLAY one at its start. A reminder acted on here
// (acknowledged) gets ACKNOWLEDGED (RFC 9074) at that moment on each of its alarms.
// LAST-MODIFIED and DTSTAMP become the moment of writing, SEQUENCE goes up by one.
//
// Reading: the event's master (the VEVENT without RECURRENCE-ID) as the exchange reads
// it (text, the repetition code and, for code 6, the Rule column's text with its
// EXDATEs, the start in the local zone), at its earliest alarm's time:
// DTSTART plus the trigger (RELATED=END: DTEND plus it; an absolute trigger at its
// moment), or at DTSTART when it has no alarm. Seconds are dropped. The latest
// ACKNOWLEDGED of its alarms tells when another program last acted on it.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <optional>

namespace avisora::sync {

struct ReminderFields {
    QString uid;
    QDate data;
    QTime hora;
    QString texto;      // CR LF line breaks, as stored
    int repeticao = 1;  // 1..6
    bool acknowledged = false;
    QString regra;      // code 6: the Rule column (reminders/recurrence.h); else empty
    QString ancora;     // the Anchor column; empty: the stored date and time

    bool sameContent(const ReminderFields &o) const
    {
        return data == o.data && hora == o.hora && texto == o.texto && repeticao == o.repeticao
            && (repeticao != 6 || regra == o.regra);
    }
};

struct EventReading {
    ReminderFields reminder;
    QDateTime lastModified; // LAST-MODIFIED, else DTSTAMP; invalid when it has neither
    QDateTime acknowledged; // the latest ACKNOWLEDGED of the master's alarms (RFC 9074); invalid: none
};

// The reminder of an event's text; nothing, with error set, when it holds no event
// Avisora can show (no VEVENT, no start, a start outside 1999..2050, unreadable).
std::optional<EventReading> readEvent(const QByteArray &text, const QTimeZone &local, QString *error = nullptr);

// The text to write for r: patched over serverText, or new when serverText is empty.
QByteArray writeEvent(const ReminderFields &r, const QByteArray &serverText, const QTimeZone &local,
                      const QDateTime &now);

} // namespace avisora::sync
