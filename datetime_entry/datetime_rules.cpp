// Date-time entry group: the change rules of the linked day, month, year, hour and
// minute fields.
//
// The group behaves like one counter of minutes (of days, in a date-only group) that
// never leaves 1 January 1999 00:00 .. 31 December 2050 23:59 and never shows a day
// the month lacks. Every field but the year has a sentinel one step beyond each end
// of its range (day 0 and last day + 1, month 0 and 13, hour -1 and 24, minute -1
// and 60); the spin field's own bounds are those sentinels, so a step can reach one.
// The field's rule then carries the step into the neighbour and brings the field
// back. The year's bounds are 1999 and 2050 themselves: a step beyond them is
// clamped by the spin field and runs nothing.
//
// How the rules run: a spin field notifies synchronously inside setValue() whenever
// its shown value changes, so a rule that sets a field runs that field's rule nested,
// to its end, before it goes on; a rule may even run inside itself (the month rule
// sets the month). Each rule therefore reads the fields afresh after every set and
// holds nothing of its own between runs. "Last day" is always the day field's
// MaxValue - 1 at the moment it is read.
//
//   day = last day + 1   December 2050: day := last day; else day := 1, month + 1
//   day = 0              January 1999:  day := 1; else day := last day (of the month
//                        shown), month - 1, day := the new last day
//   then the holiday label.
//   month = 13           2050: month := 12; else month := 1, year + 1
//   month = 0            1999: month := 1;  else month := 12, year - 1
//   then the last-day computation, the day clamp, the holiday label.
//   year (any change)    the last-day computation, the day clamp, the write-back
//                        request, the holiday label.
//   hour = 24            31 December 2050: hour := 23; else day + 1, hour := 0
//   hour = -1            1 January 1999: hour := 0;    else day - 1, hour := 23
//   minute = 60          31 December 2050 23 h: minute := 59; else hour + 1, minute := 0
//   minute = -1          1 January 1999 0 h: minute := 0;      else hour - 1, minute := 59
//   the hour and minute rules end with the write-back request; they refresh no
//   label themselves (a day they move refreshes it through the day rule).
//
// Last-day computation: the first of 31, 30, 29, 28 that makes an existing date with
// the shown year and month (27 should none); the day's MaxValue becomes that + 1
// (a bound write: it neither clamps nor notifies). Day clamp: a day at or above
// MaxValue is set to MaxValue - 1.
//
// Worked cascades:
//  1. 31 December 2024 23:59, minute up: minute 60; hour := 24, whose rule sets
//     day := 32 (December's sentinel), whose rule sets day := 1 and month := 13,
//     whose rule sets month := 1 and year := 2025; the rules unwind; hour := 0;
//     minute := 0. Result 1 January 2025 00:00.
//  2. 1 March 2024 00:00, minute down: hour := -1, whose rule sets day := 0, whose
//     rule sets day := 31, month := 2 (its rule finds last day 29 and clamps the day
//     to 29), then day := 29; hour := 23; minute := 59. Result 29 February 2024 23:59.
//  3. 1 April 2024, day down: day := 30, month := 3 (last day 31, no clamp),
//     day := 31. Result 31 March 2024.
//  4. 31 March 2024, month up: April's last day is 30; the day is clamped to 30.
//  5. 29 February 2024, year up: February 2025's last day is 28; the day is clamped
//     to 28.
//  6. 31 December 2050 23:59, minute up: the minute comes back to 59, nothing else
//     moves. 1 January 1999 00:00, minute down: the minute comes back to 0.
//
// Holiday label: the day, DateSeparator(), the month, DateSeparator(), the year, in
// decimal without leading zeros ("5/3/2024"), handed to MostraFeriado with the
// window's label. A date-only group (the search window) has no label. While rules
// run a field may hold a sentinel; the label is only refreshed at the ends of the
// day, month and year rules, when their own fields are back in range.
//
// The windows' hooks: writeBack (the edit window) is requested at the end of the
// hour and minute rules and in the year rule after the clamp; dayMonthWriteBack at
// the end of the day and month rules. Both also fire for nested runs, while other
// fields may still hold a sentinel: the window's write-back checks holdsSentinel()
// and the outermost rule requests it again with the settled values.
#include "datetime_entry/datetime_rules.h"

#include "settings/avisora_configdados.h"

#include <QLabel>

