// A reminder as one VEVENT, patched over what the server holds.
#include "sync/event_mapping.h"

#include "exchange/icalendar.h"
#include "exchange/zone_names.h"

#include <libical/ical.h>

#include <QStringList>

#include <memory>

namespace avisora::sync {

namespace {

// Deleter for ComponentPtr, so a parsed or cloned tree is freed, children included, when it leaves
// scope.
struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// The _r variant hands back a buffer the caller owns; it is copied into the QByteArray and then
// freed.
QByteArray serialized(icalcomponent *c)
{
    char *text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

// Goes through whole seconds since the epoch, so sub-second parts are dropped.
icaltimetype utcTime(const QDateTime &moment)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(moment.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

// The calendar of a text (a lone VCALENDAR), or null.
ComponentPtr parseCalendar(const QByteArray &text)
{
    // Non-fatal libical errors let a malformed text come back as null or as a flawed component
    // instead of stopping the program.
    icalerror_set_errors_are_fatal(0);
    ComponentPtr root(icalparser_parse_string(text.constData()));
    // Several top-level components come wrapped in an XROOT. Only the first VCALENDAR is cloned
    // out; the root and any others are freed when root leaves scope.
    if (root && icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        icalcomponent *first = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
        if (!first)
            return nullptr;
        ComponentPtr cal(icalcomponent_new_clone(first));
        return cal;
    }
    // A lone component that is not a VCALENDAR, such as a bare VEVENT, is refused. A null root
    // falls through and is returned as null.
    if (root && icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
        return nullptr;
    return root;
}

// The master is the first VEVENT without RECURRENCE-ID. Overrides of single occurrences are passed
// over.
icalcomponent *masterOf(icalcomponent *cal)
{
    for (icalcomponent *c = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            return c;
    return nullptr;
}

void removeAll(icalcomponent *c, icalproperty_kind kind)
{
    // Each matching property is detached and freed until none is left.
    while (icalproperty *p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

// Seconds from DTSTART to the earliest alarm, 0 when it has none; absolute triggers
// are left to the caller (at: their moment).
std::optional<qint64> earliestAlarm(icalcomponent *event, std::optional<QDateTime> *absolute)
{
    std::optional<qint64> best;
    // The event's duration, needed for triggers related to its end. Example: a 1 h event with
    // TRIGGER;RELATED=END:-PT15M gives -900 + 3600 = 2700 s after DTSTART.
    const qint64 length = icaldurationtype_as_int(icalcomponent_get_duration(event));
    for (icalcomponent *a = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!p)
            continue;
        const icaltriggertype trigger = icalproperty_get_trigger(p);
        // An absolute trigger does not enter best; only the earliest such moment is kept in
        // *absolute.
        if (!icaltime_is_null_time(trigger.time)) {
            const QDateTime at = QDateTime::fromSecsSinceEpoch(
                icaltime_as_timet_with_zone(trigger.time, icaltimezone_get_utc_timezone()), QTimeZone::utc());
            if (!absolute->has_value() || at < **absolute)
                *absolute = at;
            continue;
        }
        qint64 offset = icaldurationtype_as_int(trigger.duration);
        icalparameter *related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            offset += length;
        // The smallest offset is the earliest alarm, e.g. -PT30M (-1800) beats -PT5M (-300).
        if (!best || offset < *best)
            best = offset;
    }
    return best;
}

// Copies the clock fields only, with no zone: a floating time until localTimeProperty adds the
// TZID parameter.
icaltimetype wallTime(const QDateTime &local)
{
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.hour = local.time().hour();
    t.minute = local.time().minute();
    t.second = local.time().second();
    return t;
}

// DTSTART or DTEND at moment, local with TZID (UTC when libical lacks the zone).
icalproperty *localTimeProperty(icalproperty_kind kind, const QDateTime &moment, const QTimeZone &local,
                                bool zoneKnown)
{
    // Example: 14:30 in a known zone of UTC−3 is written as 14:30 with its TZID. When the zone is
    // unknown, the same moment is written as 17:30 UTC.
    const icaltimetype t = zoneKnown ? wallTime(moment.toTimeZone(local)) : utcTime(moment);
    icalproperty *p = kind == ICAL_DTSTART_PROPERTY ? icalproperty_new_dtstart(t) : icalproperty_new_dtend(t);
    if (zoneKnown)
        icalproperty_add_parameter(p, icalparameter_new_tzid(ical::ianaZoneId(local.id()).constData()));
    return p;
}

// The moment of a DTSTART/DTEND in cal (the exchange's reading of zones: the
// calendar's VTIMEZONE, libical's own, floating as local).
QDateTime momentOf(icalcomponent *cal, icalproperty *p, const QTimeZone &local)
{
    const icaltimetype t = icalproperty_get_datetime_with_component(p, nullptr);
    // An all-day date is taken as local midnight.
    if (t.is_date)
        return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0), local);
    if (icaltime_is_utc(t))
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()), local);
    // The zone comes from the calendar's own VTIMEZONE first, then from libical's built-in zones.
    // If neither knows the TZID, the time falls through and is read as floating local time.
    if (icalparameter *tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const char *tzid = icalparameter_get_tzid(tz);
        icaltimezone *zone = icalcomponent_get_timezone(cal, tzid);
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(tzid);
        if (zone)
            return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), local);
    }
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), local);
}

