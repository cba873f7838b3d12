// The settings store (alarm sound, reminder-text colours) and the holiday lookup.
//
// The settings are process-wide and live in the registry:
//   "\SOFTWARE\Avisora 2.0"        "Som"       string   SomLembrete
//   "\SOFTWARE\Avisora 2.0\Cores"  "IdxTexto"  integer  IdxTexto
//   "\SOFTWARE\Avisora 2.0\Cores"  "IdxFundo"  integer  IdxFundo
// under HKEY_LOCAL_MACHINE (on Windows under HKEY_CURRENT_USER, which the user can
// write). Loading falls back value by value and never reports a failure; saving
// stops silently at the first failure.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QLabel;

namespace avisora {

// Process-wide settings; zero values until the first LeConfiguracoes.
extern QString SomLembrete;
extern int IdxTexto;
extern int IdxFundo;
extern QColor CorTexto;
extern QColor CorFundo;

// The 16-colour palette; an index outside 0..15 has no colour and reads black.
QColor CorDaPaleta(int index);

// The program folder, ending in the path separator: the folder of the running
// program file (native separators), unless a test has set another one.
QString PastaPrograma();
// Test hook: makes PastaPrograma() answer folder (a trailing separator is added when
// missing); an empty text restores the program file's folder. Window and store tests
// point it at a temporary folder holding their own "sons".
void DefinePastaPrograma(const QString &folder);
// PastaPrograma() + "sons" + separator + "Musica 1.wav".
QString SomPadrao();

// Called by LeConfiguracoes to show the loaded indices in the settings window's
// colour grid (text cell, then background cell); set by that window.
extern std::function<void(int texto, int fundo)> MostraCoresNaGrade;

// Loads the three settings (fallbacks value by value: "Som" absent -> empty, of
// another type -> SomPadrao(); an index that is absent, of another type or outside
// 0..15 -> 0 for IdxTexto, 11 for IdxFundo, nothing written back); a missing main
// key writes the defaults with GravaConfiguracoes; then MostraCoresNaGrade and the
// colours. Never reports a failure.
void LeConfiguracoes();
// Writes SomLembrete, IdxTexto, IdxFundo as they are; stops silently at the first
// failure.
void GravaConfiguracoes();

// What the holiday table says of one day.
struct FeriadoDoDia {
    bool encontrado = false;
    bool feriado = false; // a public holiday: red text
    QString texto;        // "Neste dia comemora-se:" then each event on its own line
};
// Looks up a day-month-year date text ("9/7/2001") in tableFeriados of DataModule1,
// opening and closing the table (closed also when this raises). An invalid date
// raises ConvertError; a missing table EngineError.
FeriadoDoDia ConsultaFeriado(const QString &dateText);
// Fills label: found, font colour (QPalette::WindowText) red or black, the text,
// shown; not found, hidden, text and colour unchanged. Raises as ConsultaFeriado,
// leaving the label unchanged.
void MostraFeriado(const QString &dateText, QLabel *label);

} // namespace avisora
