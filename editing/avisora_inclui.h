// The new-reminder window "Novo Lembrete": text, date and time, repetition, "&OK".
//
// Created once at program start and shown modally any number of times. Every showing
// starts from now (seconds dropped), "Sem repetição" and an empty text. Escape ends it
// as "Cancelar" does (the other windows keep Escape for nothing). "&OK" adds one
// row to the reminder table and always ends the window with the result OK; an empty
// memo (no line at all) stores nothing. A memo holding only spaces or line breaks is
// text and is stored.
//
// The row is added through a cursor of the window's own (TDataModule1::newLembretesCursor),
// so the edit window's open DataModule1->tableLembretes is never closed or moved. A post
// the engine refuses is cancelled, the error shown in the standard error box, and the
// window still ends: no half-made row stays behind.
//
// The drop-down's last item "Personalizada…" opens the window "Repetição personalizada"
// (repetition_entry/repetition_choice.h); the rule chosen is shown by its sentence in
// labelRegra under the drop-down, the date and time move to its first occurrence from
// the ones shown, and "&OK" stores it (Repeticao 6, the rule in Rule).
#pragma once

#include "platform/application.h"

#include <memory>

class QComboBox;
class QLabel;

namespace avisora {

class DataSource;
class DateTimeGroup;
class RepetitionChoice;
class DBMemo;
class GradBtn;
class Memo;
class SpinEdit;
class Table;

class TformIncluiLembretes : public Form {
    Q_OBJECT
public:
    explicit TformIncluiLembretes(QWidget *owner = nullptr);
    ~TformIncluiLembretes() override;

    // The repetition items; the stored code is the item's index + 1.
    static const QStringList kRepeticoes;
    static constexpr int kMaxTexto = 1023;

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLabel *labelHoje;
    Memo *memoLembrete;
    SpinEdit *spinDia, *spinMes, *spinAno, *spinHora, *spinMinuto;
    DBMemo *DBMemoLembrete; // hidden; bound to Lembrete of the window's own cursor
    GradBtn *GradBtn2;      // "&OK"
    GradBtn *GradBtn3;      // "Cancelar"
    QComboBox *comboRepeticao;
    QLabel *labelRegra;     // the sentence of the rule chosen with "Personalizada…"
    RepetitionChoice *repeticao;
    DateTimeGroup *grupo;

    void buttonOkClick();
    void GradBtn3Click();

protected:
    void FormShow() override;
    void FormActivate() override;
    void reject() override; // Escape: "Cancelar"

private:
    void createControls();
    void placeControls();
    void gravaLembrete();

    std::unique_ptr<Table> m_lembretes; // the window's own cursor on the reminder table
    DataSource *m_dataLembretes;
};

} // namespace avisora