// The exchange's view of a reminder: what its iCalendar writer takes.
ical::Entry entryOf(const ReminderFields &r)
{
    // The rule text is passed only when repeticao is 6; otherwise it is left empty.
    return {r.data, r.hora, r.texto, r.repeticao, 0, r.uid, r.repeticao == 6 ? r.regra : QString(), r.ancora};
}

// The RRULE and EXDATE lines of an event in libical's own writing, sorted, so that
// two events' repetitions compare by what they say rather than by how it was spelt.
QStringList ruleLines(icalcomponent *event)
{
    QStringList lines;
    for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_EXDATE_PROPERTY})
        for (icalproperty *p = icalcomponent_get_first_property(event, kind); p;
             p = icalcomponent_get_next_property(event, kind)) {
            char *text = icalproperty_as_ical_string_r(p);
            lines << QString::fromUtf8(text).trimmed();
            icalmemory_free_buffer(text);
        }
    // Sorted so that two events differing only in the order of their lines compare equal.
    lines.sort();
    return lines;
}

// Whether a property of event names the zone tzid.
bool usesZone(icalcomponent *event, const QByteArray &tzid)
{
    // Walks every property of the event, not only DTSTART/DTEND, so EXDATE and others count too.
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY))
        if (icalparameter *tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
            if (tzid == icalparameter_get_tzid(tz))
                return true;
    return false;
}

} // namespace

