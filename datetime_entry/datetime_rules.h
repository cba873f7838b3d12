// Date-time entry group: the linked day, month, year, hour and minute fields.
// (The header of the implementation explains the rules with worked cascades.)
#pragma once

#include "platform/core/datetime.h"
#include "platform/spin_edit.h"

#include <QObject>
#include <functional>

class QLabel;

namespace avisora {

class DateTimeGroup : public QObject {
    Q_OBJECT
public:
    // hora and minuto are null for a date-only group; labelHoje null for no label.
    // Sets the fields' bounds and starting values (1/1/1999 23:59, day bound 32)
    // and connects each field's change to its rule and its keys to spinKeyDown.
    DateTimeGroup(SpinEdit *dia, SpinEdit *mes, SpinEdit *ano, SpinEdit *hora, SpinEdit *minuto,
                  QLabel *labelHoje, QObject *parent = nullptr);

    // The edit window's write-back, requested at the end of the hour, minute and
    // year rules (the year rule: after its clamp, before its label refresh).
    std::function<void()> writeBack;
    // Requested at the end of the day and month rules (the edit window's mend).
    std::function<void()> dayMonthWriteBack;

    // Sets year, month, day, hour, minute in this order; each set runs its rule only
    // when the value changes. Years outside 1999..2050 show as the nearer bound.
    void setDateTime(TDateTime value);
    void setDate(TDateTime value);
    TDateTime date() const; // EncodeDate(ano, mes, dia)
    TDateTime time() const; // EncodeTime(hora, minuto, 0, 0); 0 for date-only
    bool holdsSentinel() const;
    // The label for the date shown (used before any rule has run).
    void refreshLabel();
    // Names the fields for screen readers: "Dia", "Mês", "Ano", "Hora", "Minuto", each
    // with the group's place in its window ("Dia (Alarme)").
    void nameFields(const QString &context);

    // The rules, run by the fields' change notifications.
    void spinDiaChange();
    void spinMesChange();
    void spinAnoChange();
    void spinHoraChange();
    void spinMinutoChange();
    // The shared key handler: discards every key.
    static void spinKeyDown(int &key, Qt::KeyboardModifiers modifiers);

    SpinEdit *dia() const { return m_dia; }
    SpinEdit *mes() const { return m_mes; }
    SpinEdit *ano() const { return m_ano; }
    SpinEdit *hora() const { return m_hora; }
    SpinEdit *minuto() const { return m_minuto; }

private:
    void lastDay();
    void dayClamp();
    SpinEdit *m_dia, *m_mes, *m_ano, *m_hora, *m_minuto;
    QLabel *m_label;
};

} // namespace avisora
