// The converter window "Converter dados do Avisora 1.x": finds the 1.x data, converts it, ends.
//
// The window is the converter's main window; closing it ends the program (fechado()).
//
//   FormCreate      (in the constructor) DadosEncontrados := LocalizaDados(); the label
//                   shows the found or the not-found text
//   LocalizaDados   1. the program-files folder: on Windows "ProgramFilesDir" of
//                      HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion,
//                      then %ProgramFiles(x86)% and %ProgramFiles% (the key opens only
//                      with full access; a 32-bit 1.x on 64-bit Windows lies in the x86
//                      folder); elsewhere that value from the registry file when it is
//                      there, else "Program Files" and "Program Files (x86)" of the Wine
//                      prefix ($WINEPREFIX, else ~/.wine), where the data of a user
//                      coming from Windows lies; each plus Zimbrel/Lembrete/Dados/Reminder.dat
//                   2. else the fixed place c:\Zimbrel\Lembrete\Dados\Reminder.dat
//                   A Windows path ("C:\Program Files") is read through the Wine prefix
//                   off Windows (c: is its drive_c, another letter its dosdevices/x:).
//                   Where the file system tells case apart, every component of the path
//                   is matched without regard to case. Never reports a failure.
//   "&Iniciar Conversão" (GradBtn2Click)  when the data were not found, the file dialog
//                   "Procurar dados do Avisora 1.x" first (a cancel keeps the old path);
//                   then ConverteDados if the path names a file, else the still-not-found
//                   message, and the next click asks again
//   "Sai&r" (GradBtn1Click) and the close box  close the window
//   ConverteDados   the run: label "Aguarde... Convertendo dados", window disabled, busy
//                   cursor; the conversion itself (legacy/legacy_conversion.h: a record
//                   a transaction, records it cannot read passed over, records already
//                   stored not added twice, long texts cut). Then the window enabled, the
//                   cursor restored, "Conversão de dados concluída" or "Erro na
//                   conversão de dados.", a box naming the records passed over, one
//                   with how many were already stored, one naming the texts cut, after
//                   a failure its reason in the standard error box, and the window closed.
//
// The reminders are stored on the alias file that a running avisora may use at the same
// time: the engine's WAL journal, busy timeout and BEGIN IMMEDIATE transactions let both
// write. Reminders stored before a failure stay, and a second run adds only the rest.
#pragma once

#include "platform/application.h"

#include <QString>
#include <memory>

class QLabel;

namespace avisora {

class DataSource;
class DBMemo;
class GradBtn;

class TformConversor : public Form {
    Q_OBJECT
public:
    explicit TformConversor(QWidget *owner = nullptr);
    ~TformConversor() override;

    // The fixed texts of the window and its messages.
    static QString textoTitulo();        // "Converter dados do Avisora 1.x"
    static QString textoEncontrado();    // the label when the data were found
    static QString textoNaoEncontrado(); // the label when they were not
    static QString textoAguarde();       // "Aguarde... Convertendo dados"
    static QString textoAindaNaoEncontrado();
    static QString textoSucesso();       // "Conversão de dados concluída"
    static QString textoErro();          // "Erro na conversão de dados."
    static QString textoProduto();       // "Avisora 99", caption of the messages
    // After a run that cut texts above kMaxTexto: names each file and its length.
    static QString textoCortados(const QStringList &arquivos);
    static constexpr int kMaxTexto = 1023;
    // After a run that passed over records it could not read: names each and why.
    static QString textoPassados(const QStringList &registros);
    // After a run that found records already stored: how many were not added again.
    static QString textoJaCadastrados(int quantos);
    static QString textoDialogo();       // "Procurar dados do Avisora 1.x"
    static QString filtroDialogo();      // "Dados do Avisora|Reminder.dat"

    bool LocalizaDados();

    QString ArquivoDados;          // full path of the Reminder.dat in use
    bool DadosEncontrados = false; // ArquivoDados names an existing file

    QLabel *labelInstrucoes;
    GradBtn *GradBtn2; // "&Iniciar Conversão"
    GradBtn *GradBtn1; // "Sai&r"
    DBMemo *DBMemoLembrete;

signals:
    // The window closed: the program ends.
    void fechado();

protected:
    void FormCreate();
    void FormClose() override;
    bool FormCloseQuery() override;

private:
    void GradBtn2Click();
    void GradBtn1Click();
    void ConverteDados();

    void createControls();
    void placeControls();

    // The data source of the hidden memo.
    DataSource *m_dataLembretes;
    bool m_convertendo = false;
};

// The one instance, set by the program entry.
extern TformConversor *formConversor;

} // namespace avisora
