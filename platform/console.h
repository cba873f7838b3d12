// The console of the terminal that started a program without one of its own.
#pragma once

namespace avisora {

// On Windows a windowed program has no console: this attaches it to the console of
// the process that started it (a terminal), so that what it prints shows there.
// Output already redirected to a file or a pipe stays where it goes. Elsewhere, and
// when not started from a console, it does nothing.
void attachParentConsole();

} // namespace avisora
