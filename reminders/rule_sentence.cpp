// Rules read back in Portuguese (see the header).
#include "reminders/rule_sentence.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <libical/ical.h>

namespace avisora {

namespace {

// libical's weekdays: Sunday 1 .. Saturday 7.
const char *const kDias[] = {"", "domingo", "segunda", "terça", "quarta", "quinta", "sexta", "sábado"};
// Index 0 is empty so that a libical month number, 1 for January to 12 for December, indexes its
// name directly; the loop at 685 skips any number outside 1..12.
const char *const kMeses[] = {"",      "janeiro", "fevereiro", "março",    "abril",   "maio",    "junho",
                              "julho", "agosto",  "setembro",  "outubro", "novembro", "dezembro"};

// Sunday (1) and Saturday (7) are the masculine week days in Portuguese; this picks "aos" or "às",
// "no" or "na", and the gender of the ordinal.
bool masculine(int weekday) { return weekday == 1 || weekday == 7; }

QString dia(int weekday) { return QString::fromUtf8(kDias[weekday]); }

// Adding an s makes every name plural: "segundas", "domingos", "sábados".
QString plural(int weekday) { return dia(weekday) + QLatin1Char('s'); }

// "a, b e c"
QString joined(const QStringList &items)
{
    // No items gives an empty string through value(0), and one item gives the item alone.
    if (items.size() <= 1)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" e ") + items.last();
}

// -1 and -2 and positions 1..5 are words in the day's gender; any other position is a number with
// º, so 6 gives "6º".
QString ordinal(int position, bool male)
{
    static const char *const fem[] = {"", "primeira", "segunda", "terceira", "quarta", "quinta"};
    static const char *const masc[] = {"", "primeiro", "segundo", "terceiro", "quarto", "quinto"};
    if (position == -1)
        return male ? QStringLiteral("último") : QStringLiteral("última");
    if (position == -2)
        return male ? QStringLiteral("penúltimo") : QStringLiteral("penúltima");
    if (position >= 1 && position <= 5)
        return QString::fromUtf8(male ? masc[position] : fem[position]);
    return QStringLiteral("%1º").arg(position);
}

// libical ends each BYxxx array with ICAL_RECURRENCE_ARRAY_MAX, so values are copied up to that
// mark.
QList<short> listOf(const short *values)
{
    QList<short> list;
    for (int i = 0; values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        list << values[i];
    return list;
}

QString head(icalrecurrencetype_frequency freq, int n)
{
    struct Words {
        const char *every, *one, *many;
    };
    Words w{};
    switch (freq) {
    case ICAL_MINUTELY_RECURRENCE: w = {"A cada minuto", "minuto", "minutos"}; break;
    case ICAL_HOURLY_RECURRENCE: w = {"A cada hora", "hora", "horas"}; break;
    case ICAL_DAILY_RECURRENCE: w = {"Todos os dias", "dia", "dias"}; break;
    case ICAL_WEEKLY_RECURRENCE: w = {"Toda semana", "semana", "semanas"}; break;
    case ICAL_MONTHLY_RECURRENCE: w = {"Todo mês", "mês", "meses"}; break;
    case ICAL_YEARLY_RECURRENCE: w = {"Todo ano", "ano", "anos"}; break;
    default: return {};
    }
    // An interval of 0 or 1 takes the "every" phrase; FREQ=WEEKLY;INTERVAL=2 gives "A cada 2
    // semanas".
    if (n <= 1)
        return QString::fromUtf8(w.every);
    return QStringLiteral("A cada %1 %2").arg(n).arg(QString::fromUtf8(w.many));
}

// ", às segundas e quartas", ", aos domingos e às quartas", ", de segunda a sexta"
QString weekdays(const QList<int> &days)
{
    // Exact match in libical numbering, Monday 2 to Friday 6; it relies on the caller's
    // Monday-first sort.
    if (days == QList<int>{2, 3, 4, 5, 6})
        return QStringLiteral("de segunda a sexta");
    QStringList items;
    bool lastMale = false;
    for (int i = 0; i < days.size(); ++i) {
        const bool male = masculine(days[i]);
        // The article is written again only when the gender changes: {2, 4} gives "às segundas"
        // and "quartas", joined as "às segundas e quartas".
        if (i == 0 || male != lastMale)
            items << (male ? QStringLiteral("aos ") : QStringLiteral("às ")) + plural(days[i]);
        else
            items << plural(days[i]);
        lastMale = male;
    }
    return joined(items);
}

} // namespace

// Empty for empty text or text libical does not read; otherwise the parts are joined with ", ".
QString ruleSentence(const QString &rrule)
{
    const QByteArray text = rrule.trimmed().toUtf8();
    if (text.isEmpty())
        return {};
    // Malformed-data errors are made non-fatal around the parse so bad text sets icalerrno instead
    // of aborting, and the previous state is restored after; the errno is cleared again so later
    // callers start clean.
    icalerror_clear_errno();
    const icalerrorstate before = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    icalrecurrencetype r = icalrecurrencetype_from_string(text.constData());
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, before);
    const bool ok = icalerrno == ICAL_NO_ERROR && r.freq != ICAL_NO_RECURRENCE;
    icalerror_clear_errno();
    if (!ok)
        return {};

