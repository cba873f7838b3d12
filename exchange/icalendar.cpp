// Reminders to and from iCalendar text.
#include "exchange/icalendar.h"
#include "exchange/zone_names.h"

#include "platform/core/characters.h"
#include "platform/core/windows_zones.h"
#include "reminders/recurrence.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

#include <libical/ical.h>

#include <QSet>

#include <memory>
#include <optional>

namespace avisora::ical {

namespace {

// The PRODID of the files written here: a file that carries it is a backup.
constexpr const char *kProdId = "-//Avisora//Avisora 2.0//PT-BR";

const QDateTime kPrimeiro(QDate(1999, 1, 1), QTime(0, 0));
const QDateTime kUltimo(QDate(2050, 12, 31), QTime(23, 59));

void prepareLibical()
{
    static const bool ready = [] {
        // A bad value must come back as an error, never end the process.
        icalerror_set_errors_are_fatal(0);
#ifdef _WIN32
        // The Windows build carries libical's zone files beside the program.
        const QString zones = QCoreApplication::applicationDirPath() + QStringLiteral("/zoneinfo");
        if (QDir(zones).exists())
            set_zone_directory(QDir::toNativeSeparators(zones).toLocal8Bit().constData());
#endif
        return true;
    }();
    (void)ready;
}

struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

QString fromIcal(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Line breaks of any kind as LF (iCalendar text escapes them as "\n").
QString plainLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString storedLines(const QString &text)
{
    QString out = plainLines(text);
    out.replace(u'\n', QStringLiteral("\r\n"));
    return out;
}

int textLength(const QString &text) { return characterCount(text); }

// The stored text cut to kMaxTexto characters, never inside a CR LF or a surrogate pair.
QString cut(const QString &text)
{
    QString out = leftCharacters(text, kMaxTexto);
    if (out.size() < text.size() && out.endsWith(u'\r'))
        out.chop(1);
    return out;
}

// libical's zone for a local zone, or null when libical does not know it.
icaltimezone *icalZoneOf(const QTimeZone &zone)
{
    if (!zone.isValid())
        return nullptr;
    // Windows names its zones in its own way: the IANA zone of that name.
    const QByteArray id = ianaZoneId(zone.id());
    if (id.isEmpty())
        return nullptr;
    if (icaltimezone *z = icaltimezone_get_builtin_timezone(id.constData()))
        return z;
    return nullptr;
}

QByteArray serialized(icalcomponent *c)
{
    char *text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

icaltimetype utcTime(const QDateTime &moment)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(moment.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

icaltimetype wallTime(const QDate &day, const QTime &time)
{
    icaltimetype t = icaltime_null_time();
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

// A local wall time as the file writes it: in the local zone (TZID) when libical knows
// it, else in UTC.
icalproperty *withZone(const QDateTime &wall, icaltimezone *zone, const QByteArray &tzid, const QTimeZone &local,
                       icalproperty *(*make)(icaltimetype))
{
    if (zone) {
        icalproperty *out = make(wallTime(wall.date(), wall.time()));
        icalproperty_add_parameter(out, icalparameter_new_tzid(tzid.constData()));
        return out;
    }
    return make(utcTime(QDateTime(wall.date(), wall.time(), local)));
}

// The rule of an entry: the code's exact form from the anchor's day, or the
// reminder's own rule; its UNTIL in UTC (the start has a zone), its COUNT from the
// stored occurrence, its EXDATEs beside it.
void addRule(icalcomponent *event, const Entry &e, icaltimezone *zone, const QByteArray &tzid, const QTimeZone &local)
{
    const QDateTime anchor = anchorOf(e.ancora);
    if (e.repeticao >= 2 && e.repeticao <= 5) {
        const QByteArray rule = ruleOfCode(e.repeticao, anchor.isValid() ? anchor.date() : e.data).toUtf8();
        icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
        return;
    }
    if (e.repeticao != 6)
        return;
    const StoredRule stored = parseStoredRule(e.regra);
    if (!ruleProblem(stored.rrule).isEmpty())
        return;
    icalrecurrencetype r = icalrecurrencetype_from_string(stored.rrule.toUtf8().constData());
    if (!icaltime_is_null_time(r.until)) {
        const QTime end = r.until.is_date ? QTime(23, 59, 59) : QTime(r.until.hour, r.until.minute, r.until.second);
        r.until = utcTime(QDateTime(QDate(r.until.year, r.until.month, r.until.day), end, local));
    }
    const QDateTime at(e.data, QTime(e.hora.hour(), e.hora.minute()), Qt::UTC);
    if (r.count > 0 && anchor.isValid() && anchor < at) {
        // The occurrences before the stored one are behind the reminder: the file's
        // series starts at the stored one, so its COUNT is what is left.
        int before = 0;
        for (const QDateTime &t : firstOccurrences({stored.rrule, {}}, anchor, r.count))
            before += t < at ? 1 : 0;
        r.count = qMax(1, r.count - before);
    }
    icalcomponent_add_property(event, icalproperty_new_rrule(r));
    for (const QDateTime &x : stored.exdates)
        icalcomponent_add_property(event, withZone(x, zone, tzid, local, icalproperty_new_exdate));
}

// ---- The file's lines, for saying where a file failed -----------------------------

struct Line {
    int number = 0;  // first physical line of the (unfolded) line
    QString text;
};

struct Block {
    QString kind;    // VEVENT, VTODO, VTIMEZONE, ...
    int depth = 0;   // VCALENDAR is 0
    int first = 0;   // index into lines of BEGIN
    int last = 0;    // index into lines of END
};

// Levels of components below VCALENDAR that a file may nest (a calendar uses two:
// VEVENT > VALARM, VTIMEZONE > STANDARD).
constexpr int kMaxNiveis = 16;

struct Scan {
    QList<Line> lines;
    QList<Block> blocks; // in the order of their BEGIN
    QString error;
};

QString lineError(int number, const QString &what)
{
    return QStringLiteral("linha %1: %2").arg(number).arg(what);
}

QString shown(const QString &line)
{
    constexpr int kMax = 70;
    return QStringLiteral("«%1»").arg(line.size() > kMax ? line.left(kMax) + QStringLiteral("…") : line);
}

// The property name of a content line, upper case, or empty when it has none.
QString nameOf(const QString &line)
{
    int i = 0;
    while (i < line.size() && (line[i].isLetterOrNumber() || line[i] == u'-') && line[i].unicode() < 128)
        ++i;
    if (i == 0 || i == line.size() || (line[i] != u':' && line[i] != u';'))
        return {};
    return line.left(i).toUpper();
}

QString valueOf(const QString &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted)
            return line.mid(i + 1);
    }
    return {};
}

bool hasValueColon(const QString &line)
{
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u':' && !quoted)
            return true;
    }
    return false;
}

Scan scan(const QByteArray &bytes)
{
    Scan out;
    QList<QByteArray> physical = bytes.split('\n');
    if (!physical.isEmpty() && physical.first().startsWith("\xEF\xBB\xBF"))
        physical.first().remove(0, 3);
    // Unfolded as bytes: a fold may split a character's UTF-8 sequence.
    QList<std::pair<int, QByteArray>> logical;
    int number = 0;
    for (QByteArray raw : physical) {
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (!raw.isEmpty() && (raw[0] == ' ' || raw[0] == '\t') && !logical.isEmpty())
            logical.last().second += raw.mid(1);
        else if (!raw.trimmed().isEmpty())
            logical.append({number, raw});
    }
    for (const auto &[first, raw] : logical) {
        auto decode = QStringDecoder(QStringDecoder::Utf8);
        const QString text = decode(raw);
        if (decode.hasError()) {
            out.error = lineError(first, QStringLiteral("o texto não está em UTF-8"));
            return out;
        }
        out.lines.append({first, text});
    }
    if (out.lines.isEmpty()) {
        out.error = QStringLiteral("o arquivo está vazio");
        return out;
    }

    QList<int> open; // indices into blocks
    for (int i = 0; i < out.lines.size(); ++i) {
        const Line &line = out.lines[i];
        const QString name = nameOf(line.text);
        if (i == 0 && !(name == u"BEGIN" && valueOf(line.text).trimmed().toUpper() == u"VCALENDAR")) {
            out.error = lineError(line.number, QStringLiteral("o arquivo não começa com BEGIN:VCALENDAR; "
                                                              "não é um arquivo iCalendar"));
            return out;
        }
        // A line that is no content line is libical's to name (a note), not a refusal.
        if (name.isEmpty() || !hasValueColon(line.text))
            continue;
        const QString value = valueOf(line.text).trimmed().toUpper();
        if (open.isEmpty() && !(name == u"BEGIN" && value == u"VCALENDAR")) {
            out.error = lineError(line.number, QStringLiteral("fora do calendário: %1").arg(shown(line.text)));
            return out;
        }
        if (name == u"BEGIN") {
            // Refused before libical builds the tree: its parse, its free and the walks
            // here go down the tree by recursion, and 58,000 levels overflow the stack.
            if (open.size() > kMaxNiveis) {
                out.error = lineError(line.number, QStringLiteral("componentes aninhados em mais de %1 níveis: %2")
                                                       .arg(kMaxNiveis)
                                                       .arg(shown(line.text)));
                return out;
            }
            open.append(out.blocks.size());
            out.blocks.append({value, int(open.size()) - 1, i, i});
        } else if (name == u"END") {
            const Block &top = out.blocks[open.last()];
            if (value != top.kind) {
                out.error = lineError(line.number, QStringLiteral("END:%1 onde se esperava END:%2 (aberto na linha %3)")
                                                       .arg(value, top.kind)
                                                       .arg(out.lines[top.first].number));
                return out;
            }
            out.blocks[open.takeLast()].last = i;
        }
    }
    if (!open.isEmpty()) {
        const Block &top = out.blocks[open.last()];
        out.error = lineError(out.lines.last().number, QStringLiteral("o arquivo termina sem END:%1 (aberto na linha %2)")
                                                          .arg(top.kind)
                                                          .arg(out.lines[top.first].number));
    }
    return out;
}

// ---- libical's own complaints -------------------------------------------------------

struct Complaint {
    QString text;
    QString kind;
};

// Every complaint libical left in a component (and in its sub-components when deep),
// in the order of the file.
void complaintsIn(icalcomponent *c, bool deep, QList<Complaint> &out)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        const QString text = fromIcal(icalproperty_get_xlicerror(p));
        // An empty value ("LOCATION:", as calendars export unset fields) is valid text;
        // libical only drops the property.
        if (text.startsWith(QLatin1String("No value for ")))
            continue;
        QString kind = QStringLiteral("linha ilegível");
        if (icalparameter *t = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER)) {
            switch (icalparameter_get_xlicerrortype(t)) {
            case ICAL_XLICERRORTYPE_VALUEPARSEERROR: kind = QStringLiteral("valor ilegível"); break;
            case ICAL_XLICERRORTYPE_PARAMETERNAMEPARSEERROR:
            case ICAL_XLICERRORTYPE_PARAMETERVALUEPARSEERROR: kind = QStringLiteral("parâmetro ilegível"); break;
            case ICAL_XLICERRORTYPE_PROPERTYPARSEERROR: kind = QStringLiteral("propriedade ilegível"); break;
            default: break;
            }
        }
        out.append({text, kind});
    }
    if (!deep)
        return;
    for (icalcomponent *s = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); s;
         s = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        complaintsIn(s, true, out);
}

