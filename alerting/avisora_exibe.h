// The reminder window "Lembrete": one due reminder, to transfer, step or delete.
//
// The due check creates one window per due reminder, owned by the main window (which
// destroys those still open when it goes) but transient for none of its windows, sets
// DataLembrete, HoraLembrete, RepeticaoLembrete and CodigoLembrete, fills memoLembrete
// (setStoredText) and shows it modelessly; it may then move it (cascade). The window
// frees itself when it closes.
//
// The triple (DataLembrete, HoraLembrete, CodigoLembrete) is the window's key of its
// stored row. Whenever the window writes a new Data or Hora it first puts the value
// into its own field, so the key keeps matching the row; when the engine refuses that
// post the old key is put back, because the row kept its old values.
//
//   FormShow      fields and drop-down from the four values, the memo in the user's
//                 colours (again at every activation); the row marked Exibindo
//                 = true (a failure is reported in the standard error box; the window
//                 still shows, unmarked)
//   "&OK"         Data, Hora from the fields, Repeticao = item + 1 (0 for none),
//                 Lembrete = the memo's text with CR LF line breaks; the window closes
//                 (the item "Personalizada…": the rule shown, as chosen in the window
//                 "Repetição personalizada" or as stored)
//   "&Excluir"    after "Deseja realmente excluir este lembrete?": the item "Sem
//                 repetição" deletes the row; any other item (or none) moves Data one
//                 step by the stored code, or by the item's when the stored code is no
//                 repetition (alerting/passo_lembrete.h), and writes only Data
//   FormClose     however the window closes: Exibindo = false under the current key;
//                 when no row has the three values any more (its date changed
//                 elsewhere) the mark is cleared by Codigo alone; the window is freed
//
// Both buttons run their step through executa() and alerting/passo_lembrete.h, on a
// cursor of the window's own (TDataModule1::newLembretesCursor), so the edit window's
// open DataModule1->tableLembretes is never closed or moved. A post the engine refuses
// is cancelled, so nothing stays half-edited; its error is shown in the standard error
// box after the step (queued: never inside the show or close handling) and the window
// stays open with what the user typed, to try again.
//
// The window's message boxes run nested message loops in which the program may go
// to the tray and close the window; a window closed while its box waits does nothing
// more when the box ends, and is freed only then (platform/application.h, OwnerHold).
//
// The window appears on top without taking the keyboard from the window the user is
// typing in; a click or Alt+Tab activates it.
//
// A reminder window that appears while a modal window of the program waits (the due
// check runs in the nested loops of modal windows and message boxes) joins that modal
// window as a transient child, so it can be used at once and stays above it; windows
// shown modally after it block it as usual. Otherwise it is transient for no window,
// so a minimised main window never takes it off the screen.
//
// "Adiar" (snooze): a right click outside the memo, or the context-menu key, opens the
// menu "Adiar" ("5 minutos" ... "Amanhã neste horário"); Alt+1..Alt+6 do the same. The
// menu is made at the first of those requests: a menu is a top-level widget, and Qt
// walks every top-level widget at each activation of any window, so the 500 windows of
// one check would each pay for 500 menus nobody opened. The entries and their keys are
// the window's from the start. An
// entry puts now plus its time (seconds dropped) into the date-time fields and runs
// "&OK", so it writes and fails exactly as "&OK" does. A time past 31/12/2050 23:59 is
// refused with a notice, and the window stays open.
#pragma once

#include "alerting/passo_lembrete.h"
#include "platform/application.h"
#include "platform/core/datetime.h"

#include <QMetaObject>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QWindow;

namespace avisora {

class DataSource;
class DateTimeGroup;
class RepetitionChoice;
class DBMemo;
class GradBtn;
class Memo;
class SpinEdit;
class Table;

class TformExibeLembretes : public Form {
    Q_OBJECT
public:
    explicit TformExibeLembretes(QWidget *owner);
    ~TformExibeLembretes() override;

    // The repetition items, in the order of the codes 1..5.
    static const QStringList kRepeticoes;
    static constexpr int kMaxTexto = 1023;
    static QString textoExcluir();     // "Deseja realmente excluir este lembrete?"
    static QString textoErroIndice();  // "Erro de índice. Não é possível alterar registro"
    static QString textoNaoGravado();  // added to the error of a step that stored nothing

    // Set by the due check before show().
    TDateTime DataLembrete = 0;   // whole day
    TDateTime HoraLembrete = 0;   // time of day
    int RepeticaoLembrete = 0;    // stored code; never changed by the window
    int CodigoLembrete = 0;

    QLabel *Image1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLabel *labelHoje;
    Memo *memoLembrete;
    SpinEdit *spinDia, *spinMes, *spinAno, *spinHora, *spinMinuto;
    QComboBox *comboRepeticao; // the five codes and "Personalizada…" (code 6)
    QLabel *labelRegra;        // the sentence of a reminder's own rule, under the drop-down
    RepetitionChoice *repeticao;
    DBMemo *DBMemoLembrete; // never visible; bound to Lembrete of the window's cursor
    GradBtn *GradBtn2;      // "&OK"
    GradBtn *GradBtn3;      // "&Excluir"
    DateTimeGroup *grupo;   // the rules of the five date-time fields

    // The snooze entries, in the order of Alt+1..Alt+6.
    static const QStringList kAdiar;
    static QString textoAdiarAlem();   // a snooze past 31/12/2050 23:59
    QMenu *menuAdiar = nullptr; // "Adiar", the window's context menu; none until first asked for
    QList<QAction *> acoesAdiar; // its entries; also the window's Alt+1..Alt+6

    void buttonOkClick();
    void Button2Click();
    // Snooze entry opcao (0 "5 minutos" .. 5 "Amanhã neste horário").
    void adia(int opcao);

    // The reminder was changed elsewhere while the window is open (a sync took the
    // version another device wrote): the window shows the new date, time, repetition
    // and text, and its key follows the row, so its close step finds it. Nothing is
    // written.
    void mostraAlteracao(TDateTime data, TDateTime hora, int repeticao, const QString &texto);

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createAcoesAdiar();
    void createMenuAdiar();
    void placeControls();
    void applyTabOrder();
    ChaveLembrete chaveAtual() const;
    void marcaExibindo(bool exibindo);
    // The one path of both buttons (and of every other move of the reminder).
    void executa(const PassoLembrete &passo);
    void joinActiveModal();
    bool caixa(const std::function<void()> &mostra);

    std::unique_ptr<Table> m_lembretes; // the window's own cursor on the reminder table
    DataSource *m_dataLembretes;
    QMetaObject::Connection m_joinedModalHidden;
};

} // namespace avisora
