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

// The program folder, ending in the path separator.
QString PastaPrograma();
// PastaPrograma() + "sons" + separator + "Musica 1.wav".
QString SomPadrao();

// Called by LeConfiguracoes to show the loaded indices in the settings window's
// colour grid (text cell, then background cell); set by that window.
extern std::function<void(int texto, int fundo)> MostraCoresNaGrade;

void LeConfiguracoes();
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
// Fills label: found, red or black text and shown; not found, hidden, text and
// colour unchanged.
void MostraFeriado(const QString &dateText, QLabel *label);

} // namespace avisora
