// The repetition drop-down of the reminder, new-reminder and edit windows, with its
// item "Personalizada…" (code 6, the reminder's own rule) and the rule's sentence in
// a label under it.
//
// Choosing "Personalizada…" opens the window "Repetição personalizada" on the rule
// shown (or on the defaults of the reminder's day): "&OK" makes its rule the one shown,
// with its sentence, and the item stays chosen; "Cancelar" puts the drop-down back on
// the item it showed before, rule and sentence as they were. Choosing it again opens
// the window on the rule chosen. Another item hides the sentence; the rule is kept
// in case "Personalizada…" is chosen again.
//
// A plain drop-down (items in code order, item i = code i + 1) gets the item appended
// and its choices watched here. The edit window's bound drop-down lists its own items
// and asks pickRule() itself before it writes a choice (platform/db_controls.h).
//
// Rule text: the RRULE value, kept with the exclusions (EXDATE) of the stored Rule
// column for as long as the rule is the stored one; a rule chosen in the window that
// means the stored one (the same choices) keeps the stored text as it is.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;

namespace avisora {

class TformRepeticao;

class RepetitionChoice : public QObject {
    Q_OBJECT
public:
    static constexpr int kCustomCode = 6;
    static QString customItem(); // "Personalizada…"

    // start: the date and time the reminder would start on now (the window's fields).
    // plainItems: combo's items are the codes in order; the item is appended and the
    // choices are watched. sentence: the label under the drop-down.
    RepetitionChoice(QComboBox *combo, QLabel *sentence, std::function<QDateTime()> start, bool plainItems);
    ~RepetitionChoice() override;

    // A reminder's repetition as stored: code (6 shows "Personalizada…" and the sentence
    // of ruleColumn's rule), its Rule column.
    void show(int code, const QString &ruleColumn);
    // The code of the item shown: 1..6, 0 for none.
    int code() const;
    // The Rule column of the rule shown (meaningful for code 6).
    QString ruleColumn() const { return m_column; }
    // The rule differs from the one given to show().
    bool ruleChanged() const { return m_column != m_storedColumn; }

    // Opens the window on the rule shown; true when it ended with "&OK" (the rule shown
    // is then its rule, and ruleChosen was emitted), false when cancelled or when the
    // window that owns the drop-down went away meanwhile (nothing changed).
    bool pickRule();
    // The first occurrence of the rule shown at or after start() (invalid when none):
    // where a window moves its date and time once a rule is chosen.
    QDateTime firstOccurrence() const;

    TformRepeticao *ruleWindow(); // made at its first use

signals:
    void ruleChosen();

private:
    void activated(int index);
    void showSentence();
    int customIndex() const;

    QComboBox *m_combo;
    QLabel *m_sentence;
    std::function<QDateTime()> m_start;
    bool m_plain;
    int m_previous = -1;        // the item shown before "Personalizada…" was chosen
    QString m_column;           // the Rule column of the rule shown
    QString m_storedColumn;     // as show() gave it
    QPointer<TformRepeticao> m_window;
};

} // namespace avisora
