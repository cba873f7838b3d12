// Rules stepped through libical (see the header).
#include "reminders/recurrence.h"

#include <QStringList>

#include <libical/ical.h>

#include <memory>

namespace avisora {

namespace {

// Beyond this an iterator is taken to have nothing more to give (an impossible rule,
// such as the 31st of February, would otherwise be walked for ever).
constexpr int kWalkLimit = 2'000'000;
constexpr int kLastYear = 2200;

// A wall time as this file keeps it: the date and the whole minute read off t, in a
// spec without summer time, so that differences are wall-clock ones.
QDateTime wholeMinute(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), Qt::UTC);
}

icaltimetype toIcal(const QDateTime &t)
{
    icaltimetype r = icaltime_null_time();
    r.year = t.date().year();
    r.month = t.date().month();
    r.day = t.date().day();
    r.hour = t.time().hour();
    r.minute = t.time().minute();
    r.second = 0;
    r.is_date = 0;
    r.zone = nullptr;
    return r;
}

QDateTime fromIcal(const icaltimetype &t)
{
    if (icaltime_is_null_time(t))
        return {};
    return QDateTime(QDate(t.year, t.month, t.day), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute), Qt::UTC);
}

struct IteratorFree {
    void operator()(icalrecur_iterator *it) const { icalrecur_iterator_free(it); }
};
using Iterator = std::unique_ptr<icalrecur_iterator, IteratorFree>;

// The rule as libical reads it; ok false when it does not read it.
struct Parsed {
    icalrecurrencetype rule;
    bool ok = false;
};

Parsed parse(const QString &rrule)
{
    Parsed p;
    const QByteArray text = rrule.trimmed().toUtf8();
    if (text.isEmpty())
        return p;
    icalerror_clear_errno();
    const icalerrorstate before = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    p.rule = icalrecurrencetype_from_string(text.constData());
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, before);
    p.ok = icalerrno == ICAL_NO_ERROR && p.rule.freq != ICAL_NO_RECURRENCE;
    icalerror_clear_errno();
    // An UNTIL that is a date ends the rule at the end of that day.
    if (p.ok && !icaltime_is_null_time(p.rule.until) && p.rule.until.is_date) {
        p.rule.until.is_date = 0;
        p.rule.until.hour = 23;
        p.rule.until.minute = 59;
        p.rule.until.second = 59;
    }
    return p;
}

bool excluded(const StoredRule &rule, const QDateTime &t)
{
    for (const QDateTime &e : rule.exdates)
        if (wholeMinute(e) == t)
            return true;
    return false;
}

// The first occurrence after `after` that the iterator gives, EXDATEs left out.
QDateTime firstAfter(icalrecur_iterator *it, const StoredRule &rule, const QDateTime &after)
{
    for (int i = 0; i < kWalkLimit; ++i) {
        const icaltimetype n = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(n) || n.year > kLastYear)
            return {};
        const QDateTime t = fromIcal(n);
        if (t > after && !excluded(rule, t))
            return t;
    }
    return {};
}

bool subDaily(const icalrecurrencetype &r)
{
    return r.freq == ICAL_HOURLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE;
}

// The length of the rule's period in seconds of wall clock, 0 for months and years.
qint64 fixedPeriod(const icalrecurrencetype &r)
{
    switch (r.freq) {
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_HOURLY_RECURRENCE:
        return 3600;
    case ICAL_DAILY_RECURRENCE:
        return 86400;
    case ICAL_WEEKLY_RECURRENCE:
        return 7 * 86400;
    default:
        return 0;
    }
}

bool hasByParts(const icalrecurrencetype &r)
{
    for (const short *part : {r.by_minute, r.by_hour, r.by_day, r.by_month_day, r.by_year_day, r.by_week_no,
                              r.by_month, r.by_set_pos})
        if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return true;
    return false;
}

} // namespace

StoredRule parseStoredRule(const QString &columnText)
{
    StoredRule rule;
    const QStringList lines = columnText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("EXDATE:"), Qt::CaseInsensitive)) {
            for (const QString &value : line.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString v = value.trimmed();
                const QDateTime t = v.size() == 8 ? QDateTime(QDate::fromString(v, QStringLiteral("yyyyMMdd")), QTime(0, 0))
                                                  : QDateTime::fromString(v, QStringLiteral("yyyyMMdd'T'HHmmss"));
                if (t.isValid())
                    rule.exdates << wholeMinute(t);
            }
        } else if (rule.rrule.isEmpty()) {
            rule.rrule = line.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive) ? line.mid(6) : line;
        }
    }
    return rule;
}

