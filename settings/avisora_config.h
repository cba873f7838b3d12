// The settings window: the reminder-text colours and the alarm sound.
//
// Made once, the first time it is asked for, and shown modally any number of times.
// Making it loads the settings and reports a missing sound folder; the resident
// program does both at its start (LeNaPartida) and makes the window later, on that
// load (Carga::JaFeita). While it is shown IdxTexto, IdxFundo and SomLembrete follow
// the user's choices at once; "&OK" stores them; every close reloads them from the
// registry, which is how "Cancelar" and the close box undo a showing's changes.
//
// The sound list is the folder PastaPrograma + "sons", read at the first showing and
// kept for the run (a file added later appears only after a restart). A missing
// folder is reported once, at creation (or by LeNaPartida); the list then holds only
// "(Nenhum)".
#pragma once

#include <functional>

#include "platform/application.h"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;

namespace avisora {

class ColorGrid;
class GradBtn;
class Memo;

class TformConfig : public Form {
    Q_OBJECT
public:
    // LeAgora: making the window loads the settings and checks the sound folder.
    // JaFeita: LeNaPartida did both; the window shows the settings held in memory.
    enum class Carga { LeAgora, JaFeita };
    explicit TformConfig(QWidget *owner = nullptr, Carga carga = Carga::LeAgora);
    ~TformConfig() override;

    // What making the window does before it has controls: reports a missing sound
    // folder (a notice without an owner) and loads the settings.
    static void LeNaPartida();

    // What ComboSom shows for a sound path: the file name when the file lies in
    // PastaPrograma + "sons" + separator (folder compared without regard to case),
    // the whole path otherwise ("" when no sound is set).
    QString textoDoSom(const QString &som) const;

    // The program folder, ending in the path separator; set at creation.
    QString PastaPrograma;

    // "Sincronização…" opens the window of the sync with a calendar server through
    // abre; the button is there only once the program has set it.
    void setAbreSincronizacao(std::function<void()> abre);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void criaControles();
    void apontaListaDeSons(bool avisa);
    void leListaDeSons();
    void mostraCores(int texto, int fundo);

    void ColorGridChange();
    void ComboSomChange(int item);
    void ComboSomEdit(const QString &text);
    void Button2Click();   // "Ouvir"
    void Button1Click();   // "Procurar"
    void buttonOkClick();
    void GradBtn3Click();  // "Cancelar"

    QLabel *Image1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    ColorGrid *colorGrid = nullptr;
    QLabel *Label2 = nullptr;
    Memo *MemoExemplo = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *ComboSom = nullptr;
    // Shown when the chosen sound's file is gone: the sound the alarm plays instead.
    QLabel *LabelSomTocado = nullptr;
    GradBtn *buttonOuvir = nullptr;
    GradBtn *buttonProcurar = nullptr;
    GradBtn *buttonOk = nullptr;
    GradBtn *buttonCancelar = nullptr;
    GradBtn *buttonSincronizacao = nullptr; // "Sincronização…"
    std::function<void()> m_abreSincronizacao;
    QListWidget *FileListBox = nullptr;

    void mostraSomTocado();      // LabelSomTocado after SomLembrete changed

    QString m_pastaSons;         // the folder FileListBox points at
    bool m_pastaSonsOk = false;  // pointing at it succeeded
    bool m_listaLida = false;    // read at the first showing, kept for the run
};

} // namespace avisora
