// Date-time values: days since 30 December 1899, the time of day as the fraction.
//
// 1 January 2001 08:30 is 36892.3541666...; a pure date has a zero fraction, a pure
// time a zero day part. Calendar arithmetic is QDate's; this file only converts.
// Nothing in the program reads the system clock but Clock::now(): tests install a
// fake one (tests/support/core/fake_clock.h).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace avisora {

using TDateTime = double;

// Day 0 of the date-time values.
inline const QDate kEpoch{1899, 12, 30};

// Raises ConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second = 0, int msec = 0);
// The "try" forms report an impossible value by returning false and leave out untouched.
bool TryEncodeDate(int year, int month, int day, TDateTime &out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &out);

void DecodeDate(TDateTime value, int &year, int &month, int &day);
// The time of day to the millisecond (rounded, so 0.3541666... is 08:30:00.000).
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);

TDateTime DateOf(TDateTime value); // whole days
TDateTime TimeOf(TDateTime value); // fraction only

QDate ToQDate(TDateTime value);
QTime ToQTime(TDateTime value);
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDate(const QDate &date);
TDateTime FromQTime(const QTime &time);
TDateTime FromQDateTime(const QDateTime &dt);

// The process-wide date separator ("/" unless the locale uses another) and the
// day-month-year short date format built from it ("dd/MM/yyyy" in Qt's notation).
QChar DateSeparator();
QString ShortDateFormat();
QString LongTimeFormat(); // "hh:mm:ss"
QString FormatDate(TDateTime value);     // in ShortDateFormat
QString FormatTime(TDateTime value);     // in LongTimeFormat
// Reads a day-month-year text with DateSeparator(), numbers with or without leading
// zeros ("9/7/2001"); raises ConvertError "'29/2/2023' não é uma data válida".
TDateTime StrToDate(const QString &text);

// The clock. The default reads the system time; tests replace it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;

    static const Clock &current();
    static void install(const Clock *clock); // nullptr restores the system clock
};

TDateTime Now();  // Clock::current().now() as a date-time value
TDateTime Date(); // today, zero fraction
TDateTime Time(); // the time of day, zero day part

} // namespace avisora
