// The console of the terminal that started a program, and writing to it.
#pragma once

#include <QIODevice>

#include <cstdio>
#include <memory>

namespace avisora {

// On Windows a windowed program has no console: this attaches it to the console of
// the process that started it (a terminal), so that what it prints shows there.
// Output already redirected to a file or a pipe stays where it goes. Elsewhere, and
// when not started from a console, it does nothing.
void attachParentConsole();

// On Windows, when stream is a console: a device for a QTextStream that writes UTF-8,
// handing the characters themselves to the console through WriteConsoleW, so every
// accent shows whatever the console's code page (which is left as the terminal had
// it). nullptr for anything else (a file, a pipe, a terminal elsewhere), which takes
// the UTF-8 bytes as they are.
std::unique_ptr<QIODevice> openConsole(FILE *stream);

} // namespace avisora
