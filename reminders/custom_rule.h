// The choices of the "Repetição personalizada" window as a value, and the rule they
// make: every N days, weeks, months or years; for weeks the week days; for months and
// years the day of the month, the month's last day or the nth week day; the end.
//
// The rule is RRULE value text over the reminder's local wall times
// (reminders/recurrence.h); the window shows and edits a CustomRule, this file turns
// it into that text and back. Worked examples (the reminder on 17/12/2026, a Thursday):
//
//   every 2 weeks, Monday and Wednesday, until 30/06/2027
//                                  -> FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630T235959
//   every month, second Tuesday    -> FREQ=MONTHLY;BYDAY=2TU
//   every month, last Friday, 6 times
//                                  -> FREQ=MONTHLY;BYDAY=-1FR;COUNT=6
//   every month, the last day      -> FREQ=MONTHLY;BYMONTHDAY=-1
//   every 3 days                   -> FREQ=DAILY;INTERVAL=3
//   every year, 10 June            -> FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=10
//
// Case study, a day the month lacks: "every month on the 30th" lands on the month's
// last day when the month is shorter and comes back to the 30th, as the plain
// "Mensal" does (BYMONTHDAY=28,29,30;BYSETPOS=-1), rather than skipping February, which
// is what a bare BYMONTHDAY=30 means to every calendar. The 31st is the month's last
// day itself (BYMONTHDAY=-1), and 29 February every year is the 28th in common years.
// So the day 31 reads back as "the last day": the same rule.
//
// An UNTIL is the whole of its day (T235959, local time); the window names a date.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace avisora {

struct CustomRule {
    enum class Unit { Days, Weeks, Months, Years };
    // How a month (of a monthly or yearly rule) chooses its day.
    enum class MonthDay { Day, LastDay, Weekday };
    enum class End { Never, OnDate, AfterCount };

    Unit unit = Unit::Weeks;
    int interval = 1;            // 1..kMaxInterval: every `interval` units
    QList<int> weekdays;         // weeks: Qt::DayOfWeek, 1 Monday .. 7 Sunday, ascending
    MonthDay monthDay = MonthDay::Day;
    int day = 1;                 // MonthDay::Day: 1..31
    int position = 1;            // MonthDay::Weekday: 1..4, or -1 for the last
    int weekday = Qt::Monday;    // MonthDay::Weekday: Qt::DayOfWeek
    int month = 1;               // years: 1..12
    End end = End::Never;
    QDate until;                 // End::OnDate: the last day
    int count = 10;              // End::AfterCount: 1..kMaxCount occurrences

    bool operator==(const CustomRule &) const = default;
};

inline constexpr int kMaxInterval = 999;
inline constexpr int kMaxCount = 999;

// The choices a reminder on `start` begins with: every week on its week day, its day
// of the month, its week day's place in the month (the fifth is "the last"), its month,
// ending never; should the user pick an end, on the day a year later (at most
// 31/12/2050) or after 10 times.
CustomRule customRuleFrom(const QDate &start);

// The RRULE value text of rule (the examples above). The parts of other units are
// left out: a weekly rule says nothing of the month's day.
QString customRuleText(const CustomRule &rule);

// The choices that make rrule, for a reminder on start (what the rule leaves to its
// start, FREQ=WEEKLY with no BYDAY, FREQ=MONTHLY with no day, is taken from start);
// nothing when the window's choices cannot say it (hourly rules, several months, two
// nth week days, BYSETPOS other than the month-end forms, BYYEARDAY, BYWEEKNO, BYHOUR,
// text libical does not read, ...). customRuleText of the result means the same rule.
std::optional<CustomRule> customRuleOf(const QString &rrule, const QDate &start);

// Why rule cannot be a reminder's repetition starting at start, in Portuguese for the
// window (empty when it can): no week day marked, an end before the reminder, a day
// the chosen month never has, no occurrence from start up to 2050.
QString customRuleProblem(const CustomRule &rule, const QDateTime &start);

// Days in month of a leap year: the largest day a yearly rule may name (29 February).
int longestMonth(int month);

} // namespace avisora