// The line of a block that libical's complaint is about: its messages end with the
// text they could not read.
int lineOfComplaint(const Scan &s, int first, int last, const QString &complaint)
{
    const int colon = complaint.lastIndexOf(QStringLiteral(": "));
    const QString tail = (colon >= 0 ? complaint.mid(colon + 2) : complaint).trimmed();
    // "... in RRULE property ...", "... for property TRIGGER: ...": a line of that name.
    static const QRegularExpression named(QStringLiteral("\\b(?:property ([A-Z][A-Z0-9-]*)|([A-Z][A-Z0-9-]*) property)\\b"));
    const auto m = named.match(complaint);
    const QString property = m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
    if (!property.isEmpty()) {
        for (int i = first; i <= last; ++i)
            if (nameOf(s.lines[i].text) == property && (tail.isEmpty() || s.lines[i].text.contains(tail)))
                return i;
    }
    if (!tail.isEmpty()) {
        for (int i = first; i <= last; ++i)
            if (s.lines[i].text.trimmed().endsWith(tail))
                return i;
        for (int i = first; i <= last; ++i)
            if (s.lines[i].text.contains(tail))
                return i;
    }
    return first;
}

// The first line of a block (not of its sub-blocks) with that property name.
int lineOfProperty(const Scan &s, const Block &b, const char *name)
{
    int depth = 0;
    for (int i = b.first + 1; i < b.last; ++i) {
        const QString n = nameOf(s.lines[i].text);
        if (n == u"BEGIN")
            ++depth;
        else if (n == u"END")
            --depth;
        else if (depth == 0 && n == QLatin1String(name))
            return i;
    }
    return b.first;
}