namespace avisora {

namespace {

// The span of the group.
constexpr int kFirstYear = 1999;
constexpr int kLastYear = 2050;

bool isDate(int year, int month, int day) { return QDate::isValid(year, month, day); }

// The last-day computation's tries: 31, 30, 29, 28, else 27.
int lastDayOf(int year, int month)
{
    for (int d = 31; d >= 28; --d)
        if (isDate(year, month, d))
            return d;
    return 27;
}

void setBounds(SpinEdit *field, int min, int max, int start)
{
    field->setMinValue(min);
    field->setMaxValue(max);
    field->setValue(start);
}

} // namespace

void DateTimeGroup::nameFields(const QString &context)
{
    const std::pair<SpinEdit *, const char *> fields[] = {
        {m_dia, "Dia"}, {m_mes, "Mês"}, {m_ano, "Ano"}, {m_hora, "Hora"}, {m_minuto, "Minuto"}};
    for (const auto &[field, name] : fields)
        if (field)
            field->setAccessibleName(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name), context));
}

DateTimeGroup::DateTimeGroup(SpinEdit *dia, SpinEdit *mes, SpinEdit *ano, SpinEdit *hora,
                             SpinEdit *minuto, QLabel *labelHoje, QObject *parent)
    : QObject(parent), m_dia(dia), m_mes(mes), m_ano(ano), m_hora(hora), m_minuto(minuto),
      m_label(labelHoje)
{
    Q_ASSERT(dia && mes && ano);
    Q_ASSERT((hora == nullptr) == (minuto == nullptr));

    // Starting values, before any rule is connected: 1 January 1999 23:59, the day's
    // sentinel one above January's last day.
    setBounds(m_dia, 0, 32, 1);
    setBounds(m_mes, 0, 13, 1);
    setBounds(m_ano, kFirstYear, kLastYear, kFirstYear);
    if (m_hora) {
        setBounds(m_hora, -1, 24, 23);
        setBounds(m_minuto, -1, 60, 59);
    }

    connect(m_dia, &SpinEdit::changed, this, &DateTimeGroup::spinDiaChange);
    connect(m_mes, &SpinEdit::changed, this, &DateTimeGroup::spinMesChange);
    connect(m_ano, &SpinEdit::changed, this, &DateTimeGroup::spinAnoChange);
    if (m_hora) {
        connect(m_hora, &SpinEdit::changed, this, &DateTimeGroup::spinHoraChange);
        connect(m_minuto, &SpinEdit::changed, this, &DateTimeGroup::spinMinutoChange);
    }
    for (SpinEdit *field : {m_dia, m_mes, m_ano, m_hora, m_minuto})
        if (field)
            connect(field, &SpinEdit::keyDown, this, &DateTimeGroup::spinKeyDown);
}

void DateTimeGroup::setDateTime(TDateTime value)
{
    setDate(value);
    if (!m_hora)
        return;
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(value, hour, minute, second, msec);
    m_hora->setValue(hour);
    m_minuto->setValue(minute);
}

void DateTimeGroup::setDate(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    // A stored year outside the span shows as the nearer end of it; a 29 February
    // that the shown year lacks becomes the 28th, so the day set below is never the
    // sentinel (which would carry into March).
    year = qBound(kFirstYear, year, kLastYear);
    day = qMin(day, lastDayOf(year, month));

    const int shownYear = m_ano->value(), shownMonth = m_mes->value(), shownDay = m_dia->value();
    m_ano->setValue(year);
    m_mes->setValue(month);
    m_dia->setValue(day);
    // Each set runs its rule only when the value changes; when none did, no rule
    // refreshed the label, which must still match the date shown.
    if (m_ano->value() == shownYear && m_mes->value() == shownMonth && m_dia->value() == shownDay)
        refreshLabel();
}

TDateTime DateTimeGroup::date() const
{
    return EncodeDate(m_ano->value(), m_mes->value(), m_dia->value());
}

TDateTime DateTimeGroup::time() const
{
    if (!m_hora)
        return 0;
    return EncodeTime(m_hora->value(), m_minuto->value(), 0, 0);
}

bool DateTimeGroup::holdsSentinel() const
{
    const int dia = m_dia->value(), mes = m_mes->value();
    if (dia <= 0 || dia >= m_dia->maxValue() || mes <= 0 || mes >= m_mes->maxValue())
        return true;
    if (m_hora) {
        const int hora = m_hora->value(), minuto = m_minuto->value();
        if (hora < 0 || hora >= m_hora->maxValue() || minuto < 0 || minuto >= m_minuto->maxValue())
            return true;
    }
    return false;
}

