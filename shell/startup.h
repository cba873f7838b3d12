// What the program does once at start, before the first due check.
#pragma once

namespace avisora {

// Clears every reminder's on-screen mark. One instance runs, so a mark found at
// start was left by windows still open when an earlier run ended (exit, log-off,
// crash); left set, such reminders would never be shown again. A failure (missing
// alias) reaches the standard error box; the first check will report it again.
void ClearStaleMarks();

} // namespace avisora
