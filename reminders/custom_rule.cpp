// The rule window's choices and their RRULE text (see the header).
#include "reminders/custom_rule.h"

#include "reminders/recurrence.h"

#include <QStringList>

#include <libical/ical.h>

#include <algorithm>

namespace avisora {

namespace {

// Qt::DayOfWeek (1 Monday .. 7 Sunday) as RFC 5545 names it.
const char *const kByDay[] = {"", "MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// libical's week days run Sunday 1 .. Saturday 7.
int qtWeekday(int icalWeekday)
{
    // Maps libical's Sunday-first numbering onto Qt's: 1 (Sunday) becomes Qt::Sunday, 7, and every
    // other day moves down one, so 2 (Monday) becomes 1.
    return icalWeekday == 1 ? Qt::Sunday : icalWeekday - 1;
}

// Copies entries up to the ICAL_RECURRENCE_ARRAY_MAX terminator, so a part the rule leaves unset
// gives an empty list.
QList<short> listOf(const short *values)
{
    QList<short> list;
    for (int i = 0; values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        list << values[i];
    return list;
}

// True when the first slot is already the terminator, that is, the rule names no values for this
// part.
bool unset(const short *values)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The month-day part of a monthly or yearly rule.
QString monthDayParts(const CustomRule &r)
{
    // Only the Day choice falls through to the code below; the last-day and nth-weekday forms are
    // complete here.
    switch (r.monthDay) {
    case CustomRule::MonthDay::LastDay:
        return QStringLiteral(";BYMONTHDAY=-1");
    case CustomRule::MonthDay::Weekday:
        // kByDay is indexed by Qt's weekday, so position -1 with weekday 5 gives ";BYDAY=-1FR",
        // and position 2 with weekday 1 gives ";BYDAY=2MO".
        return QStringLiteral(";BYDAY=%1%2").arg(r.position).arg(QLatin1String(kByDay[r.weekday]));
    case CustomRule::MonthDay::Day:
        break;
    }
    // A yearly rule has its month fixed, so its day is written as it is, apart from 29 February.
    if (r.unit == CustomRule::Unit::Years) {
        // 29 February: the 28th in common years.
        if (r.month == 2 && r.day == 29)
            return QStringLiteral(";BYMONTHDAY=28,29;BYSETPOS=-1");
        return QStringLiteral(";BYMONTHDAY=%1").arg(r.day);
    }
    // Days past 28 become the last of the listed days that the month has. Day 30 gives 28 in a
    // common February, 29 in a leap one and 30 elsewhere. Day 31 gives each month's last day.
    switch (r.day) {
    case 29: return QStringLiteral(";BYMONTHDAY=28,29;BYSETPOS=-1");
    case 30: return QStringLiteral(";BYMONTHDAY=28,29,30;BYSETPOS=-1");
    case 31: return QStringLiteral(";BYMONTHDAY=-1");
    default: return QStringLiteral(";BYMONTHDAY=%1").arg(r.day);
    }
}

// rule is meaningful only when ok is true.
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
    // The error number is cleared first so that an error left over from an earlier libical call
    // does not fail this parse.
    icalerror_clear_errno();
    const icalerrorstate before = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    // Malformed text is made nonfatal for this one call, so it is reported through icalerrno. The
    // caller's previous setting is then restored.
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    p.rule = icalrecurrencetype_from_string(text.constData());
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, before);
    // Text that parses with no frequency is refused too.
    p.ok = icalerrno == ICAL_NO_ERROR && p.rule.freq != ICAL_NO_RECURRENCE;
    // Cleared again so this parse's error is not seen by the next libical caller.
    icalerror_clear_errno();
    return p;
}

// The day of a monthly or yearly rule: BYMONTHDAY, the month-end forms, or one nth
// week day. False when it is none of those.
bool readMonthDay(const icalrecurrencetype &r, CustomRule &c)
{
    const QList<short> monthDays = listOf(r.by_month_day);
    const QList<short> setPos = listOf(r.by_set_pos);
    const QList<short> byDay = listOf(r.by_day);
    // An nth weekday is accepted only as a single BYDAY with no BYMONTHDAY or BYSETPOS. Its
    // position must be 1 to 4 or -1, the values customRuleFrom can produce. "-1FR" gives position
    // -1 and libical weekday 6, which is Qt's 5.
    if (!byDay.isEmpty()) {
        if (byDay.size() != 1 || !monthDays.isEmpty() || !setPos.isEmpty())
            return false;
        const int position = icalrecurrencetype_day_position(byDay.first());
        const int weekday = int(icalrecurrencetype_day_day_of_week(byDay.first()));
        if (weekday < 1 || weekday > 7 || !((position >= 1 && position <= 4) || position == -1))
            return false;
        c.monthDay = CustomRule::MonthDay::Weekday;
        c.position = position;
        c.weekday = qtWeekday(weekday);
        return true;
    }
    // With no BYMONTHDAY, c keeps customRuleFrom's day, the start's own. A stray BYSETPOS still
    // fails.
    if (monthDays.isEmpty())
        return setPos.isEmpty(); // the start's own day
    // Exactly the two BYSETPOS=-1 lists that monthDayParts writes for days 30 and 29 are read
    // back. Any other list is refused.
    if (setPos == QList<short>{-1}) {
        if (monthDays == QList<short>{28, 29, 30}) {
            c.monthDay = CustomRule::MonthDay::Day;
            c.day = 30;
            return true;
        }
        if (monthDays == QList<short>{28, 29}) {
            c.monthDay = CustomRule::MonthDay::Day;
            c.day = 29;
            return true;
        }
        return false;
    }
    // A plain BYMONTHDAY must be a single value without BYSETPOS. Because customRuleText writes
    // day 31 of a monthly rule as -1, it reads back as LastDay.
    if (monthDays.size() != 1 || !setPos.isEmpty())
        return false;
    const int d = monthDays.first();
    if (d == -1) {
        c.monthDay = CustomRule::MonthDay::LastDay;
        return true;
    }
    if (d < 1 || d > 31)
        return false;
    c.monthDay = CustomRule::MonthDay::Day;
    c.day = d;
    return true;
}

} // namespace

// A leap year is used so that February counts 29 days. month must be 1 to 12.
int longestMonth(int month)
{
    return QDate(2024, month, 1).daysInMonth();
}

// The start date seeds every choice. The week position is (day - 1) / 7 + 1: day 22 gives 4, and
// days 29 to 31 give 5, which becomes -1, the last one. until is one year on, capped at the end of
// 2050.
CustomRule customRuleFrom(const QDate &start)
{
    CustomRule r;
    r.unit = CustomRule::Unit::Weeks;
    r.weekdays = {start.dayOfWeek()};
    r.monthDay = CustomRule::MonthDay::Day;
    r.day = start.day();
    const int week = (start.day() - 1) / 7 + 1;
    r.position = week > 4 ? -1 : week;
    r.weekday = start.dayOfWeek();
    r.month = start.month();
    r.end = CustomRule::End::Never;
    r.until = std::min(start.addYears(1), QDate(2050, 12, 31));
    r.count = 10;
    return r;
}

QString customRuleText(const CustomRule &r)
{
    // Indexed by int(r.unit), so this relies on the Unit values running Days, Weeks, Months, Years
    // from 0.
    static const char *const freq[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QString text = QStringLiteral("FREQ=%1").arg(QLatin1String(freq[int(r.unit)]));
    // An interval of 1, the RFC default, is left out.
    if (r.interval > 1)
        text += QStringLiteral(";INTERVAL=%1").arg(r.interval);
    switch (r.unit) {
    case CustomRule::Unit::Days:
        break;
    case CustomRule::Unit::Weeks: {
        // Days are sorted, those outside Monday to Sunday are dropped and repeats are removed: {5,
        // 1, 5} gives ";BYDAY=MO,FR". An empty result writes no BYDAY.
        QList<int> days = r.weekdays;
        std::sort(days.begin(), days.end());
        QStringList names;
        for (int d : days)
            if (d >= Qt::Monday && d <= Qt::Sunday)
                names << QLatin1String(kByDay[d]);
        names.removeDuplicates();
        if (!names.isEmpty())
            text += QStringLiteral(";BYDAY=") + names.join(QLatin1Char(','));
        break;
    }
    case CustomRule::Unit::Years:
        text += QStringLiteral(";BYMONTH=%1").arg(r.month);
        text += monthDayParts(r);
        break;
    case CustomRule::Unit::Months:
        text += monthDayParts(r);
        break;
    }
    // UNTIL is the last second of the chosen day, yyyyMMdd followed by T235959, with no time zone.
    // An invalid until date writes no end at all.
    if (r.end == CustomRule::End::AfterCount)
        text += QStringLiteral(";COUNT=%1").arg(r.count);
    else if (r.end == CustomRule::End::OnDate && r.until.isValid())
        text += QStringLiteral(";UNTIL=%1T235959").arg(r.until.toString(QStringLiteral("yyyyMMdd")));
    return text;
}

// Reads RRULE text back into the window's choices. Anything the window cannot show gives nullopt.
// Fields the text leaves out keep customRuleFrom(start)'s values.
std::optional<CustomRule> customRuleOf(const QString &rrule, const QDate &start)
{
    const Parsed p = parse(rrule);
    if (!p.ok)
        return std::nullopt;
    const icalrecurrencetype &r = p.rule;
    if (!unset(r.by_second) || !unset(r.by_minute) || !unset(r.by_hour) || !unset(r.by_year_day)
        || !unset(r.by_week_no))
        return std::nullopt;
    // A count of 0 means the text has no COUNT.
    if (r.interval < 1 || r.interval > kMaxInterval || r.count < 0 || r.count > kMaxCount)
        return std::nullopt;

    CustomRule c = customRuleFrom(start);
    c.interval = r.interval;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
        c.unit = CustomRule::Unit::Days;
        if (!unset(r.by_day) || !unset(r.by_month_day) || !unset(r.by_month) || !unset(r.by_set_pos))
            return std::nullopt;
        break;
    case ICAL_WEEKLY_RECURRENCE: {
        c.unit = CustomRule::Unit::Weeks;
        if (!unset(r.by_month_day) || !unset(r.by_month) || !unset(r.by_set_pos))
            return std::nullopt;
        const QList<short> byDay = listOf(r.by_day);
        if (!byDay.isEmpty()) {
            c.weekdays.clear();
            for (short d : byDay) {
                const int weekday = int(icalrecurrencetype_day_day_of_week(d));
                if (icalrecurrencetype_day_position(d) != 0 || weekday < 1 || weekday > 7)
                    return std::nullopt;
                c.weekdays << qtWeekday(weekday);
            }
            std::sort(c.weekdays.begin(), c.weekdays.end());
            c.weekdays.erase(std::unique(c.weekdays.begin(), c.weekdays.end()), c.weekdays.end());
        }
        break;
    }
    case ICAL_MONTHLY_RECURRENCE:
        c.unit = CustomRule::Unit::Months;
        if (!unset(r.by_month) || !readMonthDay(r, c))
            return std::nullopt;
        break;
    case ICAL_YEARLY_RECURRENCE: {
        c.unit = CustomRule::Unit::Years;
        const QList<short> months = listOf(r.by_month);
        if (months.size() > 1)
            return std::nullopt;
        if (!months.isEmpty()) {
            if (months.first() < 1 || months.first() > 12)
                return std::nullopt;
            c.month = months.first();
        } else if (!unset(r.by_month_day) || !unset(r.by_day) || !unset(r.by_set_pos)) {
            return std::nullopt; // a day of every month, or of the year: not one month's
        }
        if (!readMonthDay(r, c))
            return std::nullopt;
        // A day the month never has, such as BYMONTH=4;BYMONTHDAY=31, is refused.
        if (c.monthDay == CustomRule::MonthDay::Day && c.day > longestMonth(c.month))
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }

    // When both are present, COUNT is taken and UNTIL ignored. Only UNTIL's date is kept; its time
    // is dropped.
    if (r.count > 0) {
        c.end = CustomRule::End::AfterCount;
        c.count = r.count;
    } else if (!icaltime_is_null_time(r.until)) {
        c.end = CustomRule::End::OnDate;
        c.until = QDate(r.until.year, r.until.month, r.until.day);
    } else {
        c.end = CustomRule::End::Never;
    }
    return c;
}

// Checks run in this order and return the first failure as a message for the user. An empty string
// means the rule can be saved.
QString customRuleProblem(const CustomRule &r, const QDateTime &start)
{
    if (r.interval < 1 || r.interval > kMaxInterval)
        return QStringLiteral("O intervalo vai de 1 a %1.").arg(kMaxInterval);
    if (r.unit == CustomRule::Unit::Weeks && r.weekdays.isEmpty())
        return QStringLiteral("Marque ao menos um dia da semana.");
    if ((r.unit == CustomRule::Unit::Months || r.unit == CustomRule::Unit::Years)
        && r.monthDay == CustomRule::MonthDay::Day) {
        // A monthly rule accepts up to 31, since monthDayParts turns days 29 to 31 into month-end
        // forms.
        const int last = r.unit == CustomRule::Unit::Years ? longestMonth(r.month) : 31;
        if (r.day < 1 || r.day > last)
            return QStringLiteral("O dia vai de 1 a %1.").arg(last);
    }
    if (r.end == CustomRule::End::AfterCount && (r.count < 1 || r.count > kMaxCount))
        return QStringLiteral("O número de vezes vai de 1 a %1.").arg(kMaxCount);
    if (r.end == CustomRule::End::OnDate) {
        if (!r.until.isValid())
            return QStringLiteral("Escolha a data final.");
        if (r.until < start.date())
            return QStringLiteral("A data final, %1, vem antes do lembrete (%2).")
                .arg(r.until.toString(QStringLiteral("dd/MM/yyyy")), start.date().toString(QStringLiteral("dd/MM/yyyy")));
    }
    // Only after the field checks is the built text validated as a whole. Then its first
    // occurrence from start must fall no later than the end date, or the end of 2050, whichever
    // comes first.
    const QString text = customRuleText(r);
    const QString problem = ruleProblem(text);
    if (!problem.isEmpty())
        return problem;
    const QDateTime first = firstOccurrenceFrom(text, start);
    const QDate last = r.end == CustomRule::End::OnDate ? std::min(r.until, QDate(2050, 12, 31)) : QDate(2050, 12, 31);
    if (!first.isValid() || first.date() > last)
        return QStringLiteral("A regra não tem ocorrência de %1 até %2.")
            .arg(start.date().toString(QStringLiteral("dd/MM/yyyy")), last.toString(QStringLiteral("dd/MM/yyyy")));
    return {};
}

} // namespace avisora