std::optional<EventReading> readEvent(const QByteArray &text, const QTimeZone &local, QString *error)
{
    // Sets *error only when the caller asked for it, and always yields nothing.
    const auto failed = [&](const QString &why) -> std::optional<EventReading> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ComponentPtr cal = parseCalendar(text);
    if (!cal)
        return failed(QStringLiteral("o recurso não é um calendário iCalendar"));
    icalcomponent *master = masterOf(cal.get());
    if (!master)
        return failed(QStringLiteral("o recurso não tem evento (VEVENT)"));

    // The master alone, read by the exchange's rules for text, repetition and start.
    ComponentPtr alone(icalcomponent_new_clone(cal.get()));
    {
        // Every subcomponent but the VTIMEZONEs is collected first and removed afterwards, so the
        // walk does not run over a list it is changing. The timezones stay so that TZIDs in the
        // master still resolve.
        QList<icalcomponent *> drop;
        for (icalcomponent *c = icalcomponent_get_first_component(alone.get(), ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(alone.get(), ICAL_ANY_COMPONENT))
            if (icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT)
                drop << c;
        for (icalcomponent *c : drop) {
            icalcomponent_remove_component(alone.get(), c);
            icalcomponent_free(c);
        }
        icalcomponent_add_component(alone.get(), icalcomponent_new_clone(master));
    }
    const ical::ReadResult read = ical::readCalendar(serialized(alone.get()), local);
    if (!read.error.isEmpty())
        return failed(read.error);
    // With no entry, the reader's first note, if any, explains why.
    if (read.entries.isEmpty())
        return failed(read.notes.value(0, QStringLiteral("o evento não tem início")));
    const ical::Entry &e = read.entries.first();

    EventReading out;
    out.reminder.uid = QString::fromUtf8(icalcomponent_get_uid(master));
    out.reminder.texto = e.texto;
    out.reminder.repeticao = e.repeticao;
    out.reminder.regra = e.regra;
    // Starts at the exchange's reading and is replaced by the earliest alarm when there is a
    // DTSTART. Example: DTSTART 10:00 with a -PT30M alarm gives 09:30; an absolute alarm at 09:00
    // would win as earlier.
    QDateTime when(e.data, e.hora, local);
    std::optional<QDateTime> absolute;
    const std::optional<qint64> offset = earliestAlarm(master, &absolute);
    if (icalproperty *start = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY)) {
        const QDateTime startAt = momentOf(cal.get(), start, local);
        std::optional<QDateTime> alarm;
        if (offset)
            alarm = startAt.addSecs(*offset);
        if (absolute && (!alarm || *absolute < *alarm))
            alarm = absolute->toTimeZone(local);
        if (alarm)
            when = *alarm;
    }
    when = when.toTimeZone(local);
    out.reminder.data = when.date();
    // Seconds are dropped: a reminder keeps hours and minutes only.
    out.reminder.hora = QTime(when.time().hour(), when.time().minute());
    // LAST-MODIFIED is preferred and DTSTAMP is the fallback, both read as UTC.
    icalproperty *modified = icalcomponent_get_first_property(master, ICAL_LASTMODIFIED_PROPERTY);
    if (!modified)
        modified = icalcomponent_get_first_property(master, ICAL_DTSTAMP_PROPERTY);
    if (modified) {
        const icaltimetype t = icalproperty_get_datetime_with_component(modified, nullptr);
        out.lastModified = QDateTime::fromSecsSinceEpoch(
            icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()), QTimeZone::utc());
    }
    // The latest ACKNOWLEDGED across all of the master's alarms.
    for (icalcomponent *a = icalcomponent_get_first_component(master, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(master, ICAL_VALARM_COMPONENT)) {
        if (icalproperty *p = icalcomponent_get_first_property(a, ICAL_ACKNOWLEDGED_PROPERTY)) {
            const icaltimetype t = icalproperty_get_acknowledged(p);
            const QDateTime at = QDateTime::fromSecsSinceEpoch(
                icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()), QTimeZone::utc());
            if (!out.acknowledged.isValid() || at > out.acknowledged)
                out.acknowledged = at;
        }
    }
    return out;
}