// A TEXT value as written, its escapes undone (RFC 5545 3.3.11).
QString unescapedText(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        out += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
    }
    return out;
}

// ---- Reading one event or to-do ------------------------------------------------------

// A rule in libical's own writing, to compare rules by their text.
QString normalized(const QString &rule)
{
    icalrecurrencetype r = icalrecurrencetype_from_string(rule.toUtf8().constData());
    char *written = icalrecurrencetype_as_string_r(&r);
    const QString text = QString::fromUtf8(written);
    icalmemory_free_buffer(written);
    return text;
}

// The repetition code of a rule, or 0 when the rule is more than a plain FREQ with
// interval 1. Parts that only restate the start's own weekday, day or month are plain.
int codeOfRule(const icalrecurrencetype &r, const icaltimetype &start)
{
    int code = 0;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: code = 2; break;
    case ICAL_WEEKLY_RECURRENCE: code = 3; break;
    case ICAL_MONTHLY_RECURRENCE: code = 4; break;
    case ICAL_YEARLY_RECURRENCE: code = 5; break;
    default: return 0;
    }
    if (r.interval != 1 || r.count != 0 || !icaltime_is_null_time(r.until))
        return 0;
    auto empty = [](const short *list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    auto only = [](const short *list, int value) { return list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX; };
    if (!empty(r.by_second) || !empty(r.by_minute) || !empty(r.by_hour) || !empty(r.by_year_day)
        || !empty(r.by_week_no) || !empty(r.by_set_pos))
        return 0;
    const QDate day(start.year, start.month, start.day);
    if (!empty(r.by_day)) {
        const int weekday = day.dayOfWeek() % 7 + 1; // libical: Sunday 1 .. Saturday 7
        if (code != 3 || r.by_day[1] != ICAL_RECURRENCE_ARRAY_MAX
            || icalrecurrencetype_day_position(r.by_day[0]) != 0
            || int(icalrecurrencetype_day_day_of_week(r.by_day[0])) != weekday)
            return 0;
    }
    if (!empty(r.by_month_day) && !((code == 4 || code == 5) && only(r.by_month_day, start.day)))
        return 0;
    if (!empty(r.by_month) && !(code == 5 && only(r.by_month, start.month)))
        return 0;
    return code;
}