void DateTimeGroup::refreshLabel()
{
    if (!m_label)
        return;
    const QString sep(DateSeparator());
    const QString text = QString::number(m_dia->value()) + sep + QString::number(m_mes->value()) + sep
                         + QString::number(m_ano->value());
    MostraFeriado(text, m_label);
}

void DateTimeGroup::spinDiaChange()
{
    const int dia = m_dia->value();
    if (dia == m_dia->maxValue()) {
        if (m_ano->value() < m_ano->maxValue() || m_mes->value() < m_mes->maxValue() - 1) {
            m_dia->setValue(1);
            m_mes->setValue(m_mes->value() + 1);
        } else {
            m_dia->setValue(m_dia->maxValue() - 1);
        }
    } else if (dia == 0) {
        if (m_ano->value() > m_ano->minValue() || m_mes->value() > 1) {
            m_dia->setValue(m_dia->maxValue() - 1);
            m_mes->setValue(m_mes->value() - 1);
            m_dia->setValue(m_dia->maxValue() - 1);
        } else {
            m_dia->setValue(1);
        }
    }
    refreshLabel();
    if (dayMonthWriteBack)
        dayMonthWriteBack();
}

void DateTimeGroup::spinMesChange()
{
    const int mes = m_mes->value();
    if (mes == m_mes->maxValue()) {
        if (m_ano->value() < m_ano->maxValue()) {
            m_mes->setValue(1);
            m_ano->setValue(m_ano->value() + 1);
        } else {
            m_mes->setValue(m_mes->maxValue() - 1);
        }
    } else if (mes == 0) {
        if (m_ano->value() > m_ano->minValue()) {
            m_mes->setValue(m_mes->maxValue() - 1);
            m_ano->setValue(m_ano->value() - 1);
        } else {
            m_mes->setValue(1);
        }
    }
    lastDay();
    dayClamp();
    refreshLabel();
    if (dayMonthWriteBack)
        dayMonthWriteBack();
}

void DateTimeGroup::spinAnoChange()
{
    lastDay();
    dayClamp();
    if (writeBack)
        writeBack();
    refreshLabel();
}

void DateTimeGroup::spinHoraChange()
{
    const int hora = m_hora->value();
    if (hora == m_hora->maxValue()) {
        if (m_ano->value() < m_ano->maxValue() || m_mes->value() < m_mes->maxValue() - 1
            || m_dia->value() < m_dia->maxValue() - 1) {
            m_dia->setValue(m_dia->value() + 1);
            m_hora->setValue(0);
        } else {
            m_hora->setValue(m_hora->maxValue() - 1);
        }
    } else if (hora == -1) {
        if (m_ano->value() > m_ano->minValue() || m_mes->value() > 1 || m_dia->value() > 1) {
            m_dia->setValue(m_dia->value() - 1);
            m_hora->setValue(m_hora->maxValue() - 1);
        } else {
            m_hora->setValue(0);
        }
    }
    if (writeBack)
        writeBack();
}

void DateTimeGroup::spinMinutoChange()
{
    const int minuto = m_minuto->value();
    if (minuto == m_minuto->maxValue()) {
        if (m_ano->value() < m_ano->maxValue() || m_mes->value() < m_mes->maxValue() - 1
            || m_dia->value() < m_dia->maxValue() - 1 || m_hora->value() < m_hora->maxValue() - 1) {
            m_hora->setValue(m_hora->value() + 1);
            m_minuto->setValue(0);
        } else {
            m_minuto->setValue(m_minuto->maxValue() - 1);
        }
    } else if (minuto == -1) {
        if (m_ano->value() > m_ano->minValue() || m_mes->value() > 1 || m_dia->value() > 1
            || m_hora->value() > 0) {
            m_hora->setValue(m_hora->value() - 1);
            m_minuto->setValue(m_minuto->maxValue() - 1);
        } else {
            m_minuto->setValue(0);
        }
    }
    if (writeBack)
        writeBack();
}

void DateTimeGroup::spinKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    // No key reaches a field's text: the value moves only by its step buttons and
    // the Up and Down keys, which the spin field acts on before this handler.
    key = 0;
}

void DateTimeGroup::lastDay()
{
    m_dia->setMaxValue(lastDayOf(m_ano->value(), m_mes->value()) + 1);
}

void DateTimeGroup::dayClamp()
{
    if (m_dia->value() >= m_dia->maxValue())
        m_dia->setValue(m_dia->maxValue() - 1);
}

} // namespace avisora

#include "moc_datetime_rules.cpp"