QByteArray writeEvent(const ReminderFields &r, const QByteArray &serverText, const QTimeZone &local,
                      const QDateTime &now)
{
    const bool fresh = serverText.isEmpty();
    std::optional<EventReading> old;
    // An unreadable server text leaves old empty, so the event is written anew from r and what the
    // server held is not kept.
    if (!fresh)
        old = readEvent(serverText, local);
    ComponentPtr cal;
    if (old)
        cal = parseCalendar(serverText);
    if (!cal) // new, or a server text that holds nothing to patch: written anew
        cal = parseCalendar(ical::writeCalendar({entryOf(r)}, local, now));
    icalcomponent *event = masterOf(cal.get());
    // Only when writing anew: the UID the export wrote is replaced by the reminder's.
    if (!old) {
        removeAll(event, ICAL_UID_PROPERTY);
        icalcomponent_add_property(event, icalproperty_new_uid(r.uid.toUtf8().constData()));
    }
    const QByteArray tzid = ical::ianaZoneId(local.id());
    // Null when libical lacks the zone. Times written below are then in UTC, and no VTIMEZONE is
    // added.
    icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid.constData());

    // Only a changed text is rewritten. Line breaks are normalised first so the first line is
    // found. Example: "Pagar conta\r\nbanco" gives SUMMARY "Pagar conta" and DESCRIPTION "Pagar
    // conta\nbanco".
    if (old && old->reminder.texto != r.texto) {
        QString texto = r.texto;
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QByteArray summary = texto.section(u'\n', 0, 0).toUtf8();
        removeAll(event, ICAL_SUMMARY_PROPERTY);
        removeAll(event, ICAL_DESCRIPTION_PROPERTY);
        if (!summary.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_summary(summary.constData()));
        if (!texto.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_description(texto.toUtf8().constData()));
    }
    // The repetition as the export writes it for this reminder, unless neither side has
    // one Avisora shows (a rule read as "Sem repetição" is another program's to keep).
    if (old && !(old->reminder.repeticao == 1 && r.repeticao == 1)) {
        ComponentPtr written = parseCalendar(ical::writeCalendar({entryOf(r)}, local, now));
        icalcomponent *ours = written ? masterOf(written.get()) : nullptr;
        // Replaced only when the sorted lines differ, so a server's own spelling of the same rule
        // is kept.
        if (ours && ruleLines(ours) != ruleLines(event)) {
            removeAll(event, ICAL_RRULE_PROPERTY);
            removeAll(event, ICAL_EXDATE_PROPERTY);
            for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_EXDATE_PROPERTY})
                for (icalproperty *p = icalcomponent_get_first_property(ours, kind); p;
                     p = icalcomponent_get_next_property(ours, kind))
                    icalcomponent_add_property(event, icalproperty_new_clone(p));
        }
    }
    // was is the time readEvent gave the reminder (its earliest alarm), not DTSTART. Shifting both
    // DTSTART and DTEND by the same delta keeps the duration and the alarm offsets. Example: read
    // 09:30 (alarm 30 min before 10:00), wanted 10:30, delta 3600 → DTSTART 11:00.
    const QDateTime was = old ? QDateTime(old->reminder.data, old->reminder.hora, local) : QDateTime();
    const QDateTime wanted(r.data, r.hora, local);
    if (old && was != wanted) {
        icalproperty *start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        const qint64 delta = was.secsTo(wanted);
        const QDateTime newStart = momentOf(cal.get(), start, local).addSecs(delta);
        if (icalproperty *end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            const QDateTime newEnd = momentOf(cal.get(), end, local).addSecs(delta);
            removeAll(event, ICAL_DTEND_PROPERTY);
            icalcomponent_add_property(event, localTimeProperty(ICAL_DTEND_PROPERTY, newEnd, local, zone));
        }
        removeAll(event, ICAL_DTSTART_PROPERTY);
        icalcomponent_add_property(event, localTimeProperty(ICAL_DTSTART_PROPERTY, newStart, local, zone));
    }
    // A time written here in the local zone (the start, an EXDATE) needs its VTIMEZONE.
    if (zone && !icalcomponent_get_timezone(cal.get(), tzid.constData()) && usesZone(event, tzid)) {
        // A clone of libical's built-in definition, whose TZID is set to the exact id the TZID
        // parameters written here name.
        icalcomponent *vtimezone = icalcomponent_new_clone(icaltimezone_get_component(zone));
        if (icalproperty *p = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
            icalproperty_set_tzid(p, tzid.constData());
        icalcomponent_add_component(cal.get(), vtimezone);
    }
    // An event without alarms gets a DISPLAY alarm whose trigger is a zero duration, i.e. at the
    // start.
    if (!icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT)) {
        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description("Lembrete"));
        icalcomponent_add_component(event, alarm);
    }
    const icaltimetype stamp = utcTime(now);
    // Every alarm gets a fresh ACKNOWLEDGED at now, replacing any earlier one.
    if (r.acknowledged) {
        for (icalcomponent *a = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
            removeAll(a, ICAL_ACKNOWLEDGED_PROPERTY);
            icalcomponent_add_property(a, icalproperty_new_acknowledged(stamp));
        }
    }
    // Both stamps are set to now on every write; readEvent reads LAST-MODIFIED back as
    // lastModified.
    removeAll(event, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(event, icalproperty_new_lastmodified(stamp));
    removeAll(event, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    // SEQUENCE is bumped only when patching; a missing one counts as 0 and becomes 1.
    if (old) {
        int sequence = 0;
        if (icalproperty *p = icalcomponent_get_first_property(event, ICAL_SEQUENCE_PROPERTY))
            sequence = icalproperty_get_sequence(p);
        removeAll(event, ICAL_SEQUENCE_PROPERTY);
        icalcomponent_add_property(event, icalproperty_new_sequence(sequence + 1));
    }
    return serialized(cal.get());
}

} // namespace avisora::sync