struct Reader {
    const Scan &s;
    const QTimeZone &local;
    const ReadOptions &options;
    bool ownExport = false; // a file this program wrote: a backup, restored as it is
    int past = 0;           // events left out for being wholly in the past
    ReadResult out;

    QString label(icalcomponent *c, const Block *b) const
    {
        QString summary = plainLines(fromIcal(icalcomponent_get_summary(c))).section(u'\n', 0, 0);
        if (summary.size() > 40)
            summary = summary.left(40) + QStringLiteral("…");
        const QString where = b ? QStringLiteral("linha %1").arg(s.lines[b->first].number) : QString();
        if (summary.isEmpty())
            return where;
        return where.isEmpty() ? QStringLiteral("«%1»").arg(summary)
                               : QStringLiteral("%1 («%2»)").arg(where, summary);
    }

    // A text property of the block as the file writes it: libical drops the spaces at
    // both ends of a value and at the end of each folded line, which are the text's own.
    QString text(const Block *b, const char *name, const char *parsed) const
    {
        if (b) {
            const int at = lineOfProperty(s, *b, name);
            if (at != b->first)
                return plainLines(unescapedText(valueOf(s.lines[at].text)));
        }
        return plainLines(fromIcal(parsed));
    }

    icaltimezone *zoneOf(icalcomponent *calendar, const QByteArray &tzid) const
    {
        if (icaltimezone *z = icalcomponent_get_timezone(calendar, tzid.constData()))
            return z;
        if (icaltimezone *z = icaltimezone_get_builtin_timezone(tzid.constData()))
            return z;
        if (icaltimezone *z = icaltimezone_get_builtin_timezone_from_tzid(tzid.constData()))
            return z;
        // Outlook names Windows zones, by ID or by display name, and may leave their
        // VTIMEZONE out.
        const QByteArray iana = windows_zones::ianaId(QString::fromUtf8(tzid));
        return iana.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(iana.constData());
    }

