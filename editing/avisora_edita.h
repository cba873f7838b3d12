// The edit and delete window "Alterar / Excluir Lembretes" (formEditLembretes).
//
// Pages through the stored reminders one at a time on DataModule1->tableLembretes,
// which it keeps open while it is shown. The text and the repetition are bound
// controls on the current reminder; the date and time are a date-time group that the
// load fills from the current reminder and GravaLembrete writes back. There is no
// save button: every change is written back while the user works and at closing.
//
// Write-back (GravaLembrete), and who asks for it:
//   - every change of a date or time field while Carregado (hour, minute and year as
//     well as day and month): one write per user step, when the step's cascade of
//     rules has settled, never while a field holds a sentinel;
//   - focus leaving the memo while Carregado; a repetition chosen (always);
//     the window closing while Carregado.
// Before it writes, the window re-reads the reminder from the file (Table::refresh),
// keeping only its own unposted text and repetition, so that a change another
// window made meanwhile (a reminder window marking, moving or deleting it) is
// neither undone nor brought back: a reminder that is no longer where it was is not
// written, and the reminder now current is shown instead. A post the engine refuses
// is cancelled and reported in the standard error box; the window stays usable.
//
// Activation re-reads the current reminder the same way, then runs the load; a re-read
// that leaves the text as shown leaves the memo alone (caret, selection, scroll, undo).
// Data and Hora are written only after a date or time field changed since the load:
// a reminder only shown (a year outside the fields' range, a time with seconds) is
// never rewritten.
//
// The repetition drop-down ends with "Personalizada…" (code 6): choosing it opens the
// window "Repetição personalizada" on the reminder's rule; "&OK" writes the rule (Rule,
// the Anchor cleared) with the code and moves the date and time to the rule's first
// occurrence from the ones shown; "Cancelar" writes nothing. The sentence of the
// current reminder's rule shows in labelRegra under the drop-down.
#pragma once

#include "platform/application.h"
#include "platform/core/datetime.h"

class QLabel;

namespace avisora {

class DBLookupComboBox;
class DBMemo;
class DBNavigator;
class DateTimeGroup;
class GradBtn;
class RepetitionChoice;
class SpinEdit;
class Table;
class TformProcuraLembretes;

class TformEditLembretes : public Form {
    Q_OBJECT
public:
    explicit TformEditLembretes(QWidget *owner = nullptr);
    ~TformEditLembretes() override;

    // The search window that "&Procurar" shows; created after this window at start.
    void setSearchWindow(TformProcuraLembretes *search) { m_busca = search; }
    TformProcuraLembretes *searchWindow() const { return m_busca; }

    // The five fields hold the current reminder's date and time: their changes may be
    // written back. Cleared at the start of the load, set at its end.
    bool Carregado = false;
    // A key is held down in the memo: its changes come from typing, not from a new row.
    bool Digitando = false;

    QLabel *Image1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLabel *labelHoje;
    DBMemo *dbmemoLembrete;
    SpinEdit *spinDia, *spinMes, *spinAno, *spinHora, *spinMinuto;
    DBLookupComboBox *DBLookupComboBox1;
    QLabel *labelRegra; // the sentence of the current reminder's own rule
    RepetitionChoice *repeticao;
    DBNavigator *DBNavigator1;
    GradBtn *buttonExcluir, *buttonProcurar, *buttonFechar;

    DateTimeGroup *group() const { return m_grupo; }

    // The load: the group takes the current reminder's date and time (now, when the
    // table is empty or closed), "&Excluir" and "&Procurar" follow the table.
    void dbmemoLembreteChange();
    // The write-back of the date and time shown (and of the pending text and
    // repetition) into the current reminder.
    void GravaLembrete();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    void createControls();
    void dbmemoLembreteExit();
    void dbmemoLembreteKeyDown(int key);
    void dbmemoLembreteKeyUp(int key);
    void DBLookupComboBox1Click();
    // "Personalizada…" chosen: the rule window; true when a rule was put into the row.
    bool escolheRegra();
    void buttonExcluirClick();
    void buttonProcurarClick();
    void buttonFecharClick();

    // A field's rule asked for the write-back; deferred to the end of the user's step.
    void pedeGravacao();
    void campoMudando();
    void campoMudou();
    // Re-reads the current reminder from the file, keeping this window's unposted
    // text and repetition. False when it is no longer there (deleted, or moved to
    // another date or time by another window): another reminder is then current.
    bool releLembrete();

    Table *tabela() const;

    TformProcuraLembretes *m_busca = nullptr;
    DateTimeGroup *m_grupo = nullptr;
    // Nesting depth of field changes (a rule sets other fields, which run theirs).
    int m_profundidade = 0;
    bool m_gravacaoPendente = false;
    // A date or time field changed since the load (by the user, or by a rule after
    // such a change): only then are Data and Hora written back.
    bool m_camposMudados = false;
    // Set while the window itself moves or re-reads the table: the load waits.
    bool m_relendo = false;
    // A rule was just chosen: once written, the date moves to its first occurrence.
    bool m_moveParaRegra = false;
};

} // namespace avisora