    QStringList parts{head(r.freq, r.interval)};
    bool unsaid = false;

    const QList<short> months = listOf(r.by_month);
    if (!months.isEmpty()) {
        QStringList names;
        for (short m : months)
            if (m >= 1 && m <= 12)
                names << QString::fromUtf8(kMeses[m]);
        parts << QStringLiteral("em ") + joined(names);
    }

    const QList<short> byDay = listOf(r.by_day);
    const QList<short> setPos = listOf(r.by_set_pos);
    QList<int> plainDays;
    QStringList nth;
    // Each BYDAY value splits into a week day and a position: 0 is a plain day, else an nth day,
    // so "2TU" gives "na segunda terça".
    for (short d : byDay) {
        const int weekday = int(icalrecurrencetype_day_day_of_week(d));
        const int position = icalrecurrencetype_day_position(d);
        if (weekday < 1 || weekday > 7)
            continue;
        if (position == 0)
            plainDays << weekday;
        else
            nth << (masculine(weekday) ? QStringLiteral("no ") : QStringLiteral("na ")) + ordinal(position, masculine(weekday))
                       + QLatin1Char(' ') + dia(weekday);
    }
    // The key (a + 5) % 7 maps Monday (2) to 0 and Sunday (1) to 6.
    std::sort(plainDays.begin(), plainDays.end(), [](int a, int b) { return (a + 5) % 7 < (b + 5) % 7; }); // Monday first

    const QList<short> monthDays = listOf(r.by_month_day);
    // BYSETPOS counts as said only when one of the two forms below consumes it; otherwise the raw
    // rule is appended.
    bool setPosSaid = setPos.isEmpty();
    if (setPos == QList<short>{-1} && plainDays == QList<int>{2, 3, 4, 5, 6} && monthDays.isEmpty()) {
        parts << QStringLiteral("no último dia útil");
        plainDays.clear();
        setPosSaid = true;
    } else if (setPos == QList<short>{-1} && plainDays.isEmpty() && monthDays.size() > 1
               && monthDays.first() == 28 && monthDays.last() <= 30) {
        // The month-end forms: the 29th or 30th, or the month's last day when shorter.
        parts << QStringLiteral("no dia %1 (ou no último dia, nos meses mais curtos)").arg(monthDays.last());
        setPosSaid = true;
    } else if (!monthDays.isEmpty()) {
        QStringList days;
        // -1 is "último dia" and -2 is "1º dia antes do fim".
        for (short d : monthDays)
            days << (d == -1 ? QStringLiteral("último dia") : d < 0 ? QStringLiteral("%1º dia antes do fim").arg(-d - 1)
                                                                      : QString::number(d));
        if (monthDays.size() == 1 && monthDays.first() == -1)
            parts << QStringLiteral("no último dia");
        else
            parts << (monthDays.size() == 1 ? QStringLiteral("no dia ") : QStringLiteral("nos dias ")) + joined(days);
    }
    if (!plainDays.isEmpty())
        parts << weekdays(plainDays);
    if (!nth.isEmpty())
        parts << joined(nth);
    unsaid = !setPosSaid || r.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX || r.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX
             || r.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX || r.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX
             || r.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX;

    if (r.count > 0)
        parts << (r.count == 1 ? QStringLiteral("uma vez") : QStringLiteral("%1 vezes").arg(r.count));
    else if (!icaltime_is_null_time(r.until))
        parts << QStringLiteral("até ") + QDate(r.until.year, r.until.month, r.until.day).toString(QStringLiteral("dd/MM/yyyy"));

    QString sentence = parts.join(QStringLiteral(", "));
    if (unsaid)
        sentence += QStringLiteral(" (%1)").arg(rrule.trimmed());
    return sentence;
}

} // namespace avisora