    // A time of a property (DTSTART, DUE, DTEND, an occurrence of them) as a local moment.
    QDateTime toLocal(icalcomponent *calendar, icalcomponent *c, const Block *b, icalproperty *p, const icaltimetype &t,
                      bool noteZone)
    {
        const QDate dia(t.year, t.month, t.day);
        if (t.is_date)
            return QDateTime(dia, QTime(0, 0), local);
        if (icaltime_is_utc(t))
            return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()), local);
        const QTime wall(t.hour, t.minute, t.second == 60 ? 59 : t.second);
        if (icalparameter *tz = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr) {
            const QByteArray tzid = icalparameter_get_tzid(tz);
            if (icaltimezone *zone = zoneOf(calendar, tzid))
                return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), local);
            // A display name whose words are not in the table still says its offset.
            if (const auto offset = windows_zones::offsetOfDisplayName(QString::fromUtf8(tzid))) {
                if (noteZone)
                    out.notes << QStringLiteral("%1: fuso horário «%2» desconhecido; horário tomado como UTC%3%4:%5")
                                     .arg(label(c, b), QString::fromUtf8(tzid), *offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                                     .arg(qAbs(*offset) / 3600, 2, 10, QLatin1Char('0'))
                                     .arg(qAbs(*offset) / 60 % 60, 2, 10, QLatin1Char('0'));
                return QDateTime(dia, wall, QTimeZone(*offset)).toTimeZone(local);
            }
            if (noteZone)
                out.notes << QStringLiteral("%1: fuso horário «%2» desconhecido; horário tomado como local")
                                 .arg(label(c, b), QString::fromUtf8(tzid));
        }
        return QDateTime(dia, wall, local); // floating: the wall time here
    }

    // The seconds from the start to the earliest alarm (negative: before it); 0 when
    // the component has no alarm that says when.
    qint64 earliestAlarm(icalcomponent *calendar, icalcomponent *c, const Block *b, const QDateTime &start,
                         qint64 duration)
    {
        std::optional<qint64> earliest;
        for (icalcomponent *a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
            icalproperty *p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
            if (!p)
                continue;
            const icaltriggertype trigger = icalproperty_get_trigger(p);
            qint64 offset;
            if (!icaltime_is_null_time(trigger.time)) {
                if (!QDate(trigger.time.year, trigger.time.month, trigger.time.day).isValid())
                    continue;
                offset = start.secsTo(toLocal(calendar, c, b, p, trigger.time, false));
            } else {
                offset = icaldurationtype_as_int(trigger.duration);
                icalparameter *related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
                if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
                    offset += duration;
            }
            if (!earliest || offset < *earliest)
                earliest = offset;
        }
        return earliest.value_or(0);
    }

    // The event's repetition: code 1..6 and, for 6, the Rule column's text.
    std::pair<int, QString> ruleOf(icalcomponent *calendar, icalcomponent *c, const Block *b, const icaltimetype &t,
                                   const QDateTime &start)
    {
        if (icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY))
            out.notes << QStringLiteral("%1: datas avulsas (RDATE) não importadas").arg(label(c, b));
        icalproperty *rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if (!rule)
            return {1, {}};
        const bool more = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY) != nullptr;
        icalrecurrencetype r = icalproperty_get_rrule(rule);
        int code = more ? 0 : codeOfRule(r, t);
        QString text;
        if (!more) {
            // An UNTIL in UTC (or in the start's zone) as the local wall time it is here.
            if (!icaltime_is_null_time(r.until) && !r.until.is_date) {
                const QDateTime until = toLocal(calendar, c, b, rule, r.until, false);
                r.until = wallTime(until.date(), until.time());
            }
            char *written = icalrecurrencetype_as_string_r(&r);
            text = QString::fromUtf8(written);
            icalmemory_free_buffer(written);
            for (int plain : {4, 5})
                if (code == 0 && text == normalized(ruleOfCode(plain, start.date())))
                    code = plain;
        }
        StoredRule stored{code == 0 ? text : QString(), {}};
        for (icalproperty *x = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); x;
             x = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype xt = icalproperty_get_exdate(x);
            if (icaltime_is_null_time(xt))
                continue;
            // A date excludes the occurrence of that day.
            const QDateTime wall = xt.is_date ? QDateTime(QDate(xt.year, xt.month, xt.day), start.time())
                                              : toLocal(calendar, c, b, x, xt, false);
            stored.exdates << QDateTime(wall.date(), QTime(wall.time().hour(), wall.time().minute()));
        }
        if (code >= 2 && code <= 5 && stored.exdates.isEmpty())
            return {code, {}};
        if (code >= 2 && code <= 5)
            stored.rrule = ruleOfCode(code, start.date());
        if (!more && ruleProblem(stored.rrule).isEmpty())
            return {6, storedRuleText(stored)};
        out.notes << QStringLiteral("%1: repetição %2 não suportada; importado sem repetição")
                         .arg(label(c, b), text + (more ? QStringLiteral(" (e outras)") : QString()));
        return {1, {}};
    }

    // false: the file is refused (out.error set).
    bool read(icalcomponent *calendar, icalcomponent *c, const Block *b)
    {
        const bool todo = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT;
        const char *propName = todo ? "DUE" : "DTSTART";
        icalproperty *p = icalcomponent_get_first_property(c, todo ? ICAL_DUE_PROPERTY : ICAL_DTSTART_PROPERTY);
        if (!p) {
            out.notes << QStringLiteral("%1: sem %2; ignorado").arg(label(c, b), QLatin1String(propName));
            return true;
        }
        const icaltimetype t = todo ? icalproperty_get_due(p) : icalproperty_get_dtstart(p);
        const QDate dia(t.year, t.month, t.day);
        if (!dia.isValid() || (!t.is_date && !QTime::isValid(t.hour, t.minute, t.second == 60 ? 59 : t.second))) {
            const int at = b ? lineOfProperty(s, *b, propName) : 0;
            out.notes << QStringLiteral("%1: data ou hora inexistente: %2; ignorado")
                             .arg(label(c, b), b ? shown(s.lines[at].text) : QString());
            return true;
        }
        const QDateTime inicio = toLocal(calendar, c, b, p, t, true);

        // How long one occurrence lasts: to DTEND, for DURATION, a whole day for a date.
        qint64 duracao = t.is_date ? 86400 : 0;
        if (!todo) {
            if (icalproperty *e = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
                const icaltimetype te = icalproperty_get_dtend(e);
                if (QDate(te.year, te.month, te.day).isValid())
                    duracao = qMax<qint64>(0, inicio.secsTo(toLocal(calendar, c, b, e, te, false)));
            } else if (icalproperty *d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
                duracao = qMax(0, icaldurationtype_as_int(icalproperty_get_duration(d)));
            }
        }
        const qint64 alarme = earliestAlarm(calendar, c, b, inicio, duracao);

        // The repetition is read once the event comes in (ruleOf, which notes what it cannot keep).
        icalproperty *rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);

        // The occurrence the reminder stands for: the first one that is not wholly past
        // (at or after 1999 when past ones are kept), for a series; the start, else.
        QDateTime ocorrencia = inicio;
        if (!ownExport) {
            const QDateTime agora = options.now.isValid() && !options.keepPast ? options.now : QDateTime();
            if (rule) {
                const QDateTime limite = agora.isValid() ? agora : QDateTime(kPrimeiro.date(), kPrimeiro.time(), local);
                const auto wanted = [&](const QDateTime &o) {
                    return agora.isValid() ? o.addSecs(duracao) >= limite : o.addSecs(alarme) >= limite;
                };
                if (!wanted(inicio)) {
                    std::optional<QDateTime> next = nextOccurrence(calendar, c, b, p, t, icalproperty_get_rrule(rule), wanted);
                    if (!next) {
                        if (agora.isValid()) {
                            ++past;
                            return true;
                        }
                    } else {
                        ocorrencia = *next;
                    }
                }
            } else if (!todo && agora.isValid() && inicio.addSecs(duracao) < agora) {
                ++past;
                return true;
            }
        }

        const QDateTime quando = ocorrencia.addSecs(alarme);
        const QTime hora(quando.time().hour(), quando.time().minute());
        const QDateTime minuto(quando.date(), hora);
        if (minuto < kPrimeiro || minuto > kUltimo) {
            out.notes << QStringLiteral("%1: %2 fora de 1999 a 2050; ignorado")
                             .arg(label(c, b), quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
            return true;
        }

        const auto [codigo, regra] = ruleOf(calendar, c, b, t, minuto);

        const QString summary = text(b, "SUMMARY", icalcomponent_get_summary(c));
        const QString description = text(b, "DESCRIPTION", icalcomponent_get_description(c));
        QString texto;
        if (description.isEmpty())
            texto = summary;
        else if (summary.isEmpty() || description == summary || description.startsWith(summary + u'\n')
                 || description.section(u'\n', 0, 0).trimmed() == summary.trimmed())
            texto = description; // the shape written here, or one whose title another program trimmed
        else
            texto = summary + u'\n' + description;
        texto = storedLines(texto);
        if (texto.isEmpty() && !ownExport)
            texto = kSemTexto;
        if (textLength(texto) > kMaxTexto) {
            out.notes << QStringLiteral("%1: texto de %2 caracteres cortado em %3")
                             .arg(label(c, b)).arg(textLength(texto)).arg(kMaxTexto);
            texto = cut(texto);
        }
        Entry entry{minuto.date(), hora, texto, codigo, 0, fromIcal(icalcomponent_get_uid(c)).trimmed(), regra, {}};
        out.entries.append(entry);
        return true;
    }

    // The first occurrence after the start that passes wanted, through libical's rule
    // iterator; none when the series ends first or runs past 2050.
    template <typename Wanted>
    std::optional<QDateTime> nextOccurrence(icalcomponent *calendar, icalcomponent *c, const Block *b, icalproperty *p,
                                            const icaltimetype &t, const icalrecurrencetype &rule, Wanted wanted)
    {
        icalrecur_iterator *it = icalrecur_iterator_new(rule, t);
        if (!it)
            return std::nullopt;
        std::optional<QDateTime> found;
        for (icaltimetype o = icalrecur_iterator_next(it); !icaltime_is_null_time(o); o = icalrecur_iterator_next(it)) {
            if (o.year > kUltimo.date().year())
                break;
            const QDateTime when = toLocal(calendar, c, b, p, o, false);
            if (wanted(when)) {
                found = when;
                break;
            }
        }
        icalrecur_iterator_free(it);
        return found;
    }
};

} // namespace

