// What the program does once at start, before the first due check.
#pragma once

#include <QString>

namespace avisora {

// Clears every reminder's on-screen mark. One instance runs, so a mark found at
// start was left by windows still open when an earlier run ended (exit, log-off,
// crash); left set, such reminders would never be shown again. Returns the error's
// text when it failed (missing alias), empty otherwise: the entry shows it once the
// program is in its place (window or tray), so that going to the tray never closes
// reminder windows that opened while the box waited.
QString ClearStaleMarks();

} // namespace avisora