QString storedRuleText(const StoredRule &rule)
{
    QString text = rule.rrule.trimmed();
    if (!rule.exdates.isEmpty()) {
        QStringList values;
        for (const QDateTime &t : rule.exdates)
            values << t.toString(QStringLiteral("yyyyMMdd'T'HHmm'00'"));
        text += QStringLiteral("\nEXDATE:") + values.join(QLatin1Char(','));
    }
    return text;
}

namespace {
QString problemOf(const Parsed &p, const QString &rrule);
} // namespace

QString ruleProblem(const QString &rrule) { return problemOf(parse(rrule), rrule); }

namespace {

QString problemOf(const Parsed &p, const QString &rrule)
{
    if (!p.ok)
        return QStringLiteral("a regra de repetição \"%1\" não é válida").arg(rrule.trimmed());
    if (p.rule.freq == ICAL_SECONDLY_RECURRENCE || p.rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX)
        return QStringLiteral("a regra de repetição \"%1\" repete a cada segundo; os lembretes têm minutos inteiros")
            .arg(rrule.trimmed());
    // libical restarts the expansion of hourly and minutely rules narrowed by BYxxx
    // parts at each hour, so such a rule could not be stepped from a date without
    // walking every occurrence since its anchor.
    if (subDaily(p.rule) && hasByParts(p.rule))
        return QStringLiteral("a regra de repetição \"%1\" repete de hora em hora ou de minuto em minuto só em "
                              "algumas horas ou dias, o que o Avisora não acompanha")
            .arg(rrule.trimmed());
    if (!icaltime_is_null_time(p.rule.until) && icaltime_is_utc(p.rule.until))
        return QStringLiteral("a regra de repetição \"%1\" tem um UNTIL em UTC; aqui ele é a hora local").arg(rrule.trimmed());
    return {};
}

} // namespace

QString ruleOfCode(int code, const QDate &anchor)
{
    switch (code) {
    case 2:
        return QStringLiteral("FREQ=DAILY");
    case 3:
        return QStringLiteral("FREQ=WEEKLY");
    case 4:
        switch (anchor.day()) {
        case 31:
            return QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1");
        case 30:
            return QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1");
        case 29:
            return QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=28,29;BYSETPOS=-1");
        default:
            return QStringLiteral("FREQ=MONTHLY");
        }
    case 5:
        if (anchor.month() == 2 && anchor.day() == 29)
            return QStringLiteral("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1");
        return QStringLiteral("FREQ=YEARLY");
    default:
        return {};
    }
}

QDateTime nextOccurrence(const StoredRule &rule, const QDateTime &anchorIn, const QDateTime &afterIn)
{
    if (!anchorIn.isValid() || !afterIn.isValid())
        return {};
    const Parsed p = parse(rule.rrule);
    if (!problemOf(p, rule.rrule).isEmpty())
        return {};
    const QDateTime anchor = wholeMinute(anchorIn);
    const QDateTime after = wholeMinute(afterIn);

    // Before the anchor, or a rule whose end hangs on every occurrence before: from the anchor.
    if (after < anchor || p.rule.count > 0) {
        Iterator it(icalrecur_iterator_new(p.rule, toIcal(anchor)));
        return it ? firstAfter(it.get(), rule, after) : QDateTime();
    }

    if (const qint64 period = fixedPeriod(p.rule)) {
        // Minutes, hours, days and weeks have a fixed length on the wall clock: the
        // iterator starts on the anchor's own grid (anchor + k intervals), at its last
        // point not after `after`, and gives the anchor's occurrences from there. (It
        // would step hourly and minutely rules from wherever it is set to start, and
        // libical's set_start walks weeks one by one to find an interval's week.)
        const qint64 step = period * qMax<qint64>(1, p.rule.interval);
        const qint64 k = anchor.secsTo(after) / step;
        Iterator it(icalrecur_iterator_new(p.rule, toIcal(anchor.addSecs(k * step))));
        return it ? firstAfter(it.get(), rule, after) : QDateTime();
    }

    Iterator it(icalrecur_iterator_new(p.rule, toIcal(anchor)));
    if (!it)
        return {};
    if (!icalrecur_iterator_set_start(it.get(), toIcal(after))) {
        // After the UNTIL (libical then refuses the start): nothing more.
        if (!icaltime_is_null_time(p.rule.until) && fromIcal(p.rule.until) <= after)
            return {};
        it.reset(icalrecur_iterator_new(p.rule, toIcal(anchor)));
        if (!it)
            return {};
    }
    return firstAfter(it.get(), rule, after);
}