QByteArray writeCalendar(const QList<Entry> &entries, const QTimeZone &local, const QDateTime &stamp)
{
    prepareLibical();
    ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent *cal = calendar.get();
    icalcomponent_add_property(cal, icalproperty_new_prodid(kProdId));
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));

    // Times are written in the local zone under its IANA name, which readers know
    // even without the VTIMEZONE; a zone libical lacks is written as UTC.
    icaltimezone *zone = icalZoneOf(local);
    const QByteArray tzid = ianaZoneId(local.id());
    if (zone) {
        icalcomponent *vtimezone = icalcomponent_new_clone(icaltimezone_get_component(zone));
        if (icalproperty *p = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
            icalproperty_set_tzid(p, tzid.constData());
        icalcomponent_add_component(cal, vtimezone);
    }
    const icaltimetype dtstamp = utcTime(stamp);

    // The calendar's head, then each event written and freed on its own: the text,
    // not a tree of every reminder, is what stays in memory.
    QByteArray out = serialized(cal);
    const QByteArray end = "END:VCALENDAR\r\n";
    if (out.endsWith(end))
        out.chop(end.size());
    for (const Entry &e : entries) {
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        const QByteArray uid =
            (e.uid.isEmpty() ? QStringLiteral("lembrete-%1@avisora").arg(e.codigo) : e.uid).toUtf8();
        icalcomponent_add_property(event, icalproperty_new_uid(uid.constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(dtstamp));

        icalproperty *start;
        if (zone) {
            icaltimetype t = icaltime_null_time();
            t.year = e.data.year();
            t.month = e.data.month();
            t.day = e.data.day();
            t.hour = e.hora.hour();
            t.minute = e.hora.minute();
            t.second = 0;
            start = icalproperty_new_dtstart(t);
            icalproperty_add_parameter(start, icalparameter_new_tzid(tzid.constData()));
        } else {
            start = icalproperty_new_dtstart(utcTime(QDateTime(e.data, e.hora, local)));
        }
        icalcomponent_add_property(event, start);

        const QString texto = plainLines(e.texto);
        const QByteArray summary = texto.section(u'\n', 0, 0).toUtf8();
        // An empty value is valid iCalendar but libical refuses to read it back.
        if (!summary.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_summary(summary.constData()));
        if (!texto.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_description(texto.toUtf8().constData()));
        addRule(event, e, zone, tzid, local);

        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description(summary.isEmpty() ? "Lembrete" : summary.constData()));
        icalcomponent_add_component(event, alarm);

        out += serialized(event);
        icalcomponent_free(event);
    }
    return out + end;
}

