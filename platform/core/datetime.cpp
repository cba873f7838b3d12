// Date-time values over QDate/QTime.
#include "platform/core/datetime.h"

#include "platform/core/errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace avisora {

namespace {
// Milliseconds in a day, 86,400,000; a time of day is its milliseconds divided by this, so 12:00
// is 43,200,000 / 86,400,000 = 0.5.
constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;

// Built on the first call and kept for the process; Clock::current falls back to it whenever no
// clock is installed.
const Clock &systemClock()
{
    static const Clock clock;
    return clock;
}
// The installed clock; install stores the pointer as given, so the caller keeps that clock alive
// while it is installed.
const Clock *g_clock = nullptr;

// Splits a value into whole days and milliseconds of the day, rounding to the
// millisecond so that 0.3541666... is exactly 08:30.
void split(TDateTime value, qint64 &days, qint64 &msecs)
{
    // floor rather than truncation keeps the fraction non-negative: -0.25 gives day -1 and msecs
    // llround(0.75 * 86,400,000) = 64,800,000, which is 18:00 on 29 December 1899.
    days = static_cast<qint64>(std::floor(value));
    msecs = std::llround((value - static_cast<double>(days)) * kMsecsPerDay);
    // Rounding can reach a whole day: 0.9999999999 gives 86,400,000 ms, carried here to the next
    // day at 00:00 so msecs stays a valid QTime offset.
    if (msecs >= kMsecsPerDay) {
        ++days;
        msecs -= kMsecsPerDay;
    }
}
} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime &out)
{
    // QDate rejects 31 April or 29 February 2023; year < 1 also refuses the years before 1 that
    // QDate can hold.
    if (!QDate::isValid(year, month, day) || year < 1)
        return false;
    // Whole days from kEpoch, e.g. 1 January 2001 gives 36892.0.
    out = static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw ConvertError(QStringLiteral("Data inválida: %1/%2/%3").arg(day).arg(month).arg(year));
    return value;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &out)
{
    if (!QTime::isValid(hour, minute, second, msec))
        return false;
    // 08:30 is 30,600,000 ms, and 30,600,000 / 86,400,000 = 0.3541666...
    out = static_cast<double>(QTime(0, 0).msecsTo(QTime(hour, minute, second, msec))) / kMsecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime value = 0;
    if (!TryEncodeTime(hour, minute, second, msec, value))
        throw ConvertError(QStringLiteral("Hora inválida: %1:%2:%3")
                               .arg(hour)
                               .arg(minute, 2, 10, QLatin1Char('0'))
                               .arg(second, 2, 10, QLatin1Char('0')));
    return value;
}

QDate ToQDate(TDateTime value)
{
    qint64 days = 0, msecs = 0;
    split(value, days, msecs);
    // The date goes through split too, so a value rounding up to midnight lands on the next day,
    // matching the 00:00 ToQTime gives it.
    return kEpoch.addDays(days);
}

QTime ToQTime(TDateTime value)
{
    qint64 days = 0, msecs = 0;
    split(value, days, msecs);
    // split keeps msecs within 0 to 86,399,999, so the int cast cannot overflow.
    return QTime(0, 0).addMSecs(static_cast<int>(msecs));
}

QDateTime ToQDateTime(TDateTime value) { return QDateTime(ToQDate(value), ToQTime(value)); }

TDateTime FromQDate(const QDate &date) { return static_cast<double>(kEpoch.daysTo(date)); }

TDateTime FromQTime(const QTime &time)
{
    return static_cast<double>(QTime(0, 0).msecsTo(time)) / kMsecsPerDay;
}

// Days and fraction add, so 29 December 1899 18:00 becomes -1 + 0.75 = -0.25, which split reads
// back as the same day and time.
TDateTime FromQDateTime(const QDateTime &dt) { return FromQDate(dt.date()) + FromQTime(dt.time()); }

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    ToQDate(value).getDate(&year, &month, &day);
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    const QTime t = ToQTime(value);
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    msec = t.msec();
}

// Rounds through split rather than flooring: 36892.99999999999 gives 36893.0.
TDateTime DateOf(TDateTime value) { return FromQDate(ToQDate(value)); }
// 36892.3541666... gives 0.3541666..., rounded to the millisecond.
TDateTime TimeOf(TDateTime value) { return FromQTime(ToQTime(value)); }

QChar DateSeparator()
{
    // The locale's short date format names its separator between the day and month
    // fields; "/" when it has none that we recognise.
    static const QChar separator = [] {
        const QString fmt = QLocale::system().dateFormat(QLocale::ShortFormat);
        for (const QChar c : fmt) {
            if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-'))
                return c;
        }
        return QChar(QLatin1Char('/'));
    }();
    return separator;
}

QString ShortDateFormat()
{
    const QChar s = DateSeparator();
    // With '.' this is "dd.MM.yyyy".
    return QStringLiteral("dd") + s + QStringLiteral("MM") + s + QStringLiteral("yyyy");
}

QString LongTimeFormat() { return QStringLiteral("hh:mm:ss"); }

QString FormatDate(TDateTime value) { return ToQDate(value).toString(ShortDateFormat()); }
QString FormatTime(TDateTime value) { return ToQTime(value).toString(LongTimeFormat()); }

TDateTime StrToDate(const QString &text)
{
    // Escaped so that a '.' or '-' separator matches only itself inside the pattern.
    const QString sep = QRegularExpression::escape(QString(DateSeparator()));
    static QRegularExpression re;
    // The pattern is set again on each call; group 1 is the day, 2 the month, 3 the year, which is
    // taken as written, so "9/7/01" is year 1.
    re.setPattern(QStringLiteral("^\\s*(\\d{1,2})%1(\\d{1,2})%1(\\d{1,4})\\s*$").arg(sep));
    const auto m = re.match(text);
    TDateTime value = 0;
    // Text that matches the pattern but names no real day, such as 31/4/2001, fails in
    // TryEncodeDate and gets the same error as text that does not match.
    if (!m.hasMatch() || !TryEncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), value))
        throw ConvertError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return value;
}

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

// Either the installed clock or the system clock; Now, Date and Time all read through here.
const Clock &Clock::current() { return g_clock ? *g_clock : systemClock(); }

void Clock::install(const Clock *clock) { g_clock = clock; }

// One reading of the clock, so the day part and the fraction come from the same instant.
TDateTime Now() { return FromQDateTime(Clock::current().now()); }
TDateTime Date() { return FromQDate(Clock::current().now().date()); }
TDateTime Time() { return FromQTime(Clock::current().now().time()); }

} // namespace avisora
