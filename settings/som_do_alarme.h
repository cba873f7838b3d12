// The sound an alarm plays.
#pragma once

#include <QString>

namespace avisora {

// SomLembrete while its file exists. A stored sound whose file is gone (the program
// reinstalled into another folder, the file deleted) gives way to the default sound,
// SomPadrao(), when that exists; empty when there is nothing to play (no sound
// chosen, or neither file there).
QString SomATocar();

} // namespace avisora