ReadResult readCalendar(const QByteArray &text, const QTimeZone &local, const ReadOptions &options)
{
    prepareLibical();
    ReadResult result;
    const Scan s = scan(text);
    if (!s.error.isEmpty()) {
        result.error = s.error;
        return result;
    }
    ComponentPtr root(icalparser_parse_string(text.constData()));
    if (!root) {
        result.error = QStringLiteral("o arquivo não pôde ser lido como iCalendar");
        return result;
    }
    QList<icalcomponent *> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars << c;
    } else {
        calendars << root.get();
    }
    QList<int> calendarBlocks;
    for (int i = 0; i < s.blocks.size(); ++i)
        if (s.blocks[i].depth == 0)
            calendarBlocks << i;

    Reader reader{s, local, options, false, 0, {}};
    // A line libical could not read is left out and named, once; the rest is read.
    QSet<int> named;
    auto note = [&](const QList<Complaint> &complaints, int first, int last) {
        for (const Complaint &c : complaints) {
            const int at = lineOfComplaint(s, first, last, c.text);
            if (named.contains(at))
                continue;
            named.insert(at);
            reader.out.notes << lineError(s.lines[at].number,
                                          QStringLiteral("%1: %2; ignorada").arg(c.kind, shown(s.lines[at].text)));
        }
    };
    for (int k = 0; k < calendars.size(); ++k) {
        icalcomponent *cal = calendars[k];
        const Block *calBlock = k < calendarBlocks.size() ? &s.blocks[calendarBlocks[k]] : nullptr;
        const char *prodid = icalcomponent_get_first_property(cal, ICAL_PRODID_PROPERTY)
                                 ? icalproperty_get_prodid(icalcomponent_get_first_property(cal, ICAL_PRODID_PROPERTY))
                                 : nullptr;
        reader.ownExport = fromIcal(prodid) == QLatin1String(kProdId);
        // The blocks directly inside this calendar, in the order libical keeps them.
        QList<const Block *> children;
        if (calBlock)
            for (const Block &b : s.blocks)
                if (b.depth == 1 && b.first > calBlock->first && b.last < calBlock->last)
                    children << &b;
        QList<Complaint> own;
        complaintsIn(cal, false, own);
        note(own, calBlock ? calBlock->first : 0, calBlock ? calBlock->last : int(s.lines.size()) - 1);
        // Collected first: looking up a zone may walk the calendar's own iterator.
        QList<icalcomponent *> components;
        for (icalcomponent *c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT))
            components << c;
        for (int index = 0; index < components.size(); ++index) {
            icalcomponent *c = components[index];
            const Block *b = index < children.size() ? children[index] : nullptr;
            QList<Complaint> complaints;
            complaintsIn(c, true, complaints);
            note(complaints, b ? b->first : 0, b ? b->last : int(s.lines.size()) - 1);
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT)
                continue;
            if (!reader.read(cal, c, b)) {
                result.error = reader.out.error;
                return result;
            }
        }
    }
    result.entries = reader.out.entries;
    result.notes = reader.out.notes;
    result.past = reader.past;
    if (reader.past > 0)
        result.notes << QStringLiteral("%1 evento(s) já passado(s) deixado(s) de fora (--passados os importa)")
                            .arg(reader.past);
    return result;
}

} // namespace avisora::ical