bool isOccurrence(const StoredRule &rule, const QDateTime &anchor, const QDateTime &at)
{
    if (!at.isValid())
        return false;
    const QDateTime t = wholeMinute(at);
    return nextOccurrence(rule, anchor, t.addSecs(-60)) == t;
}

QDateTime firstOccurrenceFrom(const QString &rrule, const QDateTime &momentIn)
{
    const Parsed p = parse(rrule);
    if (!problemOf(p, rrule).isEmpty() || !momentIn.isValid())
        return {};
    const QDateTime moment = wholeMinute(momentIn);
    icalrecurrencetype r = p.rule;
    r.count = 0;
    if (!hasByParts(r))
        return icaltime_is_null_time(r.until) || fromIcal(r.until) >= moment ? moment : QDateTime();
    // libical gives its start first whether or not the parts choose it: the iterator
    // starts one whole interval before (the same place in the interval's grid, the
    // same time of day) and the first occurrence it gives from moment on is the one.
    const int n = qMax(1, int(r.interval));
    QDateTime before;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: before = moment.addDays(-n); break;
    case ICAL_WEEKLY_RECURRENCE: before = moment.addDays(-7 * n); break;
    case ICAL_MONTHLY_RECURRENCE: before = moment.addMonths(-n); break;
    case ICAL_YEARLY_RECURRENCE: before = moment.addYears(-n); break;
    default: return {};
    }
    Iterator it(icalrecur_iterator_new(r, toIcal(before)));
    if (!it)
        return {};
    for (int i = 0; i < kWalkLimit; ++i) {
        const icaltimetype next = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(next) || next.year > kLastYear)
            return {};
        const QDateTime t = fromIcal(next);
        if (t >= moment)
            return t;
    }
    return {};
}

QList<QDateTime> firstOccurrences(const StoredRule &rule, const QDateTime &anchor, int n)
{
    QList<QDateTime> list;
    const Parsed p = parse(rule.rrule);
    if (!problemOf(p, rule.rrule).isEmpty() || !anchor.isValid())
        return list;
    Iterator it(icalrecur_iterator_new(p.rule, toIcal(wholeMinute(anchor))));
    if (!it)
        return list;
    for (int i = 0; list.size() < n && i < kWalkLimit; ++i) {
        const icaltimetype next = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(next) || next.year > kLastYear)
            break;
        const QDateTime t = fromIcal(next);
        if (!excluded(rule, t))
            list << t;
    }
    return list;
}

} // namespace avisora

namespace avisora {

QString anchorText(const QDateTime &anchor)
{
    return anchor.isValid() ? anchor.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm':00'")) : QString();
}

QDateTime anchorOf(const QString &column)
{
    const QDateTime t = QDateTime::fromString(column.trimmed(), Qt::ISODate);
    return t.isValid() ? QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), Qt::UTC) : QDateTime();
}

RepetitionStep stepRepetition(int code, const QString &ruleColumn, const QString &anchorColumn, const QDateTime &storedIn)
{
    RepetitionStep step;
    const QDateTime stored(storedIn.date(), QTime(storedIn.time().hour(), storedIn.time().minute()), Qt::UTC);
    auto ruleFrom = [&](const QDateTime &anchor) -> StoredRule {
        if (code == 6)
            return parseStoredRule(ruleColumn);
        return {ruleOfCode(code, anchor.date()), {}};
    };
    if ((code < 2 || code > 6) || (code == 6 && !ruleProblem(parseStoredRule(ruleColumn).rrule).isEmpty())) {
        step.remove = true;
        return step;
    }
    QDateTime anchor = anchorOf(anchorColumn);
    if (!anchor.isValid() || !isOccurrence(ruleFrom(anchor), anchor, stored))
        anchor = stored;
    step.next = nextOccurrence(ruleFrom(anchor), anchor, stored);
    step.remove = !step.next.isValid();
    step.anchor = anchorText(anchor);
    return step;
}

} // namespace avisora
