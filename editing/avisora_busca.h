// The search window "Lembretes cadastrados": reminders of one day, of a span of days,
// or all future ones, in a read-only grid with the current reminder's text beside it.
//
// Created once at program start and shown modally from the main window (look only)
// and from the edit window, which reads the three result fields after an OK:
//
//   if (busca->showModal() == Form::ModalResult::Ok)
//       table->findKey({busca->DataEscolhida, busca->HoraEscolhida, busca->CodigoEscolhido});
//
// The result fields hold zero until the first pick and keep their values between
// showings; a showing that does not end in a pick ("&OK" with no current row, the
// close box, a minimise) ends with Cancel and leaves them as they were.
//
// Each showing closes the query (empty grid and memo) and sets the date groups to today,
// today and today + 7 days; the selected mode stays as the user left it. The window
// reads through a query of its own and never changes data; the query reads its rows as
// the grid scrolls to them, on the snapshot of the file taken when "Procurar" ran.
#pragma once

#include "platform/application.h"
#include "platform/core/datetime.h"

class QGroupBox;
class QLabel;
class QRadioButton;

namespace avisora {

class DataSource;
class DateTimeGroup;
class DBGrid;
class DBMemo;
class GradBtn;
class Query;
class SpinEdit;

class TformProcuraLembretes : public Form {
    Q_OBJECT
public:
    explicit TformProcuraLembretes(QWidget *owner = nullptr);
    ~TformProcuraLembretes() override;

    // The three searches, in the engine's local SQL ("descending" is translated).
    static const QString kSqlDoDia;   // :now
    static const QString kSqlEntre;   // :now1, :now2
    static const QString kSqlFuturos; // :dnow (twice, one value), :hnow

    // The pick of the last showing that ended with OK.
    int CodigoEscolhido = 0;
    TDateTime DataEscolhida = 0, HoraEscolhida = 0;

    QGroupBox *GroupBox1;
    QRadioButton *Radio1, *Radio2, *Radio3;
    SpinEdit *spinDia, *spinMes, *spinAno;
    SpinEdit *spinDia1, *spinMes1, *spinAno1;
    SpinEdit *spinDia2, *spinMes2, *spinAno2;
    QLabel *Label1;
    GradBtn *Button1;  // "Procurar"
    DBGrid *DBGrid1;   // objectName "DBGrid"
    DBMemo *DBMemoLembretes;
    GradBtn *ButtonOk; // "&OK"
    Query *QueryBusca;
    DataSource *DataSource1;
    DateTimeGroup *grupoDia;   // "Do dia"
    DateTimeGroup *grupoDe;    // first day of "Entre"
    DateTimeGroup *grupoAte;   // last day of "Entre"

    void Button1Click();
    void ButtonOkClick();

protected:
    void FormShow() override;
    void FormActivate() override;

private:
    void createControls();
    void placeControls();
};

} // namespace avisora
