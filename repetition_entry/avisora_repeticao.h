// The window "Repetição personalizada": a reminder's own repetition rule, chosen.
//
//   A cada [N] [dias | semanas | meses | anos] [de <mês>, for years]
//   weeks:            the week days, "Dom" .. "Sáb" (at least one)
//   months and years: "No dia" [d]  |  "Na"/"No" [primeira .. última] [segunda-feira ..]
//                     |  "No último dia do mês"
//   "Termina":        "Nunca"  |  "Em" [date]  |  "Após" [N] "vezes"
//   the rule read back as a sentence, as the choices change, or why it cannot be
//   "&OK" (disabled while the choices make no rule)   "Cancelar"
//
// A thin window over reminders/custom_rule: the choices are a CustomRule, whose text is
// the result. Opened by the repetition drop-downs (repetition_entry/repetition_choice.h)
// with the reminder's rule and the date and time it starts on; a rule the choices
// cannot say (an imported one) opens on the defaults of that day, with its sentence
// shown as the rule now kept until "&OK" replaces it. Ends with "&OK" (result OK) or
// "Cancelar", Escape or the close box (Cancel).
#pragma once

#include "platform/application.h"
#include "reminders/custom_rule.h"

#include <QDateTime>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace avisora {

class GradBtn;

class TformRepeticao : public Form {
    Q_OBJECT
public:
    explicit TformRepeticao(QWidget *owner = nullptr);
    ~TformRepeticao() override;

    static QString titulo(); // "Repetição personalizada"

    // Opens on rrule's choices for a reminder starting at start; an empty rrule, or one
    // the choices cannot say, opens on customRuleFrom(start).
    void setRule(const QString &rrule, const QDateTime &start);
    // The choices shown, and their rule (what "&OK" gives): the rule the window was
    // opened with while the choices cannot say it and the user changed nothing.
    CustomRule choices() const;
    QString rule() const;
    // Why the choices make no rule (empty when they do): OK is disabled meanwhile.
    QString problem() const;

    QLabel *labelACada;
    QSpinBox *spinIntervalo;
    QComboBox *comboUnidade;   // "dia(s)", "semana(s)", "mês(es)", "ano(s)"
    QLabel *labelDoMes;        // "de", before the month of a yearly rule
    QComboBox *comboMes;       // "janeiro" .. "dezembro"
    QGroupBox *groupSemana;    // "Nos dias"
    QList<QCheckBox *> checkDias; // Sunday first: "Dom" .. "Sáb"
    QGroupBox *groupDia;       // "No mês"
    QRadioButton *radioDia, *radioSemana, *radioUltimo;
    QSpinBox *spinDia;
    QComboBox *comboPosicao;   // "primeira" .. "quarta", "última" (agreeing with the week day)
    QComboBox *comboDiaSemana; // "segunda-feira" .. "domingo"
    QGroupBox *groupFim;       // "Termina"
    QRadioButton *radioNunca, *radioEm, *radioApos;
    QDateEdit *dateAte;
    QSpinBox *spinVezes;
    QLabel *labelVezes;        // "vezes"
    QLabel *labelFrase;        // the sentence, or the problem
    GradBtn *buttonOk;         // "&OK"
    GradBtn *buttonCancelar;   // "Cancelar"

protected:
    void FormShow() override;
    void reject() override; // Escape, the close box: "Cancelar"

private:
    void createControls();
    void placeControls();
    void showChoices(const CustomRule &rule);
    void choicesChanged();
    void unitWords();
    void positionWords();

    QDateTime m_start;
    QString m_kept;       // the rule the window was opened with, when the choices cannot say it
    bool m_showing = false; // showChoices at work: the controls' signals wait
};

} // namespace avisora
